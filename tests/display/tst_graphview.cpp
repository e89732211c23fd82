#include "display/GraphView.h"
#include "model/PointTable.h"
#include "platform/Twips.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {
// Plot of 2401 pixels: 0.2 pixel per graph unit, so graph point (x, y) is pixel
// (2 + x / 5, 2 + y / 5) and a marker has a radius of 5 pixels.
const QSize kLarge(2405, 2405);

// A table whose X1.. and Y1.. are the given values in 0.1 %, every other point 0.
PointTable table(const QList<qint16> &x, const QList<qint16> &y)
{
    PointTable t;
    for (int i = 0; i < x.size(); ++i)
        t.setValue(PointTable::kFirstItem + i, x.at(i));
    for (int i = 0; i < y.size(); ++i)
        t.setValue(PointTable::kFirstItem + PointTable::kPointsPerAxis + i, y.at(i));
    return t;
}

QImage render(const QSize &size, const QList<qint16> &x, const QList<qint16> &y)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    GraphView::draw(painter, size, table(x, y));
    return image;
}

QList<qint16> filled(qint16 value) { return QList<qint16>(PointTable::kPointsPerAxis, value); }

QString rgb(QRgb c)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}
}  // namespace

class tst_graphview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pixels_data();
    void pixels();
    void traceCoversDiagonal();
    void widgetPaintsTheSame();
    void extremeValuesRender();
    void writeSamples();
};

void tst_graphview::pixels_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QRgb>("colour");
    // Grid line at y = 11500, midway between two vertical grid lines.
    QTest::newRow("grid") << "zero" << QPoint(52, 2302) << qRgb(224, 224, 224);
    // Output 0 % axis, also a grid position: black wins.
    QTest::newRow("x axis") << "zero" << QPoint(52, 2202) << qRgb(0, 0, 0);
    QTest::newRow("y axis") << "zero" << QPoint(202, 52) << qRgb(0, 0, 0);
    // Marker of the point (0, 0) at pixel (202, 2202); 3 pixels to the right is off every line.
    QTest::newRow("marker") << "zero" << QPoint(205, 2202) << qRgb(0, 0, 128);
    QTest::newRow("marker centre") << "zero" << QPoint(202, 2202) << qRgb(0, 0, 128);
    QTest::newRow("background") << "zero" << QPoint(75, 2275) << qRgb(255, 255, 255);
    // The upper-right corner at pixel (2402, 2): on the top grid line, inside a marker's reach
    // and off the diagonal. No marker there for the single (0, 0) point, one for (50.0, 60.0).
    QTest::newRow("corner without marker") << "zero" << QPoint(2398, 2) << qRgb(224, 224, 224);
    QTest::newRow("corner marker") << "single" << QPoint(2398, 2) << qRgb(0, 0, 128);
    // Point (50.0, 60.0) at pixel (1202, 1002).
    QTest::newRow("single point marker") << "single" << QPoint(1199, 1002) << qRgb(0, 0, 128);
}

void tst_graphview::pixels()
{
    QFETCH(QString, table);
    QFETCH(QPoint, pixel);
    QFETCH(QRgb, colour);
    const bool zero = table == QLatin1String("zero");
    const QImage image = render(kLarge, zero ? filled(0) : QList<qint16>{500},
                                zero ? filled(0) : QList<qint16>{600});
    QCOMPARE(rgb(image.pixel(pixel)), rgb(colour));
}

void tst_graphview::traceCoversDiagonal()
{
    // Antialiased at 45 degrees, so only the hue is certain: blue over the grey diagonal.
    const QRgb onDiagonal = render(kLarge, filled(0), filled(0)).pixel(1202, 1202);
    QVERIFY2(qBlue(onDiagonal) > qRed(onDiagonal) + 40, qPrintable(rgb(onDiagonal)));
    const QRgb greyOnly = render(kLarge, filled(-100), filled(500)).pixel(1202, 1202);
    QCOMPARE(rgb(greyOnly), rgb(qRgb(224, 224, 224)));
}

void tst_graphview::widgetPaintsTheSame()
{
    QList<qint16> x;
    QList<qint16> y;
    for (int i = 1; i <= 25; ++i) {
        x << qint16(40 * i);
        y << qint16(1000 - 30 * i);
    }
    GraphView view;
    view.resize(Twips::px(8565), Twips::px(7635));
    view.setPoints(table(x, y));
    const QImage grabbed = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = render(view.size(), x, y);
    QCOMPARE(grabbed.size(), drawn.size());
    QVERIFY(grabbed == drawn);
    QVERIFY(render(view.size(), filled(0), filled(0)) != drawn);
}

void tst_graphview::extremeValuesRender()
{
    const QList<qint16> x{500, 32767, -32768};
    const QList<qint16> y{32767, -32768, 32767};
    for (const QSize &size : {QSize(571, 509), kLarge, QSize(5, 5), QSize(3, 3)}) {
        const QImage image = render(size, x, y);
        QCOMPARE(image.size(), size);
    }
    // The grid stays, and the trace from the lower-left corner towards (50.0, 3276.7) keeps its
    // true slope: at graph y 6250 it is 105 units right of the edge, pixel 23.
    const QImage image = render(kLarge, x, y);
    QCOMPARE(rgb(image.pixel(52, 2302)), rgb(qRgb(224, 224, 224)));
    QCOMPARE(rgb(image.pixel(52, 2202)), rgb(qRgb(0, 0, 0)));
    const QRgb onTrace = image.pixel(23, 1252);
    QVERIFY2(qBlue(onTrace) > qRed(onTrace) + 40, qPrintable(rgb(onTrace)));
    QCOMPARE(rgb(image.pixel(40, 1252)), rgb(qRgb(255, 255, 255)));
}

void tst_graphview::writeSamples()
{
    // For looking at the picture by eye: KURVIX_GRAPH_PNG_DIR=<folder>.
    const QString dir = qEnvironmentVariable("KURVIX_GRAPH_PNG_DIR");
    if (dir.isEmpty())
        QSKIP("KURVIX_GRAPH_PNG_DIR not set");
    const QSize size(Twips::px(8565), Twips::px(7635));
    QList<qint16> x;
    QList<qint16> y;
    for (int i = 1; i <= 25; ++i) {
        x << qint16(-100 + 48 * i);
        y << qint16(static_cast<int>(1100 * std::sqrt(i / 25.0)) - 60);
    }
    QVERIFY(render(size, x, y).save(QDir(dir).filePath("rising.png")));
    QVERIFY(render(size, {-100, -100, 0, 500, 500, 900}, {50, 100, 200, 700, 800, 900})
                .save(QDir(dir).filePath("partial.png")));
    QVERIFY(render(size, filled(0), filled(0)).save(QDir(dir).filePath("zero.png")));
    QVERIFY(render(size, {500}, {600}).save(QDir(dir).filePath("single.png")));
    QVERIFY(render(size, {500, 32767}, {32767, -32768}).save(QDir(dir).filePath("extreme.png")));
}

QTEST_MAIN(tst_graphview)
#include "tst_graphview.moc"
