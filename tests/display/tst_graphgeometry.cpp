/*
 * Checks GraphGeometry, which turns a PointTable into a list of drawing primitives in graph units,
 * with the plot corners at 0 and 12000. The list is a fixed frame of 52 steps, followed by a
 * marker and a trace line for each plotted point. The helpers build tables from X and Y lists,
 * strip the frame, and print primitives as short text, so a failed comparison shows both lists.
 * The broadest test sweeps every 16-bit value of single items against the table as read back
 * through its cell texts. The others pin rounding, the value-to-coordinate mapping, the plotted
 * count, and clipping to the safe box.
 */
#include "display/GraphGeometry.h"
#include "model/PointTable.h"

#include <QLocale>
#include <QtTest>
#include <algorithm>
#include <limits>

using Primitive = GraphGeometry::Primitive;
using Kind = GraphGeometry::Primitive::Kind;

namespace {
// Steps before the first point: the clear, the diagonal, one horizontal and one vertical line per
// grid line, then the two axes. frameComesFirst pins this at 52, which means 24 grid lines.
constexpr int kFrameSteps = 1 + 1 + 2 * GraphGeometry::kGridLines + 2;
// Screen y grows downwards, so the lower-left corner has y = kUnits. Every point trace starts at
// this corner and ends at the upper-right one.
const QPoint kLowerLeft(0, GraphGeometry::kUnits);
const QPoint kUpperRight(GraphGeometry::kUnits, 0);

// A table whose X1.. and Y1.. are the given values in 0.1 %, every other point 0.
PointTable table(const QList<qint16> &x, const QList<qint16> &y)
{
    // The rows below name X1 as item 1 and Y1 as item 26, so the Y items start kPointsPerAxis
    // after the X items.
    PointTable t;
    for (int i = 0; i < x.size(); ++i)
        t.setValue(PointTable::kFirstItem + i, x.at(i));
    for (int i = 0; i < y.size(); ++i)
        t.setValue(PointTable::kFirstItem + PointTable::kPointsPerAxis + i, y.at(i));
    return t;
}

// How the graph used to read a cell's text back into 0.1 %, kept here as the reference the
// values must draw alike to: the leading decimal number, blanks skipped, times ten rounded half
// to even, saturated to 16 bits.
qint16 readCellText(const QString &text)
{
    QString number;
    bool negative = false;
    bool signSeen = false;
    bool pointSeen = false;
    int wholeDigits = 0;
    int digits = 0;
    // Scans left to right: blanks anywhere are skipped, one sign is taken only before any digit or
    // point, and the first other character ends the number. Example: " -12.34x" gives number
    // 12.34, negative, with 2 whole digits.
    for (const QChar c : text) {
        if (c == QLatin1Char(' '))
            continue;
        if (!signSeen && digits == 0 && !pointSeen &&
            (c == QLatin1Char('-') || c == QLatin1Char('+'))) {
            negative = c == QLatin1Char('-');
            signSeen = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++digits;
            // Leading zeros are not counted as whole digits, so 000123 counts 3 and does not trip
            // the saturation check below.
            if (!pointSeen && (wholeDigits > 0 || c != QLatin1Char('0')))
                ++wholeDigits;
            number.append(c);
        } else if (c == QLatin1Char('.') && !pointSeen) {
            pointSeen = true;
            number.append(c);
        } else {
            break;
        }
    }
    constexpr double lo = std::numeric_limits<qint16>::min();
    constexpr double hi = std::numeric_limits<qint16>::max();
    if (digits == 0)
        return 0;
    if (wholeDigits > 5)
        return qint16(negative ? lo : hi);
    // The C locale reads '.' as the decimal point, whatever the system locale is.
    const double magnitude = QLocale::c().toDouble(number);
    // The sign is applied before rounding, so ties round to even on both sides. Example: 0.25
    // becomes 2.5 and then 2; -0.25 becomes -2.
    const double tenths = GraphGeometry::roundHalfEven((negative ? -magnitude : magnitude) * 10.0);
    return qint16(std::clamp(tenths, lo, hi));
}

// The table as its cells' texts gave it to the graph.
PointTable throughCellTexts(const PointTable &values)
{
    // Every item's formatted text is read back, so the result holds what the cells would show, not
    // the exact stored values.
    PointTable t;
    for (int item = PointTable::kFirstItem; item <= PointTable::kLastItem; ++item)
        t.setValue(item, readCellText(values.FormatPointValue(item)));
    return t;
}

// Markers and the point trace are both kDarkBlue. A marker uses only from, and its to stays
// QPoint().
Primitive marker(QPoint p) { return {Kind::Marker, p, QPoint(), GraphGeometry::kDarkBlue}; }
Primitive trace(QPoint a, QPoint b) { return {Kind::Line, a, b, GraphGeometry::kDarkBlue}; }

// The steps after clear, diagonal, grid and axes.
QList<Primitive> pointSteps(const PointTable &points)
{
    return GraphGeometry::primitives(points).mid(kFrameSteps);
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

// The box every drawn coordinate must stay within, on both axes.
bool insideSafeBox(QPoint p)
{
    return p.x() >= GraphGeometry::kSafeMin && p.x() <= GraphGeometry::kSafeMax &&
           p.y() >= GraphGeometry::kSafeMin && p.y() <= GraphGeometry::kSafeMax;
}
}  // namespace

class tst_graphgeometry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyValueDrawsAsItsCellTextDid_data();
    void everyValueDrawsAsItsCellTextDid();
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

void tst_graphgeometry::everyValueDrawsAsItsCellTextDid_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("otherItem");
    QTest::addColumn<int>("otherValue");
    // The swept value alone on one axis, and against a neighbour that ends or keeps the run.
    QTest::newRow("X1") << 1 << 26 << 500;
    QTest::newRow("Y1") << 26 << 1 << 500;
    // With X1 at -100, X2's own value decides whether the run goes on, by the rules
    // plottedCount_data pins.
    QTest::newRow("X2 after X1 at floor") << 2 << 1 << -100;
}

