/*
 * Fits a linearizer table to measured samples so that the largest deviation of any sample from the
 * table's line is as small as the searches can make it. prepare checks the grid and the samples
 * and turns them into points in 0.1 % units sorted by input. fit starts from evenly spread inputs
 * with fitted outputs, then bisects the deviation with KnotSearch, keeping the best table found;
 * fitOutputs keeps the given inputs and bisects only over outputs with OutputSearch. Both
 * bisections run between a lower bound set by samples on one column and the deviation of the best
 * table so far, and finish turns that table into the Result.
 */
#include "LinearizerFit.h"

#include "KnotSearch.h"
#include "OutputSearch.h"
#include "SampleColumns.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

using Point = SampleColumns::Point;
using Error = LinearizerFit::Error;
using Result = LinearizerFit::Result;

// The searches stop once the least deviation is pinned down this closely (0.1 % units).
constexpr double kTolerance = 1e-6;
// Inputs this close to a grid column are taken as on it, so 4.2 % lands on 42.
constexpr double kOnColumn = 1e-7;

// Inputs and outputs of one table in grid units, one entry per knot, inputs rising.
struct Table {
    std::vector<int> inputs;
    std::vector<int> outputs;
};

// A Result carrying only the error and its message.
Result refuse(Error error, const QString &message)
{
    Result result;
    result.error = error;
    result.message = message;
    return result;
}

// 425 units give "42.5".
QString percent(int units) { return QString::number(units / 10.0, 'f', 1); }

// Checks the grid and the samples; on success fills points in 0.1 % units, sorted.
Result prepare(const QVector<LinearizerFit::Sample> &samples, const LinearizerFit::Grid &grid,
               std::vector<Point> &points)
{
    // Each knot needs its own column, so 5 points need high - low of at least 4; both ends must
    // fit the qint16 table values.
    if (grid.points < 2 || grid.points > LinearizerFit::kMaxPoints || grid.low >= grid.high ||
        grid.low < std::numeric_limits<qint16>::min() ||
        grid.high > std::numeric_limits<qint16>::max() || grid.high - grid.low < grid.points - 1)
        return refuse(Error::BadGrid,
                      QStringLiteral("The table layout is not usable: %1 points from %2 to %3.")
                          .arg(grid.points)
                          .arg(grid.low)
                          .arg(grid.high));
    if (samples.size() > LinearizerFit::kMaxSamples)
        return refuse(Error::TooManySamples,
                      QStringLiteral("There are %1 measurements; at most %2 can be fitted.")
                          .arg(samples.size())
                          .arg(LinearizerFit::kMaxSamples));
    if (samples.size() < LinearizerFit::kMinSamples)
        return refuse(Error::TooFewInputs,
                      QStringLiteral("At least two measurements with different inputs are "
                                     "needed."));
    points.clear();
    points.reserve(size_t(samples.size()));
    for (int i = 0; i < samples.size(); ++i) {
        const LinearizerFit::Sample &s = samples.at(i);
        // Input and output go through the same checks; the message names the one that failed.
        for (const auto &[value, name] : {std::pair<double, const char *>{s.input, "input"},
                                          std::pair<double, const char *>{s.output, "output"}}) {
            if (!std::isfinite(value))
                return refuse(Error::NotFinite,
                              QStringLiteral("Measurement %1: the %2 is not a finite number.")
                                  .arg(i + 1)
                                  .arg(QLatin1String(name)));
            const double units = value * 10.0;
            // Values up to kOnColumn beyond the ends are accepted and clamped below.
            if (units < grid.low - kOnColumn || units > grid.high + kOnColumn)
                return refuse(Error::OutOfRange,
                              QStringLiteral("Measurement %1: the %2 %3 % is outside %4 to %5 %.")
                                  .arg(i + 1)
                                  .arg(QLatin1String(name))
                                  .arg(value)
                                  .arg(percent(grid.low), percent(grid.high)));
        }
        // 4.2 times 10 is not exactly 42 in floating point; the snap puts it on column 42. Outputs
        // are not snapped.
        double u = s.input * 10.0;
        if (std::abs(u - std::round(u)) <= kOnColumn)
            u = std::round(u);
        u = std::clamp(u, double(grid.low), double(grid.high));
        const double v = std::clamp(s.output * 10.0, double(grid.low), double(grid.high));
        points.push_back({u, v});
    }
    // Sorting by input, then output, keeps samples on one column together with their outputs
    // rising, which lowerBound and the span checks rely on.
    std::sort(points.begin(), points.end(), [](const Point &a, const Point &b) {
        return a.u < b.u || (a.u == b.u && a.v < b.v);
    });
    if (points.front().u == points.back().u)
        return refuse(Error::TooFewInputs,
                      QStringLiteral("All measurements have the same input; at least two "
                                     "different inputs are needed."));
    return {};
}

