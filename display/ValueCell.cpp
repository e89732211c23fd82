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

QColor ValueCell::markColor() { return QColor(0xff, 0xc8, 0x5a); }

void ValueCell::setMarked(bool marked)
{
    if (m_marked == marked)
        return;
    m_marked = marked;
    QPalette p = palette();
    p.setColor(QPalette::Window, marked ? markColor() : QColor(Qt::white));
    setPalette(p);
}

void ValueCell::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
    QLabel::mouseDoubleClickEvent(event);
}
