/*
 * Carries out the knot search: feasible walks the grid columns left to right, and from each grid
 * point that some knot number can occupy it lets a SegmentSweep extend a segment within the
 * deviation, marking the next knot number on the grid points it reaches further right. When a
 * segment runs past the data the end is recorded and rebuild walks back through findPredecessor to
 * recover every knot. Masks hold a bit per knot number; m_reached is kept per grid point, m_free
 * per column for outputs reachable over columns without samples, and startAt covers knots placed
 * before the first data column. Only a successful rebuild replaces the inputs and outputs.
 */
#include "KnotSearch.h"

#include "SampleColumns.h"
#include "SegmentSweep.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Added to the deviation so rounding in the arithmetic never refuses a table that fits; the
// rebuild allows twice as much so it always finds what the forward pass found.
constexpr double kSlack = 1e-9;

// Bits first to last set, none when first > last: (2, 4) gives 0b11111 minus 0b11, that is
// 0b11100. The last >= 31 branch avoids shifting by 32.
std::uint32_t bitsFromTo(int first, int last)
{
    if (first > last)
        return 0;
    const std::uint32_t upTo = last >= 31 ? 0xffffffffu : ((1u << (last + 1)) - 1u);
    return upTo & ~((1u << first) - 1u);
}

}  // namespace

// The grid is square over the same range for input and output; more than kFullSearchSpan values
// switches to the limited search, and m_reference holds the data's interpolated output for each
// column.
KnotSearch::KnotSearch(const SampleColumns &columns, int points)
    : m_columns(columns),
      m_points(points),
      m_ySpan(columns.high() - columns.low() + 1),
      m_all(bitsFromTo(0, points - 1))
{
    m_reached.assign(size_t(m_ySpan) * size_t(m_ySpan), 0);
    m_free.assign(size_t(m_ySpan), 0);
    m_limited = m_ySpan > kFullSearchSpan;
    for (int x = columns.low(); x <= columns.high(); ++x)
        m_reference.push_back(columns.interpolatedOutput(x));
}

size_t KnotSearch::index(int x, int y) const
{
    // One row of m_ySpan outputs per column, so the outputs of a column lie next to each other in
    // m_reached.
    return size_t(x - m_columns.low()) * size_t(m_ySpan) + size_t(y - m_columns.low());
}

KnotSearch::Mask KnotSearch::usefulAt(int x, bool last) const
{
    // Knot n needs points - 1 - n columns to its right for the rest. With 5 points, high 100 and x
    // 98, first is 2: bits 2 to 3, or 2 to 4 when the final knot may land here.
    const int first = std::max(0, m_points - 1 - (m_columns.high() - x));
    return bitsFromTo(first, last ? m_points - 1 : m_points - 2);
}

KnotSearch::Mask KnotSearch::startAt(int x) const
{
    // Only at or before the first data column; knot n needs n free columns before it, so x = low +
    // 2 allows knots 0 to 2.
    if (x > m_columns.firstColumn())
        return 0;
    return bitsFromTo(0, std::min(m_points - 1, x - m_columns.low()));
}

KnotSearch::Mask KnotSearch::maskAt(int x, int y) const
{
    // A knot number may land here if a constrained segment reached the point, an empty stretch
    // reached the column, or nothing but empty grid lies before it.
    return m_reached[index(x, y)] | m_free[size_t(x - m_columns.low())] | startAt(x);
}

bool KnotSearch::window(int x, double deviation, int &lowY, int &highY) const
{
    // A knot on a column with samples must be within the deviation of each of them: samples from
    // 40 to 43 with deviation 2 leave outputs 41 to 42.
    lowY = m_columns.low();
    highY = m_columns.high();
    if (m_columns.hasOn(x)) {
        lowY = std::max(lowY, int(std::ceil(m_columns.onMax(x) - deviation)));
        highY = std::min(highY, int(std::floor(m_columns.onMin(x) + deviation)));
    }
    return lowY <= highY;
}

