#pragma once

#include "fit/LinearizerFit.h"

#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QVector>
#include <QWidget>

// The fit's picture: the measured samples and the fitted line above, the deviation of the line
// from every sample across the inputs below, the worst sample marked.
class FitPlot : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kBackground = qRgb(255, 255, 255);
    static constexpr QRgb kGrid = qRgb(224, 224, 224);
    static constexpr QRgb kAxis = qRgb(0, 0, 0);
    static constexpr QRgb kSample = qRgb(0, 150, 0);
    static constexpr QRgb kLine = qRgb(0, 0, 128);
    static constexpr QRgb kWorst = qRgb(220, 0, 0);

    struct Data {
        QVector<LinearizerFit::Sample> samples;  // %
        QVector<qint16> inputs;                  // X1..X25, 0.1 %
        QVector<qint16> outputs;                 // Y1..Y25, 0.1 %
    };

    // Where values land in a target of a given size: the two plot areas and their ranges.
    struct Frame {
        QRectF upper;
        QRectF lower;
        double xMin = 0.0;
        double xMax = 1.0;
        double yMin = 0.0;
        double yMax = 1.0;
        double deviationMax = 1.0;  // the lower plot spans -deviationMax to +deviationMax
        QPointF upperPoint(double input, double output) const;
        QPointF lowerPoint(double input, double deviation) const;
    };

    explicit FitPlot(QWidget *parent = nullptr);

    // Store and repaint.
    void setData(const Data &data);
    const Data &data() const { return m_data; }

    static Frame frame(const QSize &size, const Data &data);
    // The sample the lower plot marks: the largest |line - output|; -1 when there is none.
    static int worstSample(const Data &data);
    // Draws the whole picture into a target of the given size; shared by screen and tests.
    static void draw(QPainter &painter, const QSize &size, const Data &data);

    QSize sizeHint() const override { return {640, 480}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Data m_data;
};
