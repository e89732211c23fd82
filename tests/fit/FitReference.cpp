/*
 * Computes a table's worst deviation straight from its definition, and finds the least possible
 * deviation by brute force. Tables are in tenths of a percent and are divided by 10 before use;
 * samples are in percent. bestDeviation enumerates every strictly rising input table that covers
 * the samples and, for each one, every output table; bestOutputsDeviation runs only the output
 * step. One best value is shared across the whole search and prunes any branch that is already as
 * bad, yet the work still grows as the number of grid values raised to the number of points.
 */
#include "FitReference.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kFar = std::numeric_limits<double>::infinity();

// Worst deviation in % of the samples within [inputs[k], inputs[k + 1]] from that segment.
double segmentDeviation(const FitReference::Samples &samples, const QVector<qint16> &inputs,
                        const QVector<qint16> &outputs, int k)
{
    double worst = 0.0;
    for (const LinearizerFit::Sample &s : samples) {
        const double x = s.input;
        const double x0 = inputs[k] / 10.0;
        const double x1 = inputs[k + 1] / 10.0;
        // The 1e-12 slack keeps a sample that lands on a knot inside both neighbouring segments
        // despite rounding of x0 and x1.
        if (x < x0 - 1e-12 || x > x1 + 1e-12)
            continue;
        const double y0 = outputs[k] / 10.0;
        const double y1 = outputs[k + 1] / 10.0;
        const double line = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        worst = std::max(worst, std::abs(line - s.output));
    }
    return worst;
}

// Tries every output from knot k on, given the outputs before it; keeps the best found.
void tryOutputs(const FitReference::Samples &samples, const QVector<qint16> &inputs,
                QVector<qint16> &outputs, int k, double sofar, const LinearizerFit::Grid &grid,
                double &best)
{
    if (k == inputs.size()) {
        best = std::min(best, sofar);
        return;
    }
    for (int y = grid.low; y <= grid.high; ++y) {
        outputs[k] = qint16(y);
        // Choosing outputs[k] completes segment k - 1, so that segment's deviation joins the
        // running worst. At k == 0 no segment is complete yet.
        const double worst =
            k == 0 ? sofar : std::max(sofar, segmentDeviation(samples, inputs, outputs, k - 1));
        if (worst < best)  // a branch already as bad as the best cannot improve it
            tryOutputs(samples, inputs, outputs, k + 1, worst, grid, best);
    }
}

void tryInputs(const FitReference::Samples &samples, QVector<qint16> &inputs, int k, double lowest,
               double highest, const LinearizerFit::Grid &grid, double &best)
{
    const int n = grid.points;
    if (k == n) {
        // A table whose first input lies above the lowest sample, or whose last input lies below
        // the highest, is dropped, because segmentDeviation would never measure the samples
        // outside it.
        if (inputs.front() / 10.0 > lowest || inputs.back() / 10.0 < highest)
            return;
        QVector<qint16> outputs(n, 0);
        tryOutputs(samples, inputs, outputs, 0, 0.0, grid, best);
        return;
    }
    const int from = k == 0 ? grid.low : inputs[k - 1] + 1;
    // The upper bound leaves one value for each knot still to place. With 3 points on 0..12, knot
    // 0 runs to 10, knot 1 to 11 and knot 2 to 12.
    for (int x = from; x <= grid.high - (n - 1 - k); ++x) {
        inputs[k] = qint16(x);
        tryInputs(samples, inputs, k + 1, lowest, highest, grid, best);
    }
}

}  // namespace

double FitReference::deviation(const Samples &samples, const QVector<qint16> &inputs,
                               const QVector<qint16> &outputs)
{
    double worst = 0.0;
    for (const LinearizerFit::Sample &s : samples) {
        const double x = s.input;
        int k = 0;
        // Moves to the segment whose upper knot is at or above x. With knots at 0, 50 and 100 %, x
        // = 75 passes 50 and stops in [50, 100].
        while (k + 1 < inputs.size() && x > inputs[k + 1] / 10.0)
            ++k;
        if (k + 1 >= inputs.size() || x < inputs[0] / 10.0 - 1e-12)
            return kFar;
        const double x0 = inputs[k] / 10.0;
        const double x1 = inputs[k + 1] / 10.0;
        const double y0 = outputs[k] / 10.0;
        const double y1 = outputs[k + 1] / 10.0;
        worst = std::max(worst, std::abs(y0 + (y1 - y0) * (x - x0) / (x1 - x0) - s.output));
    }
    return worst;
}

double FitReference::bestDeviation(const Samples &samples, const LinearizerFit::Grid &grid)
{
    double lowest = samples.front().input;
    double highest = samples.front().input;
    for (const LinearizerFit::Sample &s : samples) {
        lowest = std::min(lowest, s.input);
        highest = std::max(highest, s.input);
    }
    QVector<qint16> inputs(grid.points, 0);
    double best = kFar;
    tryInputs(samples, inputs, 0, lowest + 1e-12, highest - 1e-12, grid, best);
    return best;
}

double FitReference::bestOutputsDeviation(const Samples &samples, const QVector<qint16> &inputs,
                                          const LinearizerFit::Grid &grid)
{
    QVector<qint16> outputs(inputs.size(), 0);
    double best = kFar;
    tryOutputs(samples, inputs, outputs, 0, 0.0, grid, best);
    return best;
}
