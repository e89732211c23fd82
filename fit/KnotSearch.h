#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SampleColumns;

// Decides whether some table on the grid keeps every sample within a deviation, by dynamic
// programming over knot positions, and rebuilds such a table when there is one. For each grid
// point it keeps which knot numbers can land there; a bit per number.
// On a small grid every grid point is tried, so the answer is exact. On a large one only the
// outputs nearest the data are followed from each column, which bounds the work when the data
// scatter widely or leave wide gaps; any table found still keeps the deviation.
class KnotSearch {
public:
    // points: 2 to 31; the columns' grid must leave room for them.
    KnotSearch(const SampleColumns &columns, int points);

    // Deviation in 0.1 % units. On true, inputs() and outputs() hold a table within it.
    bool feasible(double deviation);

    const std::vector<int> &inputs() const { return m_inputs; }
    const std::vector<int> &outputs() const { return m_outputs; }

private:
    using Mask = std::uint32_t;

    std::size_t index(int x, int y) const;
    // Knot numbers (0-based) a knot at x can carry and still leave room for the rest.
    Mask usefulAt(int x, bool last) const;
    // Knot numbers a knot at x can carry with nothing but empty grid before it.
    Mask startAt(int x) const;
    Mask maskAt(int x, int y) const;
    bool window(int x, double deviation, int &lowY, int &highY) const;
    bool sweepFrom(int x, int y, Mask mask, int firstBusy);
    bool rebuild();
    bool findPredecessor(int x, int y, int number, int &px, int &py) const;

    // Grids up to this many values are searched in full.
    static constexpr int kFullSearchSpan = 64;
    // On larger grids: outputs followed per column, and how far from the data a line may mark.
    static constexpr int kFollowedPerColumn = 12;
    static constexpr int kMarkedReach = 12;

    const SampleColumns &m_columns;
    int m_points = 0;
    bool m_limited = false;
    std::vector<double> m_reference;  // per column: the data's output there
    int m_ySpan = 0;
    Mask m_all = 0;
    double m_deviation = 0.0;
    std::vector<Mask> m_reached;  // per grid point, from constrained segments
    std::vector<Mask> m_free;     // per column, for every output: reached over empty columns
    std::vector<int> m_followed;
    int m_endX = 0;
    int m_endY = 0;
    int m_endNumber = 0;
    int m_lastX = 0;  // the knot before the end
    int m_lastY = 0;
    std::vector<int> m_inputs;
    std::vector<int> m_outputs;
};
