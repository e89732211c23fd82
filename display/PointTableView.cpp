#include "display/PointTableView.h"

#include "display/ValueCell.h"
#include "platform/Twips.h"

#include <QLabel>

namespace {
constexpr int kRowPitch = 300;
constexpr int kFirstRowTop = 600;

QLabel *makeHeader(QWidget *parent, int left, int width)
{
    auto *label = new QLabel(parent);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(Twips::rect(left, 210, width, 285));
    return label;
}

QLabel *makePercent(QWidget *parent, int left, int top)
{
    auto *label = new QLabel(QStringLiteral("%"), parent);
    label->setGeometry(Twips::rect(left, top, 195, 195));
    return label;
}
}  // namespace

PointTableView::PointTableView(QWidget *parent)
    : QGroupBox(parent)
{
    setObjectName(QStringLiteral("Frame1"));
    m_lblInput = makeHeader(this, 510, 1125);
    m_lblInput->setObjectName(QStringLiteral("Lbl_Input"));
    m_lblOutput = makeHeader(this, 1710, 1215);
    m_lblOutput->setObjectName(QStringLiteral("Lbl_Output"));

    for (int r = 0; r < PointTable::kPointsPerAxis; ++r) {
        const int top = kFirstRowTop + kRowPitch * r;
        auto *number = new QLabel(QStringLiteral("%1").arg(r + 1, 2, 10, QLatin1Char('0')), this);
        number->setObjectName(QStringLiteral("Lbl_01_%1").arg(r));
        number->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        number->setGeometry(Twips::rect(180, top, 315, 255));

        auto *x = new ValueCell(this);
        x->setObjectName(QStringLiteral("Lbl_X_%1").arg(r + 1));
        x->setGeometry(Twips::rect(540, top, 945, 255));
        m_x[static_cast<std::size_t>(r)] = x;
        makePercent(this, 1500, top + 30);

        auto *y = new ValueCell(this);
        y->setObjectName(QStringLiteral("Lbl_Y_%1").arg(r + 1));
        y->setGeometry(Twips::rect(1740, top, 945, 255));
        m_y[static_cast<std::size_t>(r)] = y;
        makePercent(this, 2730, top + 30);

        const int item = r + 1;
        connect(x, &ValueCell::doubleClicked, this,
                [this, item] { Q_EMIT cellDoubleClicked(item); });
        connect(y, &ValueCell::doubleClicked, this,
                [this, item] { Q_EMIT cellDoubleClicked(item + PointTable::kPointsPerAxis); });
    }
}

ValueCell *PointTableView::Lbl_X(int index) const
{
    return m_x.at(static_cast<std::size_t>(index - 1));
}

ValueCell *PointTableView::Lbl_Y(int index) const
{
    return m_y.at(static_cast<std::size_t>(index - 1));
}

void PointTableView::setHeaders(const QString &input, const QString &output)
{
    m_lblInput->setText(input);
    m_lblOutput->setText(output);
}

ValueCell *PointTableView::cellOf(int item) const
{
    return item <= PointTable::kPointsPerAxis ? Lbl_X(item)
                                              : Lbl_Y(item - PointTable::kPointsPerAxis);
}

QString PointTableView::cellText(int item) const { return cellOf(item)->text(); }

void PointTableView::setCellText(int item, const QString &text) { cellOf(item)->setText(text); }

void PointTableView::showModel(const PointTableModel &points)
{
    for (int item = PointTable::kFirstItem; item <= PointTable::kLastItem; ++item) {
        ValueCell *cell = cellOf(item);
        cell->setText(points.table().FormatPointValue(item));
        cell->setMark(points.mark(item));
    }
}

void PointTableView::SelectDispItem(const PointTable &table)
{
    for (int item = PointTable::kFirstItem; item <= PointTable::kLastItem; ++item)
        setCellText(item, table.FormatPointValue(item));
}

QStringList PointTableView::xTexts() const
{
    QStringList texts;
    for (const ValueCell *cell : m_x)
        texts << cell->text();
    return texts;
}

QStringList PointTableView::yTexts() const
{
    QStringList texts;
    for (const ValueCell *cell : m_y)
        texts << cell->text();
    return texts;
}
