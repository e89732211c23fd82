/*
 * Indexes sorted samples by whole grid column so that a line can be checked against them one
 * column at a time. For each column the constructor records the lowest and highest output of the
 * samples exactly on it. It also builds the upper and lower convex hulls of the samples strictly
 * between that column and the next, packed into two shared arrays addressed by start offsets. The
 * slope queries read only hull vertices, and nextBusy lets callers skip columns with nothing to
 * check.
 */
#include "SampleColumns.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

using Point = SampleColumns::Point;

// Positive when a, b, c turn left.
double cross(const Point &a, const Point &b, const Point &c)
{
    return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
}

// Appends the upper hull of points sorted by u (equal u: the highest kept).
void appendUpperHull(const std::vector<Point> &cell, std::vector<Point> &hull)
{
    const size_t base = hull.size();
    for (size_t i = 0; i < cell.size(); ++i) {
        // Within equal u the points come sorted by v, so only the last and highest of a run enters
        // the hull.
        if (i + 1 < cell.size() && cell[i + 1].u == cell[i].u)
            continue;  // a higher one on the same input follows
        // Popping on a left turn or a straight line keeps only strict right turns, which drops
        // collinear middle points. base leaves earlier cells' hulls untouched.
        while (hull.size() >= base + 2 &&
               cross(hull[hull.size() - 2], hull[hull.size() - 1], cell[i]) >= 0)
            hull.pop_back();
        hull.push_back(cell[i]);
    }
}

