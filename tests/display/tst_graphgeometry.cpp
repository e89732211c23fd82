#include "display/GraphGeometry.h"
#include "model/PointTable.h"

#include <QtTest>

using Primitive = GraphGeometry::Primitive;
using Kind = GraphGeometry::Primitive::Kind;

namespace {
constexpr int kFrameSteps = 1 + 1 + 2 * GraphGeometry::kGridLines + 2;
const QPoint kLowerLeft(0, GraphGeometry::kUnits);
const QPoint kUpperRight(GraphGeometry::kUnits, 0);

// 25 texts: the given ones, then the rest as filler.
QStringList texts(const QStringList &given, const QString &filler = QStringLiteral("0.0"))
{
    QStringList out = given;
    while (out.size() < GraphGeometry::kPointsPerAxis)
        out << filler;
    return out;
}

Primitive marker(QPoint p) { return {Kind::Marker, p, QPoint(), GraphGeometry::kDarkBlue}; }
Primitive trace(QPoint a, QPoint b) { return {Kind::Line, a, b, GraphGeometry::kDarkBlue}; }

// The steps after clear, diagonal, grid and axes.
QList<Primitive> pointSteps(const QStringList &x, const QStringList &y)
{
    return GraphGeometry::primitives(x, y).mid(kFrameSteps);
}

QString describe(const QList<Primitive> &steps)
{
    QStringList out;
    for (const Primitive &s : steps)
        out << QStringLiteral("%1(%2,%3 %4,%5 #%6)")
                   .arg(s.kind == Kind::Marker ? "M"
                        : s.kind == Kind::Line ? "L"
                                               : "C")
                   .arg(s.from.x())
                   .arg(s.from.y())
                   .arg(s.to.x())
                   .arg(s.to.y())
                   .arg(s.colour & 0xffffff, 6, 16, QLatin1Char('0'));
    return out.join(QLatin1Char(' '));
}

bool insideSafeBox(QPoint p)
{
    return p.x() >= GraphGeometry::kSafeMin && p.x() <= GraphGeometry::kSafeMax &&
           p.y() >= GraphGeometry::kSafeMin && p.y() <= GraphGeometry::kSafeMax;
}
}  // namespace

class tst_graphgeometry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textToValue_data();
    void textToValue();
    void textToValueRoundTripsEveryTableValue();
    void roundHalfEven_data();
    void roundHalfEven();
    void toGraph_data();
    void toGraph();
    void plottedCount_data();
    void plottedCount();
    void frameComesFirst();
    void points_data();
    void points();
    void strictlyRisingDrawsAllPoints();
    void extremeValuesStayInSafeBox();
    void safeLineKeepsVisiblePart();
    void safeLineMissingTheBoxCollapses();
};

void tst_graphgeometry::textToValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("cell") << "50.5" << 505;
    QTest::newRow("zero") << "0.0" << 0;
    QTest::newRow("negative") << "-10.0" << -100;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("blanks only") << "   " << 0;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("sign only") << "-" << 0;
    QTest::newRow("point only") << "." << 0;
    QTest::newRow("leading blanks") << "  12.3" << 123;
    QTest::newRow("blanks inside") << "1 2.3" << 123;
    QTest::newRow("blank after sign") << "- 4.5" << -45;
    QTest::newRow("plus sign") << "+7" << 70;
    QTest::newRow("trailing junk") << "12.3%" << 123;
    QTest::newRow("second point ends") << "1.2.3" << 12;
    QTest::newRow("no exponent") << "1e3" << 10;
    QTest::newRow("bare fraction") << ".5" << 5;
    QTest::newRow("leading zeros") << "000012.3" << 123;
    QTest::newRow("two decimals tie even down") << "0.25" << 2;
    QTest::newRow("two decimals tie even up") << "0.75" << 8;
    QTest::newRow("negative tie") << "-0.25" << -2;
    QTest::newRow("two decimals") << "1.26" << 13;
    QTest::newRow("max") << "3276.7" << 32767;
    QTest::newRow("min") << "-3276.8" << -32768;
    QTest::newRow("just above max") << "3276.8" << 32767;
    QTest::newRow("just below min") << "-3276.9" << -32768;
    QTest::newRow("large") << "5000" << 32767;
    QTest::newRow("huge negative") << "-99999999999999999999999" << -32768;
    QTest::newRow("long fraction") << "1.00000000000000000000000001" << 10;
}

void tst_graphgeometry::textToValue()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(int(GraphGeometry::textToValue(text)), value);
}

