/*
 * Draws a fit as two stacked plots sharing one input axis. The upper plot shows the measured
 * samples as dots and the fitted line through the table's inputs and outputs, which are divided by
 * 10 to share the samples' scale. The lower plot shows each sample's deviation from FittedLine.
 * frame derives the rectangles and value ranges from a size and the data, Frame::upperPoint and
 * lowerPoint map values to pixels, and the static draw paints onto any painter and size;
 * paintEvent simply calls draw with the widget's own size.
 */
#include "display/FitPlot.h"

#include "fit/FittedLine.h"
#include "platform/MessageCatalogue.h"
#include "texts/FitText.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {
// Margins in pixels around the plot area; the left one leaves room for the value labels.
constexpr int kLeft = 56;
constexpr int kRight = 14;
constexpr int kTop = 24;
constexpr int kBottom = 22;
// Between the plots: the upper plot's input labels and the lower plot's caption.
constexpr int kGap = 40;
// The upper plot gets 64% of the height left after the margins and the gap.
constexpr double kUpperShare = 0.64;
constexpr double kWorstRadius = 4.5;

// A tidy step for about `count` grid lines over span.
double gridStep(double span, int count)
{
    // Example: span 37 with count 10 gives raw 3.7 and power 1, and 5 is the first of 1, 2, 5 not
    // below 3.7, so the step is 5. Span 70 gives raw 7, above 5, so the loop falls through to 10.
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * power >= raw)
            return m * power;
    }
    return 10.0 * power;
}

QString label(double value, double step)
{
    // Decimals follow the step: 0.5 gives ceil(0.301) = 1, and 5 gives ceil(-0.699) = 0. The 1e-9
    // keeps a step of 0.1, whose log may land a hair off 1, from rounding up to 2 decimals.
    const int decimals = std::max(0, int(std::ceil(-std::log10(step) - 1e-9)));
    return QString::number(value, 'f', decimals);
}
}  // namespace

QPointF FitPlot::Frame::upperPoint(double input, double output) const
{
    // A linear map onto the rectangle, with y flipped because screen y grows downward.
    return {upper.left() + (input - xMin) / (xMax - xMin) * upper.width(),
            upper.bottom() - (output - yMin) / (yMax - yMin) * upper.height()};
}

QPointF FitPlot::Frame::lowerPoint(double input, double deviation) const
{
    // Zero deviation lies on the rectangle's middle line, and ±deviationMax on its top and bottom
    // edges.
    return {lower.left() + (input - xMin) / (xMax - xMin) * lower.width(),
            lower.center().y() - deviation / deviationMax * lower.height() / 2.0};
}

FitPlot::FitPlot(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FitPlot"));
    // draw fills the whole widget first, so Qt need not erase the background before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 260);
}

void FitPlot::setData(const Data &data)
{
    m_data = data;
    update();
}

FitPlot::Frame FitPlot::frame(const QSize &size, const Data &data)
{
    Frame f;
    // The floors of 1 and 2 pixels keep both rectangles non-empty on very small sizes.
    const double width = std::max(1, size.width() - kLeft - kRight);
    const double height = std::max(2, size.height() - kTop - kBottom - kGap);
    f.upper = QRectF(kLeft, kTop, width, height * kUpperShare);
    f.lower = QRectF(kLeft, f.upper.bottom() + kGap, width, height * (1.0 - kUpperShare));

    double xMin = 0.0, xMax = 0.0, yMin = 0.0, yMax = 0.0;
    bool first = true;
    // The first point seeds all four bounds. With no samples and no table points they stay 0, and
    // the padding then gives a range of -0.5 to 0.5.
    auto take = [&](double x, double y) {
        if (first) {
            xMin = xMax = x;
            yMin = yMax = y;
            first = false;
        }
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
    };
    for (const LinearizerFit::Sample &s : data.samples)
        take(s.input, s.output);
    // Only pairs up to the shorter of the two lists are taken.
    for (int k = 0; k < std::min(data.inputs.size(), data.outputs.size()); ++k)
        take(data.inputs.at(k) / 10.0, data.outputs.at(k) / 10.0);
    // A little room at each edge so marks on the ends stay whole.
    const double xPad = std::max(0.5, (xMax - xMin) * 0.02);
    // At least 0.5 on each side, so neither range is ever zero-wide and the divisions in
    // upperPoint and lowerPoint have a non-zero divisor.
    const double yPad = std::max(0.5, (yMax - yMin) * 0.04);
    f.xMin = xMin - xPad;
    f.xMax = xMax + xPad;
    f.yMin = yMin - yPad;
    f.yMax = yMax + yPad;

    const FittedLine line(data.inputs, data.outputs);
    double worst = 0.0;
    for (double d : line.deviations(data.samples))
        worst = std::max(worst, std::abs(d));
    // 20% headroom over the worst absolute deviation, e.g. 0.4 gives 0.48; the 0.01 floor keeps a
    // perfect fit from giving a zero range.
    f.deviationMax = std::max(0.01, worst * 1.2);
    return f;
}

