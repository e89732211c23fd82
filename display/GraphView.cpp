#include "display/GraphView.h"

#include <QPainter>

GraphView::GraphView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Picture1"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GraphView::setCellTexts(const QStringList &xTexts, const QStringList &yTexts)
{
    m_x = xTexts;
    m_y = yTexts;
    update();
}

void GraphView::draw(QPainter &painter, const QSize &size, const QStringList &, const QStringList &)
{
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
}

void GraphView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    draw(painter, size(), m_x, m_y);
}