void tst_graphgeometry::textToValueRoundTripsEveryTableValue()
{
    for (int v = -32768; v <= 32767; ++v) {
        const qint16 back = GraphGeometry::textToValue(PointTable::formatValue(v));
        if (back != v)
            QFAIL(qPrintable(QStringLiteral("%1 read back as %2").arg(v).arg(back)));
    }
}

void tst_graphgeometry::roundHalfEven_data()
{
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::newRow("0.5") << 0.5 << 0.0;
    QTest::newRow("1.5") << 1.5 << 2.0;
    QTest::newRow("2.5") << 2.5 << 2.0;
    QTest::newRow("-1.5") << -1.5 << -2.0;
    QTest::newRow("-2.5") << -2.5 << -2.0;
    QTest::newRow("below half") << 2.4999 << 2.0;
    QTest::newRow("above half") << 2.5001 << 3.0;
    QTest::newRow("negative above half") << -2.5001 << -3.0;
}

void tst_graphgeometry::roundHalfEven()
{
    QFETCH(double, in);
    QFETCH(double, out);
    QCOMPARE(GraphGeometry::roundHalfEven(in), out);
}

void tst_graphgeometry::toGraph_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("coordinate");
    QTest::newRow("-10 %") << -100.0 << 0;
    QTest::newRow("0 %") << 0.0 << 1000;
    QTest::newRow("100 %") << 1000.0 << 11000;
    QTest::newRow("110 %") << 1100.0 << 12000;
    QTest::newRow("50.5 %") << 505.0 << 6050;
    QTest::newRow("33.3 %") << 333.0 << 4330;
    QTest::newRow("max") << 32767.0 << 328670;
    QTest::newRow("min") << -32768.0 << -326680;
    // Exact ties in double: 1002.5, 1007.5, 2.5, 7.5.
    QTest::newRow("tie 1002.5") << 0.25 << 1002;
    QTest::newRow("tie 1007.5") << 0.75 << 1008;
    QTest::newRow("tie 2.5") << -99.75 << 2;
    QTest::newRow("tie 7.5") << -99.25 << 8;
}

void tst_graphgeometry::toGraph()
{
    QFETCH(double, value);
    QFETCH(int, coordinate);
    QCOMPARE(GraphGeometry::toGraph(value), coordinate);
}

void tst_graphgeometry::plottedCount_data()
{
    QTest::addColumn<QList<qint16>>("x");
    QTest::addColumn<int>("n");
    QList<qint16> rising;
    for (int i = 1; i <= 25; ++i)
        rising << qint16(40 * i);
    QTest::newRow("all zero") << QList<qint16>(25, 0) << 1;
    QTest::newRow("rising") << rising << 25;
    QTest::newRow("floor runs") << QList<qint16>{-100, -100, 0, 50, 50, 60} << 4;
    QTest::newRow("floor after higher") << QList<qint16>{100, -100, 200} << 1;
    QTest::newRow("below floor") << QList<qint16>{-101, 0, 100} << 1;
    QTest::newRow("all at floor") << QList<qint16>(25, -100) << 25;
    QTest::newRow("floor then floor after rise") << QList<qint16>{-100, -50, -100} << 2;
    QTest::newRow("falls then rises") << QList<qint16>{50, 40, 60, 70} << 1;
    QTest::newRow("stops at first equal") << QList<qint16>{10, 20, 20, 30} << 2;
    QTest::newRow("empty") << QList<qint16>() << 1;
    QTest::newRow("more than 25") << QList<qint16>(30, -100) << 25;
}

void tst_graphgeometry::plottedCount()
{
    QFETCH(QList<qint16>, x);
    QFETCH(int, n);
    QCOMPARE(GraphGeometry::plottedCount(x), n);
}

void tst_graphgeometry::frameComesFirst()
{
    const QList<Primitive> steps = GraphGeometry::primitives(texts({}), texts({}));
    QVERIFY(steps.size() > kFrameSteps);
    QCOMPARE(steps.at(0).kind, Kind::Clear);
    QCOMPARE(steps.at(0).colour, qRgb(255, 255, 255));
    const Primitive diagonal{Kind::Line, kLowerLeft, kUpperRight, qRgb(224, 224, 224)};
    QCOMPARE(steps.at(1), diagonal);
    for (int k = 1; k <= 24; ++k) {
        const int d = 500 * k;
        const Primitive h{Kind::Line, QPoint(0, 12000 - d), QPoint(12000, 12000 - d),
                          qRgb(224, 224, 224)};
        const Primitive v{Kind::Line, QPoint(d, 12000), QPoint(d, 0), qRgb(224, 224, 224)};
        QCOMPARE(steps.at(2 * k), h);
        QCOMPARE(steps.at(2 * k + 1), v);
    }
    const Primitive xAxis{Kind::Line, QPoint(0, 11000), QPoint(12000, 11000), qRgb(0, 0, 0)};
    const Primitive yAxis{Kind::Line, QPoint(1000, 12000), QPoint(1000, 0), qRgb(0, 0, 0)};
    QCOMPARE(steps.at(50), xAxis);
    QCOMPARE(steps.at(51), yAxis);
    QCOMPARE(kFrameSteps, 52);
}

