#pragma once

class SampleColumns;

// Follows the lines leaving one knot rightwards, column by column, and gives at each column
// the whole outputs a knot there may take so that every sample passed stays within the
// allowed deviation.
class SegmentSweep {
public:
    SegmentSweep(const SampleColumns &columns, int x, int y, double deviation);

    // Moves to the given column, which lies beyond the current one; no sample in between may
    // be skipped unless the sweep is still unconstrained there.
    void jumpTo(int x) { m_x = x - 1; }
    // Takes in the samples up to the next column and moves there; false once no line is left.
    bool step();

    int x() const { return m_x; }
    // Whole outputs reachable at the current column, clipped to the grid; empty when low > high.
    int lowY() const { return m_lowY; }
    int highY() const { return m_highY; }

private:
    const SampleColumns &m_columns;
    int m_fromX = 0;
    double m_fromY = 0.0;
    double m_deviation = 0.0;
    int m_x = 0;
    double m_minSlope = 0.0;
    double m_maxSlope = 0.0;
    bool m_constrained = false;
    int m_lowY = 0;
    int m_highY = 0;
};
