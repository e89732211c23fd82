#pragma once

#include <QRect>
#include <QStringList>
#include <QWidget>

// Picture1: the characteristic graph, drawn from the value cells' texts.
class GraphView : public QWidget {
    Q_OBJECT
public:
    // The sunken edge around the plot, each side.
    static constexpr int kBorderPx = 2;

    explicit GraphView(QWidget *parent = nullptr);

    // Store the 25 X and 25 Y cell texts and repaint.
    void setCellTexts(const QStringList &xTexts, const QStringList &yTexts);
    QStringList xTexts() const { return m_x; }
    QStringList yTexts() const { return m_y; }

    // The plot area inside the edge of a target of the given size.
    static QRect plotRect(const QSize &size);
    // Pixel position of a graph-unit point; graph 0 and 12000 land on the first and last pixel
    // centres of the plot area.
    static QPointF toDevice(const QRect &plot, QPoint graphPoint);

    // Draws the whole graph into a target of the given size; shared by screen and tests.
    static void draw(QPainter &painter, const QSize &size, const QStringList &xTexts,
                     const QStringList &yTexts);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_x;
    QStringList m_y;
};
