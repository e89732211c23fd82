/*
 * Builds a line that is straight between neighbouring table points, turning their 0.1 % units into
 * %, evaluates it at any input with the end segments carried on beyond the ends, and measures each
 * sample's deviation from it.
 */
#include "fit/FittedLine.h"

#include <algorithm>
#include <cmath>

FittedLine::FittedLine(const QVector<qint16> &inputs, const QVector<qint16> &outputs)
{
    // Extra entries in the longer vector are ignored.
    const int n = int(std::min(inputs.size(), outputs.size()));
    for (int k = 0; k < n; ++k) {
        // A point on the input of the one before adds no segment.
        if (!m_x.isEmpty() && inputs.at(k) / 10.0 <= m_x.last())
            continue;
        // Units become %: 425 becomes 42.5.
        m_x << inputs.at(k) / 10.0;
        m_y << outputs.at(k) / 10.0;
    }
}

double FittedLine::at(double input) const
{
    // With no point the line is 0; with one it is flat at that output.
    if (m_x.isEmpty())
        return 0.0;
    if (m_x.size() == 1)
        return m_y.first();
    // The segment whose end is the first input above, kept within the ends.
    const auto above = std::upper_bound(m_x.cbegin() + 1, m_x.cend() - 1, input);
    // Searching only between the second and the next-to-last input keeps k in 1 to size-1: with
    // inputs 0, 50, 100 an input of 120 gives k = 2, so segment 50–100 is carried on.
    const int k = int(above - m_x.cbegin());
    const double x0 = m_x.at(k - 1);
    const double x1 = m_x.at(k);
    const double y0 = m_y.at(k - 1);
    const double y1 = m_y.at(k);
    return y0 + (y1 - y0) * (input - x0) / (x1 - x0);
}

QVector<double> FittedLine::deviations(const QVector<LinearizerFit::Sample> &samples) const
{
    QVector<double> result;
    result.reserve(samples.size());
    for (const LinearizerFit::Sample &s : samples)
        result << at(s.input) - s.output;
    return result;
}

int FittedLine::worstIndex(const QVector<double> &deviations)
{
    int worst = -1;
    for (int k = 0; k < deviations.size(); ++k) {
        // The strict comparison keeps the first of equal deviations.
        if (worst < 0 || std::abs(deviations.at(k)) > std::abs(deviations.at(worst)))
            worst = k;
    }
    return worst;
}
