/*
 * A QLabel value cell that shows its mark as the palette's background, then paints a selection
 * tint and a focus outline over the label's own painting. setMark and setSelected return early on
 * an unchanged value. A mark changes the Window colour, which auto-fill paints; a selection change
 * only asks for a repaint, since paintEvent reads m_selected.
 */
#include "display/ValueCell.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
// Wide enough to be seen at a glance, narrow enough to leave the text clear.
constexpr int kOutlineWidth = 2;
}  // namespace

ValueCell::ValueCell(QWidget *parent)
    : QLabel(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Without auto-fill the palette's Window colour, which setMark changes for the mark, would
    // never be painted.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    // Click, Tab and the arrow keys of the table reach it; the table keeps Tab for its current
    // cell only.
    setFocusPolicy(Qt::StrongFocus);
}

QColor ValueCell::markColor(PointTableModel::Mark mark)
{
    switch (mark) {
    case PointTableModel::Mark::Unconfirmed:
        return QColor(0xff, 0xc8, 0x5a);
    case PointTableModel::Mark::Differs:
        return QColor(0xff, 0x9a, 0x9a);
    case PointTableModel::Mark::None:
        break;
    }
    // Mark::None falls through to white, the same background the constructor sets.
    return QColor(Qt::white);
}

void ValueCell::setMark(PointTableModel::Mark mark)
{
    if (m_mark == mark)
        return;
    m_mark = mark;
    QPalette p = palette();
    p.setColor(QPalette::Window, markColor(mark));
    setPalette(p);
}

void ValueCell::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
    // The base handler still runs, so the event goes on as usual after the signal.
    QLabel::mouseDoubleClickEvent(event);
}

QColor ValueCell::focusColor() { return QColor(0x00, 0x3c, 0xb4); }

QColor ValueCell::selectionColor() { return QColor(0x33, 0x66, 0xcc, 0x50); }

void ValueCell::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void ValueCell::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!m_selected && !hasFocus())
        return;
    QPainter painter(this);
    // The tint covers contentsRect only, inside the sunken frame, and is drawn after the label's
    // own painting.
    if (m_selected)
        painter.fillRect(contentsRect(), selectionColor());
    if (hasFocus()) {
        QPen pen(focusColor(), kOutlineWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on the rectangle's edge, so insetting by half its width keeps the
        // whole outline inside the widget: a 60 by 20 cell strokes a rectangle from (1,1) to
        // (59,19), covering pixels 0 to 60 and 0 to 20.
        const qreal inset = kOutlineWidth / 2.0;
        painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    }
}