// Largest |line - output| over the points, in 0.1 % units; the index of the first worst.
double deviationOf(const std::vector<Point> &points, const Table &table, size_t *worst = nullptr)
{
    double largest = 0.0;
    size_t segment = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const double u = points[i].u;
        // Points are sorted by input, so the segment only moves forward; it stops at the last
        // segment, so points beyond the ends are measured against the carried-on end segments.
        while (segment + 2 < table.inputs.size() && u > table.inputs[segment + 1])
            ++segment;
        const double x0 = table.inputs[segment];
        const double x1 = table.inputs[segment + 1];
        const double y0 = table.outputs[segment];
        const double y1 = table.outputs[segment + 1];
        const double line = y0 + (y1 - y0) * (u - x0) / (x1 - x0);
        const double deviation = std::abs(line - points[i].v);
        // The first point always sets the value; the strict comparison keeps the first of equal
        // worsts.
        if (i == 0 || deviation > largest) {
            largest = deviation;
            if (worst)
                *worst = i;
        }
    }
    return largest;
}

// Samples on one column with different outputs cannot both be met closer than half apart.
double lowerBound(const std::vector<Point> &points)
{
    // Outputs 40 and 46 on one column give a bound of 3: no line is closer than that to both.
    double bound = 0.0;
    for (size_t i = 0; i < points.size();) {
        size_t end = i;
        while (end < points.size() && points[end].u == points[i].u)
            ++end;
        bound = std::max(bound, (points[end - 1].v - points[i].v) / 2);
        i = end;
    }
    return bound;
}

// Least deviation over the outputs for fixed inputs: a flat table to start, then bisection.
Table fitOutputsOn(const SampleColumns &columns, const std::vector<Point> &points,
                   const std::vector<int> &inputs)
{
    // A flat table at the middle of the output range is a first table whose deviation starts the
    // upper bound.
    double lowest = points.front().v;
    double highest = points.front().v;
    for (const Point &p : points) {
        lowest = std::min(lowest, p.v);
        highest = std::max(highest, p.v);
    }
    const int flat = int(std::lround((lowest + highest) / 2));
    Table best{inputs, std::vector<int>(inputs.size(), flat)};
    double hi = deviationOf(points, best);
    double lo = lowerBound(points);
    OutputSearch search(columns, inputs);
    // A feasible middle is checked by measuring the table found, which can beat the middle itself;
    // an infeasible one raises the lower bound. The loop ends when the bounds are within
    // kTolerance.
    while (hi - lo > kTolerance) {
        const double mid = (lo + hi) / 2;
        if (search.feasible(mid)) {
            const Table found{inputs, search.outputs()};
            const double deviation = deviationOf(points, found);
            if (deviation < hi) {
                best = found;
                hi = deviation;
            }
        } else {
            lo = mid;
        }
    }
    return best;
}

Result finish(const QVector<LinearizerFit::Sample> &samples, const std::vector<Point> &points,
              const Table &table)
{
    Result result;
    // prepare kept the grid inside the qint16 range, so the conversions keep their values.
    for (size_t k = 0; k < table.inputs.size(); ++k) {
        result.inputs.append(qint16(table.inputs[k]));
        result.outputs.append(qint16(table.outputs[k]));
    }
    size_t worst = 0;
    // The deviation is reported in %.
    result.worstDeviation = deviationOf(points, table, &worst) / 10.0;
    result.worstInput = points[worst].u / 10.0;
    // Report the input as measured, not as placed on the grid.
    for (const LinearizerFit::Sample &s : samples) {
        // The first sample whose scaled input lies within kOnColumn of the worst point's input
        // supplies the measured value.
        if (std::abs(s.input * 10.0 - points[worst].u) <= kOnColumn) {
            result.worstInput = s.input;
            break;
        }
    }
    return result;
}

}  // namespace

