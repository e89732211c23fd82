#include "display/GraphView.h"

#include "display/GraphGeometry.h"

#include <qdrawutil.h>
#include <QPainter>
#include <QPalette>
#include <cmath>

GraphView::GraphView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Picture1"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GraphView::setCellTexts(const QStringList &xTexts, const QStringList &yTexts)
{
    // The same characteristic again (an upload of unchanged values) needs no repaint.
    if (xTexts == m_x && yTexts == m_y)
        return;
    m_x = xTexts;
    m_y = yTexts;
    update();
}

QRect GraphView::plotRect(const QSize &size)
{
    return QRect(QPoint(0, 0), size).adjusted(kBorderPx, kBorderPx, -kBorderPx, -kBorderPx);
}

QPointF GraphView::toDevice(const QRect &plot, QPoint graphPoint)
{
    // Whole pixels, then the pixel centre: grid and axes stay one crisp pixel wide.
    const double sx = (plot.width() - 1) / double(GraphGeometry::kUnits);
    const double sy = (plot.height() - 1) / double(GraphGeometry::kUnits);
    return QPointF(plot.left() + std::round(graphPoint.x() * sx) + 0.5,
                   plot.top() + std::round(graphPoint.y() * sy) + 0.5);
}

void GraphView::draw(QPainter &painter, const QSize &size, const QStringList &xTexts,
                     const QStringList &yTexts)
{
    const QRect plot = plotRect(size);
    if (plot.width() < 2 || plot.height() < 2) {
        painter.fillRect(QRect(QPoint(0, 0), size), QColor(GraphGeometry::kBackground));
        return;
    }
    painter.save();
    qDrawWinPanel(&painter, QRect(QPoint(0, 0), size), QPalette(), true);
    painter.setClipRect(plot);
    painter.setRenderHint(QPainter::Antialiasing);
    // Circles are round on screen: the radius follows the horizontal scale.
    const double markerRadius =
        GraphGeometry::kMarkerRadius * (plot.width() - 1) / double(GraphGeometry::kUnits);

    for (const GraphGeometry::Primitive &step : GraphGeometry::primitives(xTexts, yTexts)) {
        const QColor colour(step.colour);
        switch (step.kind) {
        case GraphGeometry::Primitive::Kind::Clear:
            painter.fillRect(plot, colour);
            break;
        case GraphGeometry::Primitive::Kind::Line:
            painter.setPen(QPen(colour, 1.0));
            painter.drawLine(toDevice(plot, step.from), toDevice(plot, step.to));
            break;
        case GraphGeometry::Primitive::Kind::Marker:
            painter.setPen(QPen(colour, 1.0));
            painter.setBrush(colour);
            painter.drawEllipse(toDevice(plot, step.from), markerRadius, markerRadius);
            painter.setBrush(Qt::NoBrush);
            break;
        }
    }
    painter.restore();
}

void GraphView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    draw(painter, size(), m_x, m_y);
}
