#include "station/SlotTile.h"

#include "platform/MessageCatalogue.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {
const QColor kPass(0x1b, 0x8a, 0x2f);
const QColor kFail(0xc6, 0x28, 0x28);
const QColor kIdle(0xf2, 0xf2, 0xf2);
const QColor kGone(0x9e, 0x9e, 0x9e);
const QColor kRunning(0xe3, 0xee, 0xfa);
const QColor kChosen(0xff, 0xb3, 0x00);
constexpr int kMargin = 10;
// Height kept clear of drawing for the Cancel button at the bottom.
constexpr int kButtonRoom = 34;

QFont sized(QFont font, double pixels, bool bold)
{
    font.setPixelSize(qMax(8, int(pixels)));
    font.setBold(bold);
    return font;
}

// Where a tile's parts go, from its rectangle.
struct Layout {
    QRect inner;
    double unit = 0;
    QRect number;  // the slot's number; the port beside it
    int line = 0;  // height of a line of text
    int stateTop = 0;
    int detailTop = 0;  // the detail line, then the progress bar or the reason

    explicit Layout(const QRect &rect)
        : inner(rect.adjusted(kMargin, kMargin, -kMargin, -kMargin)),
          unit(qMin(inner.height() / 8.0, inner.width() / 14.0)),
          number(inner.left(), inner.top(), int(unit * 2.6), int(unit * 1.8)),
          line(int(unit * 1.1)),
          stateTop(number.bottom() + int(unit * 0.2)),
          detailTop(stateTop + line)
    {
    }
    QRect bar() const
    {
        return {inner.left(), detailTop + line + int(unit * 0.3), inner.width(), int(unit * 0.8)};
    }
    // The detail line and the progress bar, with the bar's outline.
    QRect progressPart() const
    {
        return QRect(inner.left(), detailTop, inner.width(), bar().bottom() - detailTop + 1)
            .adjusted(-1, -1, 1, 1);
    }
};

// Only the phase, item and progress of a running job differ: the rest of the tile stands.
bool onlyProgressDiffers(const SlotTile::View &a, const SlotTile::View &b)
{
    if (a.progress < 0 || b.progress < 0)
        return false;
    SlotTile::View same = b;
    same.detail = a.detail;
    same.progress = a.progress;
    return same == a;
}
}  // namespace

SlotTile::SlotTile(QWidget *parent)
    : QWidget(parent),
      m_cancel(new QPushButton(MessageCatalogue::text(MessageId::SlotCancel), this))
{
    // The scan field keeps the focus: nothing on a tile takes it.
    m_cancel->setFocusPolicy(Qt::NoFocus);
    m_cancel->setEnabled(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] { Q_EMIT cancelClicked(m_view.number); });
    setMinimumSize(220, 140);
    // draw() fills the whole tile: nothing beneath it needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor SlotTile::passColor() { return kPass; }

QColor SlotTile::failColor() { return kFail; }

bool SlotTile::View::operator==(const View &o) const
{
    return number == o.number && port == o.port && state == o.state && tag == o.tag &&
           detail == o.detail && progress == o.progress && verdict == o.verdict &&
           verdictText == o.verdictText && reason == o.reason && chosen == o.chosen &&
           cancellable == o.cancellable && disconnected == o.disconnected && name == o.name;
}

void SlotTile::setView(const View &view)
{
    // The window hands every tile its view at each scan and verdict; most have not changed, and
    // a tile's text in large letters is the dearest thing the station paints.
    if (view == m_view && m_shown)
        return;
    // A running job's progress changes a few times a second: only its line and bar are painted
    // again, not the large text around them.
    if (m_shown && onlyProgressDiffers(m_view, view)) {
        m_view = view;
        update(Layout(rect()).progressPart());
        return;
    }
    m_shown = true;
    m_view = view;
    m_cancel->setEnabled(view.cancellable);
    m_cancel->setAccessibleName(MessageCatalogue::text(MessageId::SlotCancel) + QLatin1Char(' ') +
                                MessageCatalogue::text(MessageId::SlotNumber).arg(view.number));
    // Setting the name tells a screen reader it changed: only when it did.
    if (accessibleName() != view.name)
        setAccessibleName(view.name);
    update();
}