void tst_graphgeometry::everyValueDrawsAsItsCellTextDid()
{
    QFETCH(int, item);
    QFETCH(int, otherItem);
    QFETCH(int, otherValue);
    const bool isX = item <= PointTable::kPointsPerAxis;
    const int point = isX ? item : item - PointTable::kPointsPerAxis;
    // All 65536 values of the item, each drawn directly and drawn through its cell text; the two
    // primitive lists must be equal.
    for (int v = std::numeric_limits<qint16>::min(); v <= std::numeric_limits<qint16>::max(); ++v) {
        PointTable values;
        values.setValue(otherItem, qint16(otherValue));
        values.setValue(item, qint16(v));
        const QList<Primitive> got = GraphGeometry::primitives(values);
        const QList<Primitive> before = GraphGeometry::primitives(throughCellTexts(values));
        if (got != before)
            QFAIL(qPrintable(QStringLiteral("%1 = %2: %3 but the cell text gave %4")
                                 .arg(PointTable::itemName(item))
                                 .arg(v)
                                 .arg(describe(got.mid(kFrameSteps)))
                                 .arg(describe(before.mid(kFrameSteps)))));
        // Independently of the texts: a plotted point sits at g(v), pulled onto the safe box.
        const QList<Primitive> steps = got.mid(kFrameSteps);
        // Point 1's marker always comes first among the point steps, as the rows of points_data
        // show.
        if (point == 1) {
            // g(v) = 10 × (v + 100), the same mapping as toGraph: -100 tenths gives 0, and 1000
            // gives 11000.
            const int g = 10 * (v + 100);
            const QPoint centre = steps.at(0).from;
            // Larger Y values sit higher, at smaller screen y. The Y coordinate is therefore read
            // back as kUnits - y, and the clamp is applied to the screen value.
            const int at = isX ? centre.x() : GraphGeometry::kUnits - centre.y();
            const int want = isX ? std::clamp(g, GraphGeometry::kSafeMin, GraphGeometry::kSafeMax)
                                 : GraphGeometry::kUnits - std::clamp(GraphGeometry::kUnits - g,
                                                                      GraphGeometry::kSafeMin,
                                                                      GraphGeometry::kSafeMax);
            if (steps.at(0).kind != Kind::Marker || at != want)
                QFAIL(qPrintable(QStringLiteral("%1 = %2 drawn at %3, not %4")
                                     .arg(PointTable::itemName(item))
                                     .arg(v)
                                     .arg(at)
                                     .arg(want)));
        }
    }
}

