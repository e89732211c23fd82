#pragma once

#include "fit/LinearizerFit.h"

#include <QVector>

// The converter's line through fitted points, straight between neighbours: where each measured
// sample lies against it.
class FittedLine {
public:
    // inputs and outputs in 0.1 % units, inputs rising; as many of each.
    FittedLine(const QVector<qint16> &inputs, const QVector<qint16> &outputs);

    // The line's output in % at an input in %; beyond the first or last point the end segment
    // goes on.
    double at(double input) const;
    // line(input) - output for every sample, in %.
    QVector<double> deviations(const QVector<LinearizerFit::Sample> &samples) const;
    // The index of the largest |deviation|, the first of equals; -1 when there is none.
    static int worstIndex(const QVector<double> &deviations);

private:
    QVector<double> m_x;
    QVector<double> m_y;
};