// Returns FittedLine's index of the largest deviation; draw treats a negative index as no sample.
int FitPlot::worstSample(const Data &data)
{
    return FittedLine::worstIndex(FittedLine(data.inputs, data.outputs).deviations(data.samples));
}

void FitPlot::draw(QPainter &painter, const QSize &size, const Data &data)
{
    painter.save();
    painter.fillRect(QRect(QPoint(0, 0), size), QColor(kBackground));
    const Frame f = frame(size, data);
    const FittedLine line(data.inputs, data.outputs);
    const QVector<double> deviations = line.deviations(data.samples);
    const QFontMetrics metrics(painter.font());

    // Grids with their labels: inputs under each plot, outputs and deviations on the left.
    const double xStep = gridStep(f.xMax - f.xMin, 10);
    const double yStep = gridStep(f.yMax - f.yMin, 8);
    // About two steps each side of zero. For deviationMax 0.48, raw is 0.24 and the step becomes
    // 0.5, so only the zero line is drawn.
    const double dStep = gridStep(f.deviationMax, 2);
    painter.setPen(QPen(QColor(kGrid), 1.0));
    // Starts at the first multiple of the step at or above xMin. The grid pen is set again on each
    // pass because the label drawing switches pens.
    for (double x = std::ceil(f.xMin / xStep) * xStep; x <= f.xMax; x += xStep) {
        const double px = f.upperPoint(x, 0.0).x();
        painter.setPen(QPen(QColor(kGrid), 1.0));
        painter.drawLine(QPointF(px, f.upper.top()), QPointF(px, f.upper.bottom()));
        painter.drawLine(QPointF(px, f.lower.top()), QPointF(px, f.lower.bottom()));
        painter.setPen(QColor(kAxis));
        const QString text = label(x, xStep);
        const double half = metrics.horizontalAdvance(text) / 2.0;
        painter.drawText(QPointF(px - half, f.upper.bottom() + metrics.ascent() + 2), text);
        painter.drawText(QPointF(px - half, f.lower.bottom() + metrics.ascent() + 2), text);
    }
    for (double y = std::ceil(f.yMin / yStep) * yStep; y <= f.yMax; y += yStep) {
        const double py = f.upperPoint(0.0, y).y();
        painter.setPen(QPen(QColor(kGrid), 1.0));
        painter.drawLine(QPointF(f.upper.left(), py), QPointF(f.upper.right(), py));
        painter.setPen(QColor(kAxis));
        const QString text = label(y, yStep);
        painter.drawText(QPointF(f.upper.left() - 4 - metrics.horizontalAdvance(text),
                                 py + metrics.ascent() / 2.0 - 1),
                         text);
    }
    // Starts at the most negative multiple of the step inside the range. Repeated addition can
    // miss zero by a rounding error, so zero is found by |d| < dStep/2; it is drawn in the axis
    // colour and labelled exactly 0.
    for (double d = -std::floor(f.deviationMax / dStep) * dStep; d <= f.deviationMax; d += dStep) {
        const double py = f.lowerPoint(0.0, d).y();
        painter.setPen(QPen(QColor(std::abs(d) < dStep / 2 ? kAxis : kGrid), 1.0));
        painter.drawLine(QPointF(f.lower.left(), py), QPointF(f.lower.right(), py));
        painter.setPen(QColor(kAxis));
        const QString text = label(std::abs(d) < dStep / 2 ? 0.0 : d, dStep);
        painter.drawText(QPointF(f.lower.left() - 4 - metrics.horizontalAdvance(text),
                                 py + metrics.ascent() / 2.0 - 1),
                         text);
    }
    painter.setPen(QColor(kAxis));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(f.upper);
    painter.drawRect(f.lower);

    // Captions: the legend above, the lower plot's name above it.
    const double captionY = kTop - metrics.descent() - 4;
    painter.setPen(QColor(kSample));
    const QString measured = QStringLiteral("● ") + MessageCatalogue::text(MessageId::FitMeasured);
    painter.drawText(QPointF(f.upper.left(), captionY), measured);
    painter.setPen(QColor(kLine));
    painter.drawText(QPointF(f.upper.left() + metrics.horizontalAdvance(measured) + 16, captionY),
                     QStringLiteral("— ") + MessageCatalogue::text(MessageId::FitLine));
    painter.setPen(QColor(kAxis));
    painter.drawText(QPointF(f.lower.left(), f.lower.top() - metrics.descent() - 3),
                     MessageCatalogue::text(MessageId::FitDeviation));

    // Clipping to the rectangle plus one pixel keeps dots and line inside the upper plot.
    painter.setClipRect(f.upper.adjusted(-1, -1, 1, 1));
    painter.setRenderHint(QPainter::Antialiasing);
    // The samples as dots, then the line and its points over them.
    QVector<QPointF> dots;
    dots.reserve(data.samples.size());
    for (const LinearizerFit::Sample &s : data.samples)
        dots << f.upperPoint(s.input, s.output);
    painter.setPen(QPen(QColor(kSample), 3.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawPoints(dots.constData(), int(dots.size()));
    QPolygonF fitted;
    for (int k = 0; k < std::min(data.inputs.size(), data.outputs.size()); ++k)
        fitted << f.upperPoint(data.inputs.at(k) / 10.0, data.outputs.at(k) / 10.0);
    painter.setPen(QPen(QColor(kLine), 1.5));
    painter.drawPolyline(fitted);
    painter.setBrush(QColor(kLine));
    for (const QPointF &p : std::as_const(fitted))
        painter.drawRect(QRectF(p.x() - 2.5, p.y() - 2.5, 5.0, 5.0));

    // The deviation across the inputs, in input order, and the worst sample marked.
    painter.setClipRect(f.lower.adjusted(-1, -1, 1, 1));
    // Samples are sorted by input through an index list, so the deviations stay addressed by their
    // original indexes. stable_sort keeps equal inputs in sample order.
    QVector<int> order(data.samples.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return data.samples.at(a).input < data.samples.at(b).input;
    });
    QPolygonF curve;
    for (int k : std::as_const(order))
        curve << f.lowerPoint(data.samples.at(k).input, deviations.at(k));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(kSample), 1.0));
    painter.drawPolyline(curve);
    const int worst = FittedLine::worstIndex(deviations);
    // The worst sample is filled in the lower plot and ringed with a larger hollow circle at the
    // same sample in the upper plot, after switching the clip back to the upper plot.
    if (worst >= 0) {
        const QColor red(kWorst);
        painter.setPen(QPen(red, 1.0));
        painter.setBrush(red);
        const LinearizerFit::Sample &s = data.samples.at(worst);
        painter.drawEllipse(f.lowerPoint(s.input, deviations.at(worst)), kWorstRadius,
                            kWorstRadius);
        painter.setClipRect(f.upper.adjusted(-1, -1, 1, 1));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(red, 1.5));
        painter.drawEllipse(f.upperPoint(s.input, s.output), kWorstRadius + 2, kWorstRadius + 2);
    }
    // Undoes the save above, so the caller's painter comes back with its own pen, brush, clip and
    // hints.
    painter.restore();
}

void FitPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    draw(painter, size(), m_data);
}