bool KnotSearch::feasible(double deviation)
{
    // Both mask tables are cleared, so each call starts afresh and only the last call's marks
    // count.
    m_deviation = deviation + kSlack;
    std::fill(m_reached.begin(), m_reached.end(), 0);
    std::fill(m_free.begin(), m_free.end(), 0);
    const int startEnd = m_columns.firstColumn();
    const int end = m_columns.lastColumn();
    // Knots are started only before the last data column; segments that run past it are handled in
    // sweepFrom.
    for (int x = m_columns.low(); x < end; ++x) {
        int lowY = 0;
        int highY = 0;
        if (!window(x, m_deviation, lowY, highY))
            continue;
        const Mask useful = usefulAt(x, false);
        // The columns from just after x up to firstBusy hold no samples; the sweep resumes at
        // firstBusy and the free marks below cover the columns between.
        const int firstBusy = m_columns.nextBusy(x);
        Mask any = 0;
        m_followed.clear();
        for (int y = lowY; y <= highY; ++y) {
            const Mask mask = maskAt(x, y) & useful;
            if (mask == 0)
                continue;
            any |= mask;
            m_followed.push_back(y);
        }
        // Keeps the kFollowedPerColumn outputs nearest the data, ties going to the lower output,
        // and sorts them back into rising order.
        if (m_limited && int(m_followed.size()) > kFollowedPerColumn) {
            const double reference = m_reference[size_t(x - m_columns.low())];
            auto nearer = [reference](int a, int b) {
                const double da = std::abs(a - reference);
                const double db = std::abs(b - reference);
                return da < db || (da == db && a < b);
            };
            std::nth_element(m_followed.begin(), m_followed.begin() + kFollowedPerColumn - 1,
                             m_followed.end(), nearer);
            m_followed.resize(kFollowedPerColumn);
            std::sort(m_followed.begin(), m_followed.end());
        }
        // The first segment that reaches past the data settles the call: feasible returns whatever
        // rebuild returns.
        for (int y : m_followed) {
            if (sweepFrom(x, y, maskAt(x, y) & useful, firstBusy))
                return rebuild();
        }
        // Up to the next sample every output is reachable: one entry per column, not per point.
        const Mask next = (any << 1) & m_all;
        // Shifting moves each reached number to the next knot; masking with m_all drops the bit
        // past the last knot. Columns up to the first data column are left to startAt.
        if (next != 0) {
            for (int to = std::max(x + 1, startEnd + 1); to < firstBusy; ++to)
                m_free[size_t(to - m_columns.low())] |= next;
        }
    }
    return false;
}

bool KnotSearch::sweepFrom(int x, int y, Mask mask, int firstBusy)
{
    // A segment from a point carrying knot n makes knot n + 1 possible where it ends.
    const Mask next = (mask << 1) & m_all;
    const int startEnd = m_columns.firstColumn();
    const int end = m_columns.lastColumn();
    SegmentSweep sweep(m_columns, x, y, m_deviation);
    sweep.jumpTo(firstBusy);
    while (sweep.x() < m_columns.high()) {
        if (!sweep.step())
            return false;
        const int to = sweep.x();
        // At or past the last data column the end knot may be placed; it must carry a number
        // usefulAt allows there.
        if (to >= end) {
            const Mask last = next & usefulAt(to, true);
            if (last == 0)
                return false;  // only fewer numbers fit further right
            // An empty window here leaves the sweep going for the next column.
            if (sweep.lowY() > sweep.highY())
                continue;
            // Past the data: the middle of what is reachable; the highest number fitting.
            int number = m_points - 1;
            // last is not zero, so the highest set bit is always found.
            while (!(last & (1u << number)))
                --number;
            m_endX = to;
            m_endY = (sweep.lowY() + sweep.highY()) / 2;
            m_endNumber = number;
            // The segment's start is the knot before the end; rebuild walks back from it.
            m_lastX = x;
            m_lastY = y;
            return true;
        }
        // Columns up to the first data column are covered by startAt, so no marks are written
        // there.
        if (to <= startEnd || sweep.lowY() > sweep.highY())
            continue;
        int lowY = sweep.lowY();
        int highY = sweep.highY();
        if (m_limited) {
            // Only outputs near the data will be followed from there.
            const double reference = m_reference[size_t(to - m_columns.low())];
            lowY = std::max(lowY, int(std::floor(reference)) - kMarkedReach);
            highY = std::min(highY, int(std::ceil(reference)) + kMarkedReach);
        }
        if (lowY > highY)
            continue;
        // The run of reachable outputs is contiguous in the column's row, so the next numbers are
        // ORed in one pass.
        Mask *row = &m_reached[index(to, lowY)];
        for (int k = 0; k <= highY - lowY; ++k)
            row[k] |= next;
    }
    return false;
}

