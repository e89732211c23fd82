// The fit's picture by pixels as FitPlot::draw gives them: the worst sample's mark where it
// belongs, the line through the fitted points.
#include "display/FitPlot.h"
#include "fit/FittedLine.h"
#include "fit/LinearizerFit.h"
#include "platform/MessageCatalogue.h"

#include <QImage>
#include <QPainter>
#include <QtTest>
#include <cmath>

Q_DECLARE_METATYPE(FitPlot::Data)

namespace {

FitPlot::Data fitted(const QVector<LinearizerFit::Sample> &samples)
{
    const LinearizerFit::Result fit = LinearizerFit::fit(samples);
    return {samples, fit.inputs, fit.outputs};
}

QVector<LinearizerFit::Sample> curve(int count, double (*f)(double))
{
    QVector<LinearizerFit::Sample> samples;
    for (int k = 0; k < count; ++k) {
        const double x = 100.0 * k / (count - 1);
        samples.append({x, f(x)});
    }
    return samples;
}

QImage render(const QSize &size, const FitPlot::Data &data)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    FitPlot::draw(painter, size, data);
    return image;
}

// Whether a pixel within one of p is near the colour: antialiased edges blend it with white.
bool colourNear(const QImage &image, QPointF p, QRgb colour)
{
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint q(int(std::floor(p.x())) + dx, int(std::floor(p.y())) + dy);
            if (!image.rect().contains(q))
                continue;
            const QRgb got = image.pixel(q);
            const int r = qRed(got) - qRed(colour);
            const int g = qGreen(got) - qGreen(colour);
            const int b = qBlue(got) - qBlue(colour);
            if (r * r + g * g + b * b < 90 * 90)
                return true;
        }
    }
    return false;
}

}  // namespace

class tst_fitplot : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { MessageCatalogue::setLanguage(MessageCatalogue::Language::English); }
    void pixels_data();
    void pixels();
};

void tst_fitplot::pixels_data()
{
    QTest::addColumn<FitPlot::Data>("data");
    QTest::addColumn<QSize>("size");
    QTest::newRow("square root, 101 samples")
        << fitted(curve(101, [](double x) { return 10.0 * std::sqrt(x); })) << QSize(640, 480);
    QTest::newRow("cubic, 81 samples, small picture")
        << fitted(curve(81, [](double x) { return x * x * x / 10000.0; })) << QSize(360, 280);
    // Given points off the data at X13, above or below it: the worst deviation's sign follows.
    const QVector<LinearizerFit::Sample> line = curve(41, [](double x) { return x; });
    for (int offset : {80, -60}) {
        QVector<qint16> inputs;
        QVector<qint16> outputs;
        for (int k = 0; k < 25; ++k) {
            inputs << qint16(std::lround(1000.0 * k / 24));
            outputs << qint16(inputs.last() + (k == 12 ? offset : 0));
        }
        QTest::newRow(offset > 0 ? "line above the data at X13" : "line below the data at X13")
            << FitPlot::Data{line, inputs, outputs} << QSize(500, 400);
    }
}

void tst_fitplot::pixels()
{
    QFETCH(FitPlot::Data, data);
    QFETCH(QSize, size);
    QCOMPARE(data.inputs.size(), 25);
    const QImage image = render(size, data);
    const FitPlot::Frame frame = FitPlot::frame(size, data);

    // The worst sample: a filled mark at its deviation, nothing of it on the other side.
    const int worst = FitPlot::worstSample(data);
    QVERIFY(worst >= 0);
    const FittedLine line(data.inputs, data.outputs);
    const LinearizerFit::Sample &s = data.samples.at(worst);
    const double deviation = line.at(s.input) - s.output;
    QVERIFY(std::abs(deviation) > 0.0);
    const QPointF mark = frame.lowerPoint(s.input, deviation);
    QVERIFY(frame.lower.contains(mark));
    QCOMPARE(image.pixel(mark.toPoint()), FitPlot::kWorst);
    QVERIFY(!colourNear(image, frame.lowerPoint(s.input, -deviation), FitPlot::kWorst));

    // The line through the fitted points: on each point and half way between neighbours.
    const QPointF ring = frame.upperPoint(s.input, s.output);
    for (int k = 0; k < 25; ++k) {
        const QPointF p = frame.upperPoint(data.inputs.at(k) / 10.0, data.outputs.at(k) / 10.0);
        QVERIFY2(colourNear(image, p, FitPlot::kLine),
                 qPrintable(QStringLiteral("point %1").arg(k)));
        if (k == 24)
            break;
        const QPointF q =
            frame.upperPoint(data.inputs.at(k + 1) / 10.0, data.outputs.at(k + 1) / 10.0);
        const QPointF middle = (p + q) / 2.0;
        // The worst sample's ring is drawn over the line.
        if (QLineF(middle, ring).length() < 10.0)
            continue;
        QVERIFY2(colourNear(image, middle, FitPlot::kLine),
                 qPrintable(QStringLiteral("between %1 and %2").arg(k + 1).arg(k + 2)));
    }
    // And not where no line goes: far below the first point in the upper plot's corner.
    QVERIFY(!colourNear(image, QPointF(frame.upper.right() - 4, frame.upper.bottom() - 4),
                        FitPlot::kLine) ||
            data.outputs.last() < data.outputs.first());
}

QTEST_MAIN(tst_fitplot)
#include "tst_fitplot.moc"