void tst_graphgeometry::roundHalfEven_data()
{
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    // Ties go to the even neighbour: 0.5 gives 0, 1.5 and 2.5 both give 2, and negative values
    // mirror this.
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
    // toGraph(v) = 10 × v + 1000, rounded half to even. For example, 333 gives 4330, and the
    // qint16 limits map far outside the 0..12000 plot.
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
    // The rows fix these rules. The count stops before the first X that is not above the one
    // before it. X at -100 may repeat while no higher X has come. An X below -100 is counted but
    // ends the run. The result is never below 1 and never above 25.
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
    // An all-zero table still draws point 1, so there are more steps than the frame.
    const QList<Primitive> steps = GraphGeometry::primitives(PointTable());
    QVERIFY(steps.size() > kFrameSteps);
    QCOMPARE(steps.at(0).kind, Kind::Clear);
    QCOMPARE(steps.at(0).colour, qRgb(255, 255, 255));
    const Primitive diagonal{Kind::Line, kLowerLeft, kUpperRight, qRgb(224, 224, 224)};
    QCOMPARE(steps.at(1), diagonal);
    // Grid lines every 500 units, horizontal and vertical interleaved, for k = 1..24. Horizontal
    // lines count up from the bottom; vertical lines count from the left.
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
    // The axes sit at value 0, which toGraph maps to 1000: the X axis at y = 12000 - 1000, the Y
    // axis at x = 1000.
    QCOMPARE(steps.at(50), xAxis);
    QCOMPARE(steps.at(51), yAxis);
    QCOMPARE(kFrameSteps, 52);
}

void tst_graphgeometry::points_data()
{
    QTest::addColumn<QList<qint16>>("x");
    QTest::addColumn<QList<qint16>>("y");
    QTest::addColumn<QList<Primitive>>("expected");

    // With X and Y both zero there is one marker at value 0, and a single corner-to-corner line
    // instead of a trace and a corner marker.
    QTest::newRow("all zero") << QList<qint16>{} << QList<qint16>{}
                              << QList<Primitive>{marker(QPoint(1000, 11000)),
                                                  trace(kLowerLeft, kUpperRight)};

    // X -100, -100, 0, 50 map to x 0, 0, 1000, 1500, and Y 0, 100, 200, 300 map to y 11000 down to
    // 8000. The repeated 50 ends the run, so the point with X = 900 is never drawn.
    const QPoint a(0, 12000 - 1000), b(0, 12000 - 2000), c(1000, 12000 - 3000),
        d(1500, 12000 - 4000);
    QTest::newRow("floor runs") << QList<qint16>{-100, -100, 0, 50, 50, 900}
                                << QList<qint16>{0, 100, 200, 300, 400, 900}
                                << QList<Primitive>{marker(a),           trace(kLowerLeft, a),
                                                    marker(b),           trace(a, b),
                                                    marker(c),           trace(b, c),
                                                    marker(d),           trace(c, d),
                                                    marker(kUpperRight), trace(d, kUpperRight)};

    // X 100 followed by -100: a floor value after a higher X ends the run. Only (100, 200) is
    // drawn, at x 2000 and y 12000 - 3000.
    const QPoint p(2000, 12000 - 3000);
    QTest::newRow("floor after higher")
        << QList<qint16>{100, -100, 500} << QList<qint16>{200, 300, 400}
        << QList<Primitive>{marker(p), trace(kLowerLeft, p), marker(kUpperRight),
                            trace(p, kUpperRight)};

    // X -200 maps to x = -1000, left of the plot, yet the point is still drawn, and the run ends
    // with it.
    const QPoint below(-1000, 12000 - 6000);
    QTest::newRow("below floor still drawn")
        << QList<qint16>{-200, 100, 200} << QList<qint16>{500, 600, 700}
        << QList<Primitive>{marker(below), trace(kLowerLeft, below), marker(kUpperRight),
                            trace(below, kUpperRight)};

    // X 500 and Y 600 give 6000 and 7000. The next X is 0, not above 500, so only one point is
    // plotted.
    const QPoint single(6000, 12000 - 7000);
    QTest::newRow("single point") << QList<qint16>{500} << QList<qint16>{600}
                                  << QList<Primitive>{marker(single), trace(kLowerLeft, single),
                                                      marker(kUpperRight),
                                                      trace(single, kUpperRight)};

    // Only X and Y both zero take the identity line.
    const QPoint zeroX(1000, 12000 - 5000);
    QTest::newRow("single zero X only")
        << QList<qint16>{} << QList<qint16>{400}
        << QList<Primitive>{marker(zeroX), trace(kLowerLeft, zeroX), marker(kUpperRight),
                            trace(zeroX, kUpperRight)};

    // Y may fall: 800 followed by 400 is drawn as given, because only X decides which points are
    // plotted.
    const QPoint f1(3000, 12000 - 9000), f2(5000, 12000 - 5000);
    QTest::newRow("falling Y drawn as is")
        << QList<qint16>{200, 400} << QList<qint16>{800, 400}
        << QList<Primitive>{marker(f1),    trace(kLowerLeft, f1), marker(f2),
                            trace(f1, f2), marker(kUpperRight),   trace(f2, kUpperRight)};
}