void tst_graphgeometry::points_data()
{
    QTest::addColumn<QStringList>("x");
    QTest::addColumn<QStringList>("y");
    QTest::addColumn<QList<Primitive>>("expected");

    QTest::newRow("all zero") << texts({}) << texts({})
                              << QList<Primitive>{marker(QPoint(1000, 11000)),
                                                  trace(kLowerLeft, kUpperRight)};
    QTest::newRow("empty texts count as zero")
        << texts({}, QString()) << texts({}, QString())
        << QList<Primitive>{marker(QPoint(1000, 11000)), trace(kLowerLeft, kUpperRight)};

    const QPoint a(0, 12000 - 1000), b(0, 12000 - 2000), c(1000, 12000 - 3000),
        d(1500, 12000 - 4000);
    QTest::newRow("floor runs") << texts({"-10.0", "-10.0", "0.0", "5.0", "5.0", "90.0"})
                                << texts({"0.0", "10.0", "20.0", "30.0", "40.0", "90.0"})
                                << QList<Primitive>{marker(a),           trace(kLowerLeft, a),
                                                    marker(b),           trace(a, b),
                                                    marker(c),           trace(b, c),
                                                    marker(d),           trace(c, d),
                                                    marker(kUpperRight), trace(d, kUpperRight)};

    const QPoint p(2000, 12000 - 3000);
    QTest::newRow("floor after higher")
        << texts({"10.0", "-10.0", "50.0"}) << texts({"20.0", "30.0", "40.0"})
        << QList<Primitive>{marker(p), trace(kLowerLeft, p), marker(kUpperRight),
                            trace(p, kUpperRight)};

    const QPoint below(-1000, 12000 - 6000);
    QTest::newRow("below floor still drawn")
        << texts({"-20.0", "10.0", "20.0"}) << texts({"50.0", "60.0", "70.0"})
        << QList<Primitive>{marker(below), trace(kLowerLeft, below), marker(kUpperRight),
                            trace(below, kUpperRight)};

    const QPoint single(6000, 12000 - 7000);
    QTest::newRow("single point") << texts({"50.0"}) << texts({"60.0"})
                                  << QList<Primitive>{marker(single), trace(kLowerLeft, single),
                                                      marker(kUpperRight),
                                                      trace(single, kUpperRight)};

    // Only X and Y both zero take the identity line.
    const QPoint zeroX(1000, 12000 - 5000);
    QTest::newRow("single zero X only")
        << texts({}) << texts({"40.0"})
        << QList<Primitive>{marker(zeroX), trace(kLowerLeft, zeroX), marker(kUpperRight),
                            trace(zeroX, kUpperRight)};

    const QPoint f1(3000, 12000 - 9000), f2(5000, 12000 - 5000);
    QTest::newRow("falling Y drawn as is")
        << texts({"20.0", "40.0"}) << texts({"80.0", "40.0"})
        << QList<Primitive>{marker(f1),    trace(kLowerLeft, f1), marker(f2),
                            trace(f1, f2), marker(kUpperRight),   trace(f2, kUpperRight)};

    QTest::newRow("short lists") << QStringList{"50.0"} << QStringList{"60.0"}
                                 << QList<Primitive>{marker(single), trace(kLowerLeft, single),
                                                     marker(kUpperRight),
                                                     trace(single, kUpperRight)};
}

void tst_graphgeometry::points()
{
    QFETCH(QStringList, x);
    QFETCH(QStringList, y);
    QFETCH(QList<Primitive>, expected);
    const QList<Primitive> got = pointSteps(x, y);
    QCOMPARE(describe(got), describe(expected));
}

