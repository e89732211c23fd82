/*
 * Tests LinearizerFit::fit, which chooses both the inputs and the outputs of a table, and
 * fitOutputs, which keeps given inputs and chooses only the outputs. Samples come from seeded
 * generators, so every row is repeatable. On small grids the result is held against FitReference's
 * brute-force least deviation. On the default grid, which is too large to search, the tests
 * instead check the reported deviation and worst input, that free inputs do no worse than kept
 * ones, that sample order does not matter, and that bad samples or inputs are refused with the
 * right Error.
 */
#include "FitReference.h"
#include "fit/LinearizerFit.h"

#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <limits>

Q_DECLARE_METATYPE(LinearizerFit::Error)

namespace {

using Samples = FitReference::Samples;
using Grid = LinearizerFit::Grid;

// Rounding between the fit's grid units and the reference's percent stays far below this.
constexpr double kSame = 1e-9;
// The fit promises the least deviation to within 1e-7 %.
constexpr double kLeast = 1e-7;

enum class Shape { Scatter, Curve, OnGrid };

// count samples with inputs over [from, to] and outputs within the grid: scattered anywhere,
// a bent curve with noise, or a curve sampled on whole 0.1 % inputs with repeats.
Samples makeSamples(quint32 seed, int count, int low, int high, Shape shape)
{
    QRandomGenerator random(seed);
    const double from = low / 10.0;
    const double to = high / 10.0;
    auto outputAt = [&](double x) {
        // t runs from 0 at the low end to 1 at the high end. The curve rises from 10 % to 90 % of
        // the range, and the noise adds up to 1.5 % of the range either way before the clamp.
        const double t = (x - from) / (to - from);
        if (shape == Shape::Scatter)
            return from + (to - from) * random.generateDouble();
        const double noise = (to - from) * 0.03 * (random.generateDouble() - 0.5);
        return std::clamp(from + (to - from) * (0.1 + 0.8 * t * t) + noise, from, to);
    };
    Samples samples;
    for (int i = 0; i < count; ++i) {
        double x = from + (to - from) * random.generateDouble();
        if (shape == Shape::OnGrid)
            x = random.bounded(low, high + 1) / 10.0;
        samples.append({x, outputAt(x)});
    }
    // The two ends, so the inputs always span the grid's range.
    samples.append({from, outputAt(from)});
    samples.append({to, outputAt(to)});
    // The result holds count + 2 samples, so the row with count 2 fits four samples.
    return samples;
}

Samples shuffled(Samples samples, quint32 seed)
{
    QRandomGenerator random(seed);
    // Fisher–Yates from the back with a seeded generator, so the same seed gives the same order.
    for (int i = samples.size() - 1; i > 0; --i)
        std::swap(samples[i], samples[random.bounded(i + 1)]);
    return samples;
}

// Strictly rising, covering the samples, every value within the grid.
void verifyTable(const LinearizerFit::Result &result, const Samples &samples, const Grid &grid)
{
    // A failing check here returns from this helper only; the test is still marked failed.
    QVERIFY2(result.ok(), qPrintable(result.message));
    QVERIFY(result.message.isEmpty());
    QCOMPARE(result.inputs.size(), grid.points);
    QCOMPARE(result.outputs.size(), grid.points);
    for (int k = 0; k < grid.points; ++k) {
        QVERIFY(result.inputs[k] >= grid.low && result.inputs[k] <= grid.high);
        QVERIFY(result.outputs[k] >= grid.low && result.outputs[k] <= grid.high);
        if (k > 0)
            QVERIFY(result.inputs[k] > result.inputs[k - 1]);
    }
    for (const LinearizerFit::Sample &s : samples) {
        // Table inputs are in tenths and samples in percent; kSame forgives rounding when an end
        // knot sits on the extreme sample.
        QVERIFY(result.inputs.front() / 10.0 <= s.input + kSame);
        QVERIFY(result.inputs.back() / 10.0 >= s.input - kSame);
    }
}

// Evenly spread inputs over the samples for the kept-inputs cases, or random rising ones.
QVector<qint16> someInputs(quint32 seed, const Samples &samples, const Grid &grid)
{
    double lowest = samples.front().input;
    double highest = samples.front().input;
    for (const LinearizerFit::Sample &s : samples) {
        lowest = std::min(lowest, s.input);
        highest = std::max(highest, s.input);
    }
    // The 1e-9 stops a product that should be whole from rounding to the wrong tenth; for example,
    // 11.9999999999 floors to 12, not 11.
    const int first = int(std::floor(lowest * 10.0 + 1e-9));
    const int last = int(std::ceil(highest * 10.0 - 1e-9));
    QRandomGenerator random(seed);
    QVector<qint16> inputs;
    for (;;) {
        QVector<int> inner;
        for (int k = 0; k < grid.points - 2; ++k)
            inner.append(random.bounded(first + 1, last));
        std::sort(inner.begin(), inner.end());
        // Duplicate inner values would break the strict rise, so the whole draw is repeated.
        if (std::adjacent_find(inner.begin(), inner.end()) != inner.end())
            continue;
        inputs = {qint16(first)};
        for (int x : inner)
            inputs.append(qint16(x));
        inputs.append(qint16(last));
        return inputs;
    }
}

}  // namespace

