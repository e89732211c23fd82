/*
 * Follows a line from a fixed start output column by column and keeps the range of slopes that
 * hold it within the deviation of every sample it passes, both between columns and on them. After
 * each step() the whole outputs reachable at the current column, clipped to the grid, are lowY()
 * to highY(). False means no slope is left.
 */
#include "SegmentSweep.h"

#include "SampleColumns.h"

#include <algorithm>
#include <cmath>

SegmentSweep::SegmentSweep(const SampleColumns &columns, int x, int y, double deviation)
    : m_columns(columns),
      m_fromX(x),
      m_fromY(y),
      m_deviation(deviation),
      m_x(x)
{
}

bool SegmentSweep::step()
{
    const int cell = m_x;
    ++m_x;
    const double run = m_x - m_fromX;
    if (!m_columns.cellEmpty(cell)) {
        // The line clears a sample's v - d exactly when its slope is at least the slope to that
        // sample from the start raised by d; this is why the pivots are shifted.
        const double lo = m_columns.maxSlopeFrom(cell, m_fromX, m_fromY + m_deviation);
        const double hi = m_columns.minSlopeFrom(cell, m_fromX, m_fromY - m_deviation);
        m_minSlope = m_constrained ? std::max(m_minSlope, lo) : lo;
        m_maxSlope = m_constrained ? std::min(m_maxSlope, hi) : hi;
        m_constrained = true;
    }
    if (m_columns.hasOn(m_x)) {
        const double lo = (m_columns.onMax(m_x) - m_deviation - m_fromY) / run;
        const double hi = (m_columns.onMin(m_x) + m_deviation - m_fromY) / run;
        m_minSlope = m_constrained ? std::max(m_minSlope, lo) : lo;
        m_maxSlope = m_constrained ? std::min(m_maxSlope, hi) : hi;
        m_constrained = true;
    }
    // Until some sample constrains the line, every output is allowed.
    if (!m_constrained) {
        m_lowY = m_columns.low();
        m_highY = m_columns.high();
        return true;
    }
    if (m_minSlope > m_maxSlope)
        return false;
    // Clip in floating point first: steep lines reach far beyond the int range.
    const double lo = std::max(double(m_columns.low()), std::ceil(m_fromY + m_minSlope * run));
    const double hi = std::min(double(m_columns.high()), std::floor(m_fromY + m_maxSlope * run));
    m_lowY = lo > hi ? 1 : int(lo);
    m_highY = lo > hi ? 0 : int(hi);
    return true;
}
