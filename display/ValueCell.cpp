#include "display/ValueCell.h"

#include <QMouseEvent>

ValueCell::ValueCell(QWidget *parent)
    : QLabel(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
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
    QLabel::mouseDoubleClickEvent(event);
}