void SlotTile::draw(QPainter &painter, const QRect &rect, const View &view)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor background = kIdle;
    QColor ink = Qt::black;
    if (view.verdict == Verdict::Pass)
        background = kPass;
    else if (view.verdict == Verdict::Fail)
        background = kFail;
    else if (view.progress >= 0)
        background = kRunning;
    if (view.disconnected)
        background = view.verdict == Verdict::None ? kGone : background.darker(140);
    if (view.verdict != Verdict::None || view.disconnected)
        ink = Qt::white;
    painter.fillRect(rect, background);
    painter.setPen(QPen(view.chosen ? kChosen : QColor(0x60, 0x60, 0x60), view.chosen ? 6 : 2));
    painter.drawRect(rect.adjusted(1, 1, -1, -1));

    const Layout layout(rect);
    const QRect &inner = layout.inner;
    const double unit = layout.unit;
    const QFont base = painter.font();
    painter.setPen(ink);

    // Top line: the slot's number large, its port beside it.
    painter.setFont(sized(base, unit * 1.6, true));
    const QRect &numberRect = layout.number;
    painter.drawText(numberRect, Qt::AlignLeft | Qt::AlignVCenter, QString::number(view.number));
    painter.setFont(sized(base, unit * 0.62, false));
    const QRect portRect(numberRect.right() + kMargin, inner.top(),
                         inner.right() - numberRect.right() - kMargin, int(unit * 1.8));
    painter.drawText(
        portRect, Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(view.port, Qt::ElideMiddle, portRect.width()));

    // The state and the tag.
    int y = layout.stateTop;
    painter.setFont(sized(base, unit * 0.85, true));
    const int line = layout.line;
    painter.drawText(
        QRect(inner.left(), y, inner.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
        view.tag.isEmpty() ? view.state : view.state + QStringLiteral("  ") + view.tag);
    y += line;

    if (view.verdict != Verdict::None) {
        // The reason on one line under the tag, then the verdict in large letters in the room
        // left above the Cancel button.
        painter.setFont(sized(base, unit * 0.85, true));
        painter.drawText(
            QRect(inner.left(), y, inner.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(view.reason, Qt::ElideRight, inner.width()));
        y += line;
        const int bottom = inner.bottom() - int(qMax(unit * 1.3, double(kButtonRoom)));
        const int room = qMax(line, bottom - y);
        painter.setFont(sized(base, qMin(room * 0.8, inner.width() / 3.2), true));
        painter.drawText(QRect(inner.left(), y, inner.width(), room), Qt::AlignCenter,
                         view.verdictText);
    } else {
        painter.setFont(sized(base, unit * 0.7, false));
        painter.drawText(
            QRect(inner.left(), y, inner.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(view.detail, Qt::ElideRight, inner.width()));
        y += line;
        if (view.progress >= 0) {
            const QRect bar = layout.bar();
            painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
            painter.setBrush(Qt::white);
            painter.drawRect(bar);
            painter.fillRect(QRect(bar.left() + 1, bar.top() + 1,
                                   (bar.width() - 1) * view.progress / 100, bar.height() - 1),
                             QColor(0x1e, 0x64, 0xc8));
        } else if (!view.reason.isEmpty()) {
            painter.setFont(sized(base, unit * 0.7, true));
            painter.drawText(
                QRect(inner.left(), y, inner.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                painter.fontMetrics().elidedText(view.reason, Qt::ElideRight, inner.width()));
        }
    }
    painter.restore();
}

void SlotTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    draw(painter, rect(), m_view);
}

void SlotTile::resizeEvent(QResizeEvent *)
{
    const QSize size = m_cancel->sizeHint();
    m_cancel->setGeometry(width() - size.width() - kMargin, height() - size.height() - kMargin,
                          size.width(), size.height());
}

void SlotTile::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT chosen(m_view.number);
}
