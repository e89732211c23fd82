/*
 * Shows one JobRecord as a plain-text header of labelled lines above a read-only table with one
 * row per item: item name, as found, written and as left. The cell values come from
 * RecordValues::of, and as-left cells are coloured by that row's differs and changed tests.
 * setRecord refills the header and every cell, and the constructor calls it with nothing so the
 * view starts empty but with its column headings set.
 */
#include "history/RecordDetailView.h"

#include "texts/SignatureText.h"
#include "texts/StoredText.h"

#include "history/HistoryTexts.h"
#include "history/RecordValues.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

// As-left backgrounds: kChanged marks a value that is not the one found, kDiffers one that is not
// the one written; a cell matching both gets kDiffers.
const QColor RecordDetailView::kChanged(0xff, 0xf0, 0xa0);
const QColor RecordDetailView::kDiffers(0xff, 0xc8, 0xc8);

namespace {
using T = HistoryTexts;

// An unknown value becomes an empty string, so its cell is blank rather than showing a number.
QString value(const std::optional<qint16> &v)
{
    return v ? PointTable::formatValue(*v) : QString();
}
}  // namespace

RecordDetailView::RecordDetailView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("RecordHeader"));
    m_header->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_header->setWordWrap(true);
    // Notes and comments are the users' words: shown as typed, never as markup.
    m_header->setTextFormat(Qt::PlainText);
    layout->addWidget(m_header);
    // There is one row per item, with item k in row k - 1, and the columns follow the Column enum.
    m_table = new QTableWidget(PointTable::kLastItem, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("RecordValues"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this off, Tab moves focus out of the table instead of from cell to cell.
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(Item, QHeaderView::ResizeToContents);
    // Each row is one line of the table's font plus 6 pixels tall.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    layout->addWidget(m_table, 1);
    setRecord(std::nullopt);
}

void RecordDetailView::setRecord(const std::optional<JobRecord> &record)
{
    m_record = record;
    // With no record, the Write heading is used, so the Written column always has a title.
    const JobRecord::Operation op = record ? record->operation : JobRecord::Operation::Write;
    // The headings must be set before the cells are filled, because each cell's accessible text
    // reads its column's header item.
    m_table->setHorizontalHeaderLabels({T::text(T::kMsgItem), T::text(T::kMsgAsFound),
                                        T::writtenHeading(op), T::text(T::kMsgAsLeft)});
    // clearContents removes the cells but keeps the headings just set.
    if (!record) {
        m_header->clear();
        m_table->clearContents();
        return;
    }
    const JobRecord &r = *record;
    // Nothing of an unreadable record is known but its id, so only that line is shown and the
    // table is left empty.
    if (r.unreadable) {
        m_header->setText(T::text(T::kMsgRecordUnreadable).arg(r.id));
        m_table->clearContents();
        return;
    }
    QStringList lines;
    lines << QStringLiteral("%1 %2   %3   %4   %5")
                 .arg(T::text(T::kMsgRecord))
                 .arg(r.id)
                 .arg(T::time(r.time), T::operation(r.operation), T::outcome(r.outcome));
    // Absent model code or station shows as an empty field, keeping the layout of the line.
    lines << QStringLiteral("%1: %2   %3: %4 (%5)   %6: %7   %8: %9")
                 .arg(T::text(T::kMsgTag), r.tag, T::text(T::kMsgPort), r.port, r.device,
                      T::text(T::kMsgModel),
                      r.modelCode ? QString::number(*r.modelCode) : QString(),
                      T::text(T::kMsgStation), r.station ? QString(*r.station) : QString());
    lines << QStringLiteral("%1: %2 @ %3   %4: %5 %6")
                 .arg(T::text(T::kMsgUser), r.osUser, r.computer, T::text(T::kMsgProgram),
                      r.program, r.programVersion);
    // The stored-by line is added only when StoredText gives one.
    if (const QString stored = StoredText::line(r.serverUser, r.insertedAt); !stored.isEmpty())
        lines << stored;
    if (!r.fileName.isEmpty())
        lines << QStringLiteral("%1: %2  sha256 %3")
                     .arg(T::text(T::kMsgFile), r.fileName, r.fileSha256);
    // The worst fit deviation is printed with three decimals, so 1.23456 shows as "1.235 %".
    if (r.fitWorstDeviation)
        lines << QStringLiteral("%1: %2 %")
                     .arg(T::text(T::kMsgFitDeviation))
                     .arg(*r.fitWorstDeviation, 0, 'f', 3);
    if (!r.note.isEmpty())
        lines << QStringLiteral("%1: %2").arg(T::text(T::kMsgNote), r.note);
    lines << QStringLiteral("%1: %2").arg(T::text(T::kMsgHash), r.sha256);
    // The reviewers' signatures, oldest first, each with its comment.
    for (const RecordSignature &s : r.signatures) {
        const QString comment = SignatureText::comment(s);
        // A signature with no comment stands alone; otherwise the comment follows it after three
        // spaces.
        lines << (comment.isEmpty()
                      ? SignatureText::line(s)
                      : QStringLiteral("%1   %2").arg(SignatureText::line(s), comment));
    }
    // The header is plain text, so the newlines are shown as line breaks.
    m_header->setText(lines.join(QLatin1Char('\n')));

    const RecordValues v = RecordValues::of(r);
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        const RecordValues::Row &row = v.row(k);
        // These texts must follow the Column enum order, because the index c selects both the text
        // and the column.
        const std::array<QString, ColumnCount> texts{PointTable::itemName(k), value(row.found),
                                                     value(row.written), value(row.left)};
        for (int c = 0; c < ColumnCount; ++c) {
            auto *cell = new QTableWidgetItem(texts.at(std::size_t(c)));
            cell->setTextAlignment(c == Item ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter);
            // Differs is tested first, so a value that both changed and differs is coloured
            // kDiffers.
            if (c == AsLeft && row.differs())
                cell->setBackground(kDiffers);
            else if (c == AsLeft && row.changed())
                cell->setBackground(kChanged);
            // A screen reader hears the column with the value: "As left 16.7".
            if (c != Item)
                cell->setData(Qt::AccessibleTextRole, m_table->horizontalHeaderItem(c)->text() +
                                                          QLatin1Char(' ') +
                                                          texts.at(std::size_t(c)));
            // The table takes ownership of the new item and replaces whatever the cell held
            // before.
            m_table->setItem(k - 1, c, cell);
        }
    }
}
