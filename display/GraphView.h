#pragma once

#include <QFont>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QWidget>

#include "model/PointTable.h"
#include "platform/MessageId.h"

// Picture1: the characteristic graph, drawn from the point values. It takes the keyboard focus
// after the table; the arrow keys step through the 25 points, the focused one marked and told to
// a screen reader.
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
    // The ring around the focused point: orange against the dark blue line, several markers wide.
    static constexpr QRgb kFocusColour = qRgb(230, 90, 0);
    static constexpr int kFocusRingPx = 7;
    static constexpr int kFocusPenPx = 2;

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

    // Draws the whole graph into a target of the given size; shared by screen, pictures and
    // tests. focusPoint 1 to 25 marks that point (the screen's keyboard focus), 0 none.
    static void draw(QPainter &painter, const QSize &size, const PointTable &points,
                     int focusPoint = 0);
    // Graph-unit position of point 1 to 25, kept inside the plot so its mark stays in sight.
    static QPoint focusPosition(const PointTable &points, int point);

    // The point the arrow keys are on, 1 to 25; marked while the graph has the focus.
    int focusPoint() const { return m_focusPoint; }
    void setFocusPoint(int point);
    // Whether the mark is drawn at all: a capture of the window for printing leaves it out.
    void setFocusMarkShown(bool shown);
    bool focusMarkShown() const;
    // "point 7: input 25.0 %, output 12.3 %", in the catalogue's language.
    QString pointName(int point) const;
    // The focused point's box on the widget, for a screen reader's magnifier.
    QRect pointRect(int point) const;

    // An axis number: 100 gives "10.0".
    static QString scaleText(int tenths);
    // Where the graph, its axis numbers and the titles Input and Output (in the catalogue's
    // language) lie in a target of the given size. Numbers that would touch their neighbours on
    // a small target are thinned to every 20, 50 or 100 %.
    static Scale scale(const QSize &size);
    // The graph as draw() paints it with its scale around it, for pictures: on screen the scale
    // is made of labels.
    static void drawWithScale(QPainter &painter, const QSize &size, const PointTable &points);

Q_SIGNALS:
    // The arrow keys moved to another point; a screen reader is told the same.
    void focusPointChanged(int point);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // A click takes the focus to the nearest point.
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Tells a screen reader which point has the focus, or that its text changed.
    void announcePoint(bool moved);

    PointTable m_points;
    int m_focusPoint = 1;
    bool m_markAllowed = true;
};