class tst_linearizerfit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void leastDeviation_data();
    void leastDeviation();
    void keptInputsLeastDeviation_data();
    void keptInputsLeastDeviation();
    void reportedDeviation_data();
    void reportedDeviation();
    void freeInputsNeverWorse_data();
    void freeInputsNeverWorse();
    void tableProperties_data();
    void tableProperties();
    void refusesBadData_data();
    void refusesBadData();
    void refusesBadInputs_data();
    void refusesBadInputs();
    void straightLineFitsExactly();
};

void tst_linearizerfit::leastDeviation_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("shape");
    // Grids of 3 or 4 points over at most 17 grid values keep FitReference's brute force short.
    const struct {
        int points, low, high, count;
        Shape shape;
    } cases[] = {
        {3, 0, 12, 4, Shape::Scatter}, {3, 0, 12, 8, Shape::Curve},   {3, -5, 10, 6, Shape::OnGrid},
        {3, 0, 16, 30, Shape::Curve},  {4, 0, 10, 5, Shape::Scatter}, {4, 0, 10, 12, Shape::Curve},
        {4, -3, 8, 10, Shape::OnGrid}, {4, 0, 9, 40, Shape::Curve},   {3, 2, 14, 2, Shape::Scatter},
        {4, 0, 10, 7, Shape::Scatter},
    };
    // Each case runs three times with consecutive seeds, 1 to 30 in all.
    quint32 seed = 1;
    for (const auto &c : cases) {
        for (int repeat = 0; repeat < 3; ++repeat, ++seed) {
            QTest::addRow("%d points %d..%d, %d samples, shape %d, seed %u", c.points, c.low,
                          c.high, c.count, int(c.shape), seed)
                << seed << c.points << c.low << c.high << c.count << int(c.shape);
        }
    }
}

void tst_linearizerfit::leastDeviation()
{
    QFETCH(quint32, seed);
    QFETCH(int, points);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, count);
    QFETCH(int, shape);
    const Grid grid{points, low, high};
    const Samples samples = makeSamples(seed, count, low, high, Shape(shape));

    const LinearizerFit::Result result = LinearizerFit::fit(samples, grid);
    verifyTable(result, samples, grid);
    const double best = FitReference::bestDeviation(samples, grid);
    const double got = FitReference::deviation(samples, result.inputs, result.outputs);
    // The deviation recomputed from the fit's table may exceed the brute-force least by at most
    // kLeast.
    QVERIFY2(
        got <= best + kLeast,
        qPrintable(
            QStringLiteral("fit %1 %, least %2 %").arg(got, 0, 'g', 12).arg(best, 0, 'g', 12)));
    // The deviation the fit reports must match the one recomputed from its table.
    QVERIFY(std::abs(result.worstDeviation - got) < kSame);
}

void tst_linearizerfit::keptInputsLeastDeviation_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("shape");
    quint32 seed = 100;
    for (int points : {3, 5}) {
        for (Shape shape : {Shape::Scatter, Shape::Curve, Shape::OnGrid}) {
            for (int count : {3, 9, 25}) {
                QTest::addRow("%d points, %d samples, shape %d, seed %u", points, count, int(shape),
                              seed)
                    << seed << points << count << int(shape);
                ++seed;
            }
        }
    }
}