void tst_graphgeometry::points()
{
    QFETCH(QList<qint16>, x);
    QFETCH(QList<qint16>, y);
    QFETCH(QList<Primitive>, expected);
    // Compared as text, so a failure prints both lists in full.
    const QList<Primitive> got = pointSteps(table(x, y));
    QCOMPARE(describe(got), describe(expected));
}

void tst_graphgeometry::strictlyRisingDrawsAllPoints()
{
    QList<qint16> x;
    QList<qint16> y;
    QList<QPoint> p;
    // X rises by 40 each step, so all 25 points are plotted; Y falling has no effect on the count.
    for (int i = 1; i <= 25; ++i) {
        x << qint16(40 * i);
        y << qint16(1000 - 30 * i);
        p << QPoint(10 * (40 * i + 100), 12000 - 10 * (1000 - 30 * i + 100));
    }
    const QList<Primitive> steps = pointSteps(table(x, y));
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
    // 25 point markers plus the one at the upper-right corner.
    QCOMPARE(markers, 26);
}

void tst_graphgeometry::extremeValuesStayInSafeBox()
{
    // X1 = 500 with Y1 = 32767, and X2 = 32767 with Y2 = -32768. X rises, so both points are
    // plotted.
    const QList<Primitive> steps = GraphGeometry::primitives(table({500, 32767}, {32767, -32768}));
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
    // Where point 1 would lie unclipped: Y = 32767 maps to 328670, far above the plot's top.
    const QPoint trueEnd(6000, 12000 - 328670);
    const QPoint cut = points.at(1).to;
    // The cross product of the cut end and the true end, taken from the corner and divided by the
    // segment's length, is the cut end's distance from the true line. The limit of one unit allows
    // for integer rounding.
    const qint64 cross = qint64(cut.x() - kLowerLeft.x()) * (trueEnd.y() - kLowerLeft.y()) -
                         qint64(cut.y() - kLowerLeft.y()) * (trueEnd.x() - kLowerLeft.x());
    const double distance = std::abs(double(cross)) / QLineF(kLowerLeft, trueEnd).length();
    QVERIFY2(distance <= 1.0, qPrintable(QString::number(distance)));
    QCOMPARE(cut.y(), GraphGeometry::kSafeMin);
    // Point 2 lies beyond the lower right; its marker sits on the box corner, out of sight.
    QCOMPARE(points.at(2), marker(QPoint(GraphGeometry::kSafeMax, GraphGeometry::kSafeMax)));
    QCOMPARE(points.at(4), marker(kUpperRight));
    QCOMPARE(points.at(5).to, kUpperRight);
    // The last line into the corner starts where the off-box point 2 was clipped, on the box's
    // right or bottom edge.
    QVERIFY(points.at(5).from.x() == GraphGeometry::kSafeMax ||
            points.at(5).from.y() == GraphGeometry::kSafeMax);
}

void tst_graphgeometry::safeLineKeepsVisiblePart()
{
    // Both ends lie inside the box, so the line is returned unchanged.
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
    // The line is y = x + 1000. It enters the box where x = kSafeMin and leaves where y =
    // kSafeMax, so the other coordinate differs by 1000 at each end.
    QCOMPARE(through.from, QPoint(GraphGeometry::kSafeMin, GraphGeometry::kSafeMin + 1000));
    QCOMPARE(through.to, QPoint(GraphGeometry::kSafeMax - 1000, GraphGeometry::kSafeMax));
}

void tst_graphgeometry::safeLineMissingTheBoxCollapses()
{
    // Passes the box's upper-left corner outside it; clamping each end alone would cut
    // straight across the plot.
    const Primitive missed =
        GraphGeometry::safeLine(QPoint(-50000, 20000), QPoint(20000, -50000), 1);
    // The segment never crosses the box, so both ends become the same point, a zero-length line,
    // rather than a cut across the plot.
    QCOMPARE(missed.from, missed.to);
    QCOMPARE(missed.from, QPoint(GraphGeometry::kSafeMin, 20000));
}

QTEST_MAIN(tst_graphgeometry)
#include "tst_graphgeometry.moc"