bool KnotSearch::rebuild()
{
    std::vector<int> xs(size_t(m_points), 0);
    std::vector<int> ys(size_t(m_points), 0);
    // Knots after the end just hold the last output.
    for (int n = m_endNumber; n < m_points; ++n) {
        xs[size_t(n)] = m_endX + (n - m_endNumber);
        ys[size_t(n)] = m_endY;
    }
    int x = m_lastX;
    int y = m_lastY;
    int number = m_endNumber - 1;
    for (;;) {
        xs[size_t(number)] = x;
        ys[size_t(number)] = y;
        // When this number can start on empty grid here, the earlier knots take the columns just
        // before it with the same output.
        if ((startAt(x) >> number) & 1u) {
            // Nothing before: knots before it just hold its output.
            for (int n = 0; n < number; ++n) {
                xs[size_t(n)] = x - (number - n);
                ys[size_t(n)] = y;
            }
            break;
        }
        int px = 0;
        int py = 0;
        // A missing predecessor makes rebuild, and so feasible, return false.
        if (!findPredecessor(x, y, number, px, py))
            return false;
        x = px;
        y = py;
        --number;
    }
    m_inputs = xs;
    m_outputs = ys;
    return true;
}

bool KnotSearch::findPredecessor(int x, int y, int number, int &px, int &py) const
{
    // Walk left from (x, y) narrowing the slopes that keep the samples passed in reach, with a
    // little more room than the forward pass; confirm each candidate the forward way.
    const double deviation = m_deviation + kSlack;
    // The slope range from a candidate at column from to (x, y) is narrowed by every sample passed
    // on the way left.
    double minSlope = -std::numeric_limits<double>::infinity();
    double maxSlope = std::numeric_limits<double>::infinity();
    const Mask wanted = 1u << (number - 1);
    for (int from = x - 1; from >= m_columns.low(); --from) {
        const double run = x - from;
        if (!m_columns.cellEmpty(from)) {
            maxSlope = std::min(maxSlope, m_columns.minSlopeTo(from, x, y + deviation));
            minSlope = std::max(minSlope, m_columns.maxSlopeTo(from, x, y - deviation));
        }
        if (m_columns.hasOn(from)) {
            maxSlope = std::min(maxSlope, (y + deviation - m_columns.onMax(from)) / run);
            minSlope = std::max(minSlope, (y - deviation - m_columns.onMin(from)) / run);
        }
        if (minSlope > maxSlope)
            return false;
        // Outputs at column from that a line with a slope in the range reaches from (x, y).
        const double lo = std::max(double(m_columns.low()), std::ceil(y - maxSlope * run));
        const double hi = std::min(double(m_columns.high()), std::floor(y - minSlope * run));
        int lowY = 0;
        int highY = 0;
        if (!window(from, m_deviation, lowY, highY))
            continue;
        for (int candidate = std::max(lowY, int(std::max(lo, -1e9)));
             candidate <= std::min(highY, int(std::min(hi, 1e9))); ++candidate) {
            // Only points where the forward pass marked the previous knot number are candidates.
            if (!(maskAt(from, candidate) & wanted))
                continue;
            SegmentSweep sweep(m_columns, from, candidate, m_deviation);
            bool alive = true;
            while (alive && sweep.x() < x)
                alive = sweep.step();
            // The same sweep the forward pass uses must reach column x with y in its window before
            // the candidate is taken.
            if (alive && sweep.lowY() <= y && y <= sweep.highY()) {
                px = from;
                py = candidate;
                return true;
            }
        }
    }
    return false;
}