void tst_graphgeometry::strictlyRisingDrawsAllPoints()
{
    QStringList x;
    QStringList y;
    QList<QPoint> p;
    for (int i = 1; i <= 25; ++i) {
        x << PointTable::formatValue(40 * i);
        y << PointTable::formatValue(1000 - 30 * i);
        p << QPoint(10 * (40 * i + 100), 12000 - 10 * (1000 - 30 * i + 100));
    }
    const QList<Primitive> steps = pointSteps(x, y);
    QList<Primitive> expected;
    QPoint previous = kLowerLeft;
    for (const QPoint &point : p) {
        expected << marker(point) << trace(previous, point);
        previous = point;
    }
    expected << marker(kUpperRight) << trace(p.last(), kUpperRight);
    QCOMPARE(describe(steps), describe(expected));

    int markers = 0;
    for (const Primitive &s : steps)
        markers += s.kind == Kind::Marker;
    QCOMPARE(markers, 26);
}

void tst_graphgeometry::extremeValuesStayInSafeBox()
{
    const QStringList x = texts({"50.0", "3276.7"});
    const QStringList y = texts({"3276.7", "-3276.8"});
    const QList<Primitive> steps = GraphGeometry::primitives(x, y);
    // Same shape as any two-point run: two markers, three lines and the corner marker.
    QCOMPARE(steps.size(), kFrameSteps + 6);
    for (const Primitive &s : steps) {
        QVERIFY2(insideSafeBox(s.from), qPrintable(describe({s})));
        if (s.kind == Kind::Line)
            QVERIFY2(insideSafeBox(s.to), qPrintable(describe({s})));
    }
    const QList<Primitive> points = steps.mid(kFrameSteps);
    // Point 1 lies far above the plot: its marker is pulled onto the top of the box.
    QCOMPARE(points.at(0), marker(QPoint(6000, GraphGeometry::kSafeMin)));
    // The first line still starts at the corner and heads the true way.
    QCOMPARE(points.at(1).from, kLowerLeft);
    const QPoint trueEnd(6000, 12000 - 328670);
    const QPoint cut = points.at(1).to;
    const qint64 cross = qint64(cut.x() - kLowerLeft.x()) * (trueEnd.y() - kLowerLeft.y()) -
                         qint64(cut.y() - kLowerLeft.y()) * (trueEnd.x() - kLowerLeft.x());
    const double distance = std::abs(double(cross)) / QLineF(kLowerLeft, trueEnd).length();
    QVERIFY2(distance <= 1.0, qPrintable(QString::number(distance)));
    QCOMPARE(cut.y(), GraphGeometry::kSafeMin);
    // Point 2 lies beyond the lower right; its marker sits on the box corner, out of sight.
    QCOMPARE(points.at(2), marker(QPoint(GraphGeometry::kSafeMax, GraphGeometry::kSafeMax)));
    QCOMPARE(points.at(4), marker(kUpperRight));
    QCOMPARE(points.at(5).to, kUpperRight);
    QVERIFY(points.at(5).from.x() == GraphGeometry::kSafeMax ||
            points.at(5).from.y() == GraphGeometry::kSafeMax);
}

void tst_graphgeometry::safeLineKeepsVisiblePart()
{
    const Primitive inside = GraphGeometry::safeLine(QPoint(100, 200), QPoint(11000, 300), 1);
    QCOMPARE(inside.from, QPoint(100, 200));
    QCOMPARE(inside.to, QPoint(11000, 300));

    // From the plot centre straight right far beyond the box: cut at the right edge of the box.
    const Primitive right = GraphGeometry::safeLine(QPoint(6000, 6000), QPoint(300000, 6000), 1);
    QCOMPARE(right.from, QPoint(6000, 6000));
    QCOMPARE(right.to, QPoint(GraphGeometry::kSafeMax, 6000));

    // Through the plot from far outside on both ends: cut at both box edges, slope kept.
    const Primitive through =
        GraphGeometry::safeLine(QPoint(-300000, -300000 + 1000), QPoint(300000, 300000 + 1000), 1);
    QCOMPARE(through.from, QPoint(GraphGeometry::kSafeMin, GraphGeometry::kSafeMin + 1000));
    QCOMPARE(through.to, QPoint(GraphGeometry::kSafeMax - 1000, GraphGeometry::kSafeMax));
}

void tst_graphgeometry::safeLineMissingTheBoxCollapses()
{
    // Passes the box's upper-left corner outside it; clamping each end alone would cut
    // straight across the plot.
    const Primitive missed =
        GraphGeometry::safeLine(QPoint(-50000, 20000), QPoint(20000, -50000), 1);
    QCOMPARE(missed.from, missed.to);
    QCOMPARE(missed.from, QPoint(GraphGeometry::kSafeMin, 20000));
}

QTEST_MAIN(tst_graphgeometry)
#include "tst_graphgeometry.moc"
