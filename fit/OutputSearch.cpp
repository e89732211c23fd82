/*
 * Decides, for fixed inputs and a deviation, whether whole outputs exist that keep every sample
 * within it, by working forward knot by knot. feasible() marks the outputs allowed at the first
 * knot. For each knot it then sweeps a segment from every reachable output to the next input and
 * marks every output that segment can end on. rebuild() walks back from the last knot to choose
 * one output per knot. Each call overwrites m_reach.
 */
#include "OutputSearch.h"

#include "SampleColumns.h"
#include "SegmentSweep.h"

#include <algorithm>
#include <cmath>

namespace {

// Added to the deviation so rounding in the arithmetic never refuses outputs that fit.
constexpr double kSlack = 1e-9;

}  // namespace

OutputSearch::OutputSearch(const SampleColumns &columns, const std::vector<int> &inputs)
    : m_columns(columns),
      m_inputs(inputs),
      m_ySpan(columns.high() - columns.low() + 1)
{
    // One flag per output value from low() to high(), at each knot.
    m_reach.assign(inputs.size(), std::vector<char>(size_t(m_ySpan), 0));
}

bool OutputSearch::reaches(int knot, int fromY, int toY) const
{
    SegmentSweep sweep(m_columns, m_inputs[size_t(knot)], fromY, m_deviation);
    while (sweep.x() < m_inputs[size_t(knot) + 1]) {
        if (!sweep.step())
            return false;
    }
    // An empty end range comes back with lowY above highY, so no toY passes.
    return sweep.lowY() <= toY && toY <= sweep.highY();
}

bool OutputSearch::feasible(double deviation)
{
    m_deviation = deviation + kSlack;
    const int low = m_columns.low();
    std::vector<char> &first = m_reach.front();
    std::fill(first.begin(), first.end(), 0);
    const int x0 = m_inputs.front();
    int lowY = low;
    int highY = m_columns.high();
    if (m_columns.hasOn(x0)) {
        // Samples exactly on the first input must be within the deviation of its output. With
        // samples at 40.3 and 41.0 and a deviation of 2, outputs 39 to 42 remain.
        lowY = std::max(lowY, int(std::ceil(m_columns.onMax(x0) - m_deviation)));
        highY = std::min(highY, int(std::floor(m_columns.onMin(x0) + m_deviation)));
    }
    if (lowY > highY)
        return false;
    std::fill(first.begin() + (lowY - low), first.begin() + (highY - low + 1), 1);

    std::vector<int> change(size_t(m_ySpan) + 1);
    for (size_t knot = 0; knot + 1 < m_inputs.size(); ++knot) {
        std::fill(change.begin(), change.end(), 0);
        for (int y = low; y <= m_columns.high(); ++y) {
            if (!m_reach[knot][size_t(y - low)])
                continue;
            SegmentSweep sweep(m_columns, m_inputs[knot], y, m_deviation);
            bool alive = true;
            while (alive && sweep.x() < m_inputs[knot + 1])
                alive = sweep.step();
            if (!alive || sweep.lowY() > sweep.highY())
                continue;
            // Each surviving segment adds its range of end outputs to a difference array. Ranges
            // 3..5 and 4..7 with low 0 give running sums above zero on 3..7; the extra slot takes
            // highY + 1.
            ++change[size_t(sweep.lowY() - low)];
            --change[size_t(sweep.highY() - low + 1)];
        }
        int running = 0;
        bool any = false;
        for (int k = 0; k < m_ySpan; ++k) {
            running += change[size_t(k)];
            m_reach[knot + 1][size_t(k)] = running > 0;
            any = any || running > 0;
        }
        // If no output can be reached at the next knot, no set of outputs fits.
        if (!any)
            return false;
    }
    return rebuild();
}

template <typename Test>
int OutputSearch::pick(int knot, Test &&allowed) const
{
    const int low = m_columns.low();
    const double target = m_columns.nearestOutput(m_inputs[size_t(knot)]);
    int best = low - 1;
    double bestDistance = 0.0;
    for (int y = low; y <= m_columns.high(); ++y) {
        if (!m_reach[size_t(knot)][size_t(y - low)] || !allowed(y))
            continue;
        const double distance = std::abs(y - target);
        // Only a strictly smaller distance wins and y rises, so a tie keeps the lower output: with
        // the data at 12.5, 12 is chosen over 13.
        if (best < low || distance < bestDistance) {
            best = y;
            bestDistance = distance;
        }
    }
    return best;
}

bool OutputSearch::rebuild()
{
    const int knots = int(m_inputs.size());
    std::vector<int> ys(size_t(knots), 0);
    ys.back() = pick(knots - 1, [](int) { return true; });
    for (int knot = knots - 2; knot >= 0; --knot) {
        const int to = ys[size_t(knot) + 1];
        // Going backwards, each knot's output must reach the one already chosen after it, so the
        // whole chain stays within the deviation.
        ys[size_t(knot)] = pick(knot, [&](int y) { return reaches(knot, y, to); });
        // pick returns low() - 1 when no output passes.
        if (ys[size_t(knot)] < m_columns.low())
            return false;
    }
    m_outputs = ys;
    return true;
}
