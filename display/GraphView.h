#pragma once

#include <QFont>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QWidget>

#include "model/PointTable.h"
#include "platform/MessageId.h"

// Picture1: the characteristic graph, drawn from the point values.
class GraphView : public QWidget {
    Q_OBJECT
public:
    // The sunken edge around the plot, each side.
    static constexpr int kBorderPx = 2;
    // Axis titles, also the window's labels under and above the scale.
    static constexpr MessageId kMsgInputTitle = MessageId::Input;
    static constexpr MessageId kMsgOutputTitle = MessageId::Output;
    // Axis numbers every 10.0 %, in 0.1 %: X from 0.0, Y from -10.0, both to 110.0. The -10.0 at
    // the corner stands for both axes, as in the window.
    static constexpr int kScaleStep = 100;
    static constexpr int kScaleLowX = 0;
    static constexpr int kScaleLowY = PointTable::kLowestValue;
    static constexpr int kScaleHigh = PointTable::kHighestValue;

    // A text of the scale and the box it is drawn centred in.
    struct Caption {
        QString text;
        QRectF box;
    };
    // The graph with its scale around it in a target of a given size.
    struct Scale {
        QFont font;
        QRect graph;  // the framed plot, as draw() paints it
        QList<Caption> captions;
    };

    explicit GraphView(QWidget *parent = nullptr);

    // Store the values to draw and repaint when they differ from the ones drawn.
    void setPoints(const PointTable &points);
    const PointTable &points() const { return m_points; }

    // The plot area inside the edge of a target of the given size.
    static QRect plotRect(const QSize &size);
    // Pixel position of a graph-unit point; graph 0 and 12000 land on the first and last pixel
    // centres of the plot area.
    static QPointF toDevice(const QRect &plot, QPoint graphPoint);

    // Draws the whole graph into a target of the given size; shared by screen and tests.
    static void draw(QPainter &painter, const QSize &size, const PointTable &points);

    // An axis number: 100 gives "10.0".
    static QString scaleText(int tenths);
    // Where the graph, its axis numbers and the titles Input and Output (in the catalogue's
    // language) lie in a target of the given size. Numbers that would touch their neighbours on
    // a small target are thinned to every 20, 50 or 100 %.
    static Scale scale(const QSize &size);
    // The graph as draw() paints it with its scale around it, for pictures: on screen the scale
    // is made of labels.
    static void drawWithScale(QPainter &painter, const QSize &size, const PointTable &points);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PointTable m_points;
};