void tst_linearizerfit::keptInputsLeastDeviation()
{
    QFETCH(quint32, seed);
    QFETCH(int, points);
    QFETCH(int, count);
    QFETCH(int, shape);
    // On a 0..12 grid each output has 13 choices, so bestOutputsDeviation tries at most 13 to the
    // power of points output tables.
    const Grid grid{points, 0, 12};
    const Samples samples = makeSamples(seed, count, 0, 12, Shape(shape));
    const QVector<qint16> inputs = someInputs(seed, samples, grid);

    const LinearizerFit::Result result = LinearizerFit::fitOutputs(samples, inputs, grid);
    verifyTable(result, samples, grid);
    // fitOutputs must hand back the given inputs unchanged.
    QCOMPARE(result.inputs, inputs);
    const double best = FitReference::bestOutputsDeviation(samples, inputs, grid);
    const double got = FitReference::deviation(samples, result.inputs, result.outputs);
    QVERIFY2(
        got <= best + kLeast,
        qPrintable(
            QStringLiteral("fit %1 %, least %2 %").arg(got, 0, 'g', 12).arg(best, 0, 'g', 12)));
    QVERIFY(std::abs(result.worstDeviation - got) < kSame);
}

void tst_linearizerfit::reportedDeviation_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("shape");
    quint32 seed = 200;
    for (int count : {2, 30, 500, 5000}) {
        for (Shape shape : {Shape::Scatter, Shape::Curve, Shape::OnGrid}) {
            QTest::addRow("%d samples, shape %d, seed %u", count, int(shape), seed)
                << seed << count << int(shape);
            ++seed;
        }
    }
}

void tst_linearizerfit::reportedDeviation()
{
    QFETCH(quint32, seed);
    QFETCH(int, count);
    QFETCH(int, shape);
    // The default Grid is too large for the brute force, so only the reported values are checked.
    const Grid grid;
    const Samples samples = makeSamples(seed, count, 0, 1000, Shape(shape));
    const LinearizerFit::Result result = LinearizerFit::fit(samples);
    verifyTable(result, samples, grid);
    const double recomputed = FitReference::deviation(samples, result.inputs, result.outputs);
    QVERIFY2(std::abs(result.worstDeviation - recomputed) < kSame,
             qPrintable(QStringLiteral("reported %1 %, recomputed %2 %")
                            .arg(result.worstDeviation, 0, 'g', 12)
                            .arg(recomputed, 0, 'g', 12)));
    // The input reported is one where that deviation is reached.
    bool found = false;
    // worstInput is compared with == because it must be one of the sample inputs, not a value
    // computed near one. When inputs repeat, any sample at that input which reaches the deviation
    // will do.
    for (const LinearizerFit::Sample &s : samples) {
        if (s.input == result.worstInput &&
            std::abs(FitReference::deviation({s}, result.inputs, result.outputs) - recomputed) <
                kSame)
            found = true;
    }
    QVERIFY(found);
}

void tst_linearizerfit::freeInputsNeverWorse_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("shape");
    // seed % 3 cycles through Scatter, Curve and OnGrid, with two seeds for each.
    for (quint32 seed = 300; seed < 306; ++seed)
        QTest::addRow("seed %u", seed) << seed << int(seed % 3);
}

void tst_linearizerfit::freeInputsNeverWorse()
{
    // The free fit may pick any inputs, so it can be no worse than the best outputs for any
    // given inputs, here random ones and evenly spread ones.
    QFETCH(quint32, seed);
    QFETCH(int, shape);
    const Grid grid;
    const Samples samples = makeSamples(seed, 300, 0, 1000, Shape(shape));
    const LinearizerFit::Result free = LinearizerFit::fit(samples);
    QVERIFY(free.ok());
    QVector<qint16> even;
    for (int k = 0; k < grid.points; ++k)
        even.append(qint16(std::lround(1000.0 * k / (grid.points - 1))));
    for (const QVector<qint16> &inputs : {someInputs(seed, samples, grid), even}) {
        const LinearizerFit::Result kept = LinearizerFit::fitOutputs(samples, inputs);
        QVERIFY2(kept.ok(), qPrintable(kept.message));
        QCOMPARE(kept.inputs, inputs);
        QVERIFY(free.worstDeviation <= kept.worstDeviation + kLeast);
    }
}