// Largest slope from a pivot left of every vertex to a vertex of an upper hull. The slope rises
// and then falls along the hull, so a binary search finds the top.
double maxSlope(const Point *hull, int count, double pu, double pv)
{
    // The pivot lies left of every vertex, so every denominator is positive.
    auto slope = [&](int i) { return (hull[i].v - pv) / (hull[i].u - pu); };
    int lo = 0;
    int hi = count - 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (slope(mid + 1) > slope(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    return slope(lo);
}

}  // namespace

SampleColumns::SampleColumns(const std::vector<Point> &points, int low, int high)
    : m_low(low),
      m_high(high),
      m_points(points)
{
    const size_t columns = size_t(high - low + 1);
    m_onCount.assign(columns, 0);
    m_onMin.assign(columns, 0.0);
    m_onMax.assign(columns, 0.0);
    m_upperStart.assign(columns + 1, 0);
    m_lowerStart.assign(columns + 1, 0);
    m_nextBusy.assign(columns, high + 1);

    std::vector<Point> cell;
    size_t i = 0;
    for (int x = low; x <= high; ++x) {
        const size_t at = size_t(index(x));
        // Samples exactly on the column feed only its minimum and maximum and never enter a hull.
        while (i < points.size() && points[i].u == x) {
            const double v = points[i].v;
            if (m_onCount[at] == 0) {
                m_onMin[at] = v;
                m_onMax[at] = v;
            }
            m_onMin[at] = std::min(m_onMin[at], v);
            m_onMax[at] = std::max(m_onMax[at], v);
            ++m_onCount[at];
            ++i;
        }
        cell.clear();
        // What remains below x + 1 lies strictly between x and x + 1. At high() nothing remains,
        // since no u exceeds high().
        while (i < points.size() && points[i].u < x + 1)
            cell.push_back(points[i++]);
        m_upperStart[at] = int(m_upper.size());
        m_lowerStart[at] = int(m_lowerNegated.size());
        appendUpperHull(cell, m_upper);
        // Lower hull: negate v; equal inputs then run highest first, so reverse those runs.
        std::vector<Point> negated;
        negated.reserve(cell.size());
        for (size_t k = 0; k < cell.size();) {
            size_t end = k;
            // For example, outputs 1 and 4 at input 3.5 are pushed as -4 then -1, so the hull
            // keeps -1, the lowest output.
            while (end < cell.size() && cell[end].u == cell[k].u)
                ++end;
            for (size_t j = end; j > k; --j)
                negated.push_back({cell[j - 1].u, -cell[j - 1].v});
            k = end;
        }
        appendUpperHull(negated, m_lowerNegated);
    }
    // The extra entry closes the last column's range, so the hull of column x is [start(x),
    // start(x + 1)).
    m_upperStart[columns] = int(m_upper.size());
    m_lowerStart[columns] = int(m_lowerNegated.size());

    int next = high + 1;
    // Walking down, next holds the nearest higher column that has samples on it or in the cell
    // just before it.
    for (int x = high; x >= low; --x) {
        m_nextBusy[size_t(index(x))] = next;
        if (hasOn(x) || (x > low && !cellEmpty(x - 1)))
            next = x;
    }
    // A smallest input of 12.4 gives column 12 and a largest of 87.1 gives 88; with no samples
    // both fall back to the grid's ends.
    m_firstColumn = points.empty() ? low : int(std::floor(points.front().u));
    m_lastColumn = points.empty() ? high : int(std::ceil(points.back().u));
}

double SampleColumns::maxSlopeFrom(int x, double pu, double pv) const
{
    const int begin = m_upperStart[size_t(index(x))];
    const int count = m_upperStart[size_t(index(x)) + 1] - begin;
    if (count == 0)
        return -std::numeric_limits<double>::infinity();
    return maxSlope(m_upper.data() + begin, count, pu, pv);
}

double SampleColumns::minSlopeFrom(int x, double pu, double pv) const
{
    const int begin = m_lowerStart[size_t(index(x))];
    const int count = m_lowerStart[size_t(index(x)) + 1] - begin;
    if (count == 0)
        return std::numeric_limits<double>::infinity();
    // Negating both the pivot's output and the result turns the largest slope to the negated hull
    // into the smallest slope to the lower samples.
    return -maxSlope(m_lowerNegated.data() + begin, count, pu, -pv);
}

double SampleColumns::minSlopeTo(int x, double pu, double pv) const
{
    double best = std::numeric_limits<double>::infinity();
    const int end = m_upperStart[size_t(index(x)) + 1];
    // The sample giving the smallest slope to a pivot on the right lies on the upper hull, so only
    // its vertices are scanned, one by one.
    for (int k = m_upperStart[size_t(index(x))]; k < end; ++k)
        best = std::min(best, (pv - m_upper[size_t(k)].v) / (pu - m_upper[size_t(k)].u));
    return best;
}

double SampleColumns::maxSlopeTo(int x, double pu, double pv) const
{
    double best = -std::numeric_limits<double>::infinity();
    const int end = m_lowerStart[size_t(index(x)) + 1];
    for (int k = m_lowerStart[size_t(index(x))]; k < end; ++k)
        best =
            std::max(best, (pv + m_lowerNegated[size_t(k)].v) / (pu - m_lowerNegated[size_t(k)].u));
    return best;
}

double SampleColumns::nearestOutput(double u) const
{
    if (m_points.empty())
        return 0.0;
    auto above = std::lower_bound(m_points.begin(), m_points.end(), u,
                                  [](const Point &p, double value) { return p.u < value; });
    double at = 0.0;
    if (above == m_points.end())
        at = m_points.back().u;
    else if (above == m_points.begin())
        at = above->u;
    else
        at = (u - std::prev(above)->u <= above->u - u) ? std::prev(above)->u : above->u;
    auto first = std::lower_bound(m_points.begin(), m_points.end(), at,
                                  [](const Point &p, double value) { return p.u < value; });
    auto last = std::upper_bound(m_points.begin(), m_points.end(), at,
                                 [](double value, const Point &p) { return value < p.u; });
    // Outputs are sorted within an input, so this is halfway between the lowest and highest output
    // at that input.
    return (first->v + std::prev(last)->v) / 2;
}

double SampleColumns::interpolatedOutput(double u) const
{
    if (m_points.empty())
        return 0.0;
    auto above = std::lower_bound(m_points.begin(), m_points.end(), u,
                                  [](const Point &p, double value) { return p.u < value; });
    // Beyond the last sample the end output is held, not extended.
    if (above == m_points.end())
        return m_points.back().v;
    // An exact match returns the first sample at that input, which has the lowest output there.
    if (above == m_points.begin() || above->u == u)
        return above->v;
    const Point &before = *std::prev(above);
    // For example, samples (10, 20) and (20, 40) give 30 at u = 15.
    return before.v + (above->v - before.v) * (u - before.u) / (above->u - before.u);
}