LinearizerFit::Result LinearizerFit::fit(const QVector<Sample> &samples)
{
    // Uses the default Grid.
    return fit(samples, Grid());
}

LinearizerFit::Result LinearizerFit::fit(const QVector<Sample> &samples, const Grid &grid)
{
    std::vector<Point> points;
    Result checked = prepare(samples, grid, points);
    if (!checked.ok())
        return checked;
    // Knots need their own columns, so 5 points need inputs spanning at least 4 units, that is 0.4
    // %.
    if (points.back().u - points.front().u < grid.points - 1 - kOnColumn)
        return refuse(Error::RangeTooNarrow,
                      QStringLiteral("The inputs span %1 % to %2 %; %3 points need a span of at "
                                     "least %4 %.")
                          .arg(points.front().u / 10.0)
                          .arg(points.back().u / 10.0)
                          .arg(grid.points)
                          .arg(percent(grid.points - 1)));
    const SampleColumns columns(points, grid.low, grid.high);

    // Evenly spread inputs over the data give the first bound.
    const int first = columns.firstColumn();
    const int span = columns.lastColumn() - first;
    const int gaps = grid.points - 1;
    std::vector<int> even;
    for (int k = 0; k <= gaps; ++k)
        even.push_back(first + (2 * k * span + gaps) / (2 * gaps));
    Table best = fitOutputsOn(columns, points, even);
    double hi = deviationOf(points, best);
    double lo = lowerBound(points);

    // One search object serves every bisection step; each feasible call clears its tables.
    KnotSearch search(columns, grid.points);
    while (hi - lo > kTolerance) {
        const double mid = (lo + hi) / 2;
        if (search.feasible(mid)) {
            const Table found{search.inputs(), search.outputs()};
            const double deviation = deviationOf(points, found);
            if (deviation < hi) {
                best = found;
                hi = deviation;
            }
        } else {
            lo = mid;
        }
    }
    return finish(samples, points, best);
}

LinearizerFit::Result LinearizerFit::fitOutputs(const QVector<Sample> &samples,
                                                const QVector<qint16> &inputs)
{
    return fitOutputs(samples, inputs, Grid());
}

LinearizerFit::Result LinearizerFit::fitOutputs(const QVector<Sample> &samples,
                                                const QVector<qint16> &inputs, const Grid &grid)
{
    std::vector<Point> points;
    Result checked = prepare(samples, grid, points);
    if (!checked.ok())
        return checked;
    // One input is needed per table point.
    if (inputs.size() != grid.points)
        return refuse(Error::BadInputs, QStringLiteral("%1 inputs are given; the table has %2.")
                                            .arg(inputs.size())
                                            .arg(grid.points));
    // Inputs must lie on the grid and rise strictly.
    for (int k = 0; k < inputs.size(); ++k) {
        if (inputs[k] < grid.low || inputs[k] > grid.high)
            return refuse(Error::BadInputs, QStringLiteral("X%1 = %2 % is outside %3 to %4 %.")
                                                .arg(k + 1)
                                                .arg(percent(inputs[k]))
                                                .arg(percent(grid.low), percent(grid.high)));
        if (k > 0 && inputs[k] <= inputs[k - 1])
            return refuse(Error::BadInputs,
                          QStringLiteral("X%1 = %2 % does not rise above X%3 = %4 %.")
                              .arg(k + 1)
                              .arg(percent(inputs[k]))
                              .arg(k)
                              .arg(percent(inputs[k - 1])));
    }
    // The table must reach from the lowest to the highest measured input.
    if (inputs.front() > points.front().u || inputs.back() < points.back().u)
        return refuse(Error::InputsNotCovering,
                      QStringLiteral("The inputs %1 % to %2 % do not cover the measurements, "
                                     "%3 % to %4 %.")
                          .arg(percent(inputs.front()), percent(inputs.back()))
                          .arg(points.front().u / 10.0)
                          .arg(points.back().u / 10.0));
    const SampleColumns columns(points, grid.low, grid.high);
    // OutputSearch and the deviation take plain int inputs.
    const std::vector<int> xs(inputs.begin(), inputs.end());
    return finish(samples, points, fitOutputsOn(columns, points, xs));
}