void tst_linearizerfit::tableProperties_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("shape");
    QTest::newRow("whole range") << 400u << 400 << -100 << 1100 << int(Shape::Curve);
    // 300..324 spans 2.4 %, just past the 2.39 % span that refusesBadData expects to be refused.
    QTest::newRow("narrowest") << 401u << 50 << 300 << 324 << int(Shape::Scatter);
    QTest::newRow("low end") << 402u << 200 << -100 << 60 << int(Shape::OnGrid);
    QTest::newRow("high end") << 403u << 200 << 900 << 1100 << int(Shape::Curve);
    QTest::newRow("few") << 404u << 3 << 100 << 700 << int(Shape::Scatter);
    // 20000 samples plus the two ends must stay within kMaxSamples, or verifyTable fails on the
    // refusal.
    QTest::newRow("many") << 405u << 20000 << 0 << 1000 << int(Shape::Curve);
}

void tst_linearizerfit::tableProperties()
{
    QFETCH(quint32, seed);
    QFETCH(int, count);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, shape);
    const Grid grid;
    const Samples samples = makeSamples(seed, count, low, high, Shape(shape));
    const LinearizerFit::Result first = LinearizerFit::fit(samples);
    verifyTable(first, samples, grid);

    // A second fit of the same samples must give the identical table and report, and so must the
    // shuffled samples, so the result cannot depend on sample order.
    const LinearizerFit::Result again = LinearizerFit::fit(samples);
    QCOMPARE(again.inputs, first.inputs);
    QCOMPARE(again.outputs, first.outputs);
    QCOMPARE(again.worstDeviation, first.worstDeviation);
    QCOMPARE(again.worstInput, first.worstInput);

    const LinearizerFit::Result reordered = LinearizerFit::fit(shuffled(samples, seed));
    QCOMPARE(reordered.inputs, first.inputs);
    QCOMPARE(reordered.outputs, first.outputs);
    QCOMPARE(reordered.worstDeviation, first.worstDeviation);
    QCOMPARE(reordered.worstInput, first.worstInput);
}

void tst_linearizerfit::refusesBadData_data()
{
    QTest::addColumn<Samples>("samples");
    QTest::addColumn<LinearizerFit::Error>("error");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    using E = LinearizerFit::Error;
    // Fewer than two distinct inputs give TooFewInputs, and one input given twice counts as one.
    QTest::newRow("none") << Samples{} << E::TooFewInputs;
    QTest::newRow("one") << Samples{{50.0, 50.0}} << E::TooFewInputs;
    QTest::newRow("one input twice") << Samples{{50.0, 40.0}, {50.0, 60.0}} << E::TooFewInputs;
    QTest::newRow("input nan") << Samples{{0.0, 0.0}, {nan, 5.0}, {100, 100}} << E::NotFinite;
    QTest::newRow("output inf") << Samples{{0.0, 0.0}, {5.0, -inf}, {100, 100}} << E::NotFinite;
    // The whole-range row in tableProperties accepts -10 to 110 %, so each value here lies just
    // past one of those ends.
    QTest::newRow("input below") << Samples{{-10.1, 0.0}, {100, 100}} << E::OutOfRange;
    QTest::newRow("input above") << Samples{{0.0, 0.0}, {110.05, 100}} << E::OutOfRange;
    QTest::newRow("output below") << Samples{{0.0, -10.2}, {100, 100}} << E::OutOfRange;
    QTest::newRow("output above") << Samples{{0.0, 0.0}, {100, 111}} << E::OutOfRange;
    QTest::newRow("span 2.3 %") << Samples{{50.0, 0.0}, {52.3, 100}} << E::RangeTooNarrow;
    QTest::newRow("span 2.39 %") << Samples{{50.0, 0.0}, {52.39, 100}} << E::RangeTooNarrow;
    Samples tooMany(LinearizerFit::kMaxSamples + 1);
    for (int i = 0; i < tooMany.size(); ++i)
        tooMany[i] = {100.0 * i / tooMany.size(), 1.0};
    QTest::newRow("too many") << tooMany << E::TooManySamples;
}

