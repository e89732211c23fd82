#pragma once

#include <vector>

// Measured samples in 0.1 % units, grouped by whole grid column so that checking a line costs
// one step per column: the samples exactly on a column, and the hulls of those strictly
// between a column and the next.
class SampleColumns {
public:
    struct Point {
        double u = 0.0;  // input, 0.1 % units
        double v = 0.0;  // output, 0.1 % units
    };

    // points sorted by u, then v; every u within [low, high].
    SampleColumns(const std::vector<Point> &points, int low, int high);

    int low() const { return m_low; }
    int high() const { return m_high; }
    // The last column at or below the smallest input, and the first at or above the largest.
    int firstColumn() const { return m_firstColumn; }
    int lastColumn() const { return m_lastColumn; }

    bool hasOn(int x) const { return m_onCount[index(x)] > 0; }
    double onMin(int x) const { return m_onMin[index(x)]; }
    double onMax(int x) const { return m_onMax[index(x)]; }
    // No samples strictly between x and x + 1.
    bool cellEmpty(int x) const { return m_upperStart[index(x)] == m_upperStart[index(x) + 1]; }
    // The first column after x with samples in (x, column]; high() + 1 when none.
    int nextBusy(int x) const { return m_nextBusy[index(x)]; }

    // Over the samples strictly between x and x + 1, seen from a pivot at or left of x:
    // the largest slope from the pivot to a sample, and the smallest.
    double maxSlopeFrom(int x, double pu, double pv) const;
    double minSlopeFrom(int x, double pu, double pv) const;
    // Seen from a pivot at or right of x + 1: the smallest slope from a sample to the pivot,
    // and the largest.
    double minSlopeTo(int x, double pu, double pv) const;
    double maxSlopeTo(int x, double pu, double pv) const;

    // The output of the sample whose input is nearest u (the lower input on a tie; the middle
    // output when several share it).
    double nearestOutput(double u) const;
    // The output the samples either side of u point to, straight between them.
    double interpolatedOutput(double u) const;

private:
    int index(int x) const { return x - m_low; }

    int m_low = 0;
    int m_high = 0;
    int m_firstColumn = 0;
    int m_lastColumn = 0;
    std::vector<Point> m_points;
    std::vector<int> m_onCount;
    std::vector<double> m_onMin;
    std::vector<double> m_onMax;
    // Upper hull of each cell as is; lower hull stored with v negated, so it is an upper hull.
    std::vector<Point> m_upper;
    std::vector<Point> m_lowerNegated;
    std::vector<int> m_upperStart;
    std::vector<int> m_lowerStart;
    std::vector<int> m_nextBusy;
};