void tst_linearizerfit::refusesBadData()
{
    QFETCH(Samples, samples);
    QFETCH(LinearizerFit::Error, error);
    const LinearizerFit::Result result = LinearizerFit::fit(samples);
    // Refused results carry the Error, a message and empty tables, whichever check caught them.
    QCOMPARE(result.error, error);
    QVERIFY(!result.ok());
    QVERIFY(!result.message.isEmpty());
    QVERIFY(result.inputs.isEmpty());
    QVERIFY(result.outputs.isEmpty());

    // The same data with inputs given is refused alike, unless only the span is at fault.
    QVector<qint16> inputs;
    // 25 inputs from -10 to 110 % in steps of 5 %, covering any sample that passes the range
    // check.
    for (int k = 0; k < 25; ++k)
        inputs.append(qint16(-100 + 50 * k));
    const LinearizerFit::Result kept = LinearizerFit::fitOutputs(samples, inputs);
    // Given inputs leave no span to choose, so a narrow span alone is not refused.
    if (error == LinearizerFit::Error::RangeTooNarrow) {
        QVERIFY(kept.ok());
        return;
    }
    QCOMPARE(kept.error, error);
    QVERIFY(!kept.message.isEmpty());
    QVERIFY(kept.inputs.isEmpty());
    QVERIFY(kept.outputs.isEmpty());
}

void tst_linearizerfit::refusesBadInputs_data()
{
    QTest::addColumn<QVector<qint16>>("inputs");
    QTest::addColumn<LinearizerFit::Error>("error");
    QVector<qint16> even;
    for (int k = 0; k < 25; ++k)
        even.append(qint16(-100 + 50 * k));
    using E = LinearizerFit::Error;
    QTest::newRow("even is fine") << even << E::None;
    QTest::newRow("none") << QVector<qint16>{} << E::BadInputs;
    // mid(1) drops the first input, leaving 24.
    QTest::newRow("24") << even.mid(1) << E::BadInputs;
    QVector<qint16> flat = even;
    // Inputs 4 and 5 both become 100, a repeat.
    flat[5] = flat[4];
    QTest::newRow("repeated") << flat << E::BadInputs;
    QVector<qint16> falling = even;
    // Swapping 250 and 300 makes one step fall.
    std::swap(falling[7], falling[8]);
    QTest::newRow("falling") << falling << E::BadInputs;
    QVector<qint16> below = even;
    // -101 and 1101 are each one tenth past the grid ends.
    below[0] = -101;
    QTest::newRow("below grid") << below << E::BadInputs;
    QVector<qint16> above = even;
    above[24] = 1101;
    QTest::newRow("above grid") << above << E::BadInputs;
    // The data run from 1.0 to 99.0 %.
    QVector<qint16> late;
    QVector<qint16> early;
    for (int k = 0; k < 25; ++k) {
        // late starts at 1.1 %, after the first sample at 1.0 %. early ends at -100 + 45 × 24 =
        // 980, that is 98.0 %, short of the last sample at 99.0 %.
        late.append(qint16(11 + 45 * k));
        early.append(qint16(-100 + 45 * k));
    }
    QTest::newRow("starts late") << late << E::InputsNotCovering;
    QTest::newRow("ends early") << early << E::InputsNotCovering;
}

void tst_linearizerfit::refusesBadInputs()
{
    QFETCH(QVector<qint16>, inputs);
    QFETCH(LinearizerFit::Error, error);
    const Samples samples = {{1.0, 2.0}, {50.0, 70.0}, {99.0, 98.0}};
    const LinearizerFit::Result result = LinearizerFit::fitOutputs(samples, inputs);
    QCOMPARE(result.error, error);
    // A result has a message exactly when it is refused, and tables exactly when it is accepted.
    QCOMPARE(result.message.isEmpty(), error == LinearizerFit::Error::None);
    QCOMPARE(result.inputs.isEmpty(), error != LinearizerFit::Error::None);
    QCOMPARE(result.outputs.isEmpty(), error != LinearizerFit::Error::None);
}

void tst_linearizerfit::straightLineFitsExactly()
{
    // A line through whole 0.1 % points is met exactly, wherever the samples lie on it.
    Samples samples;
    for (int i = 0; i <= 1000; ++i) {
        const double x = 0.1 * i;
        // At 0 % the line gives 5.0 % and at 100 % it gives 55.0 %, whole tenths 50 and 550, so a
        // table can place its ends on the line without rounding.
        samples.append({x, 5.0 + 0.5 * x});
    }
    const LinearizerFit::Result result = LinearizerFit::fit(samples);
    verifyTable(result, samples, Grid());
    // Both the reported and the recomputed deviation must be practically zero.
    QVERIFY(result.worstDeviation < kLeast);
    QVERIFY(FitReference::deviation(samples, result.inputs, result.outputs) < kLeast);
}

QTEST_GUILESS_MAIN(tst_linearizerfit)
#include "tst_linearizerfit.moc"
