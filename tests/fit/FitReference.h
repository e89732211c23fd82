#pragma once

#include "fit/LinearizerFit.h"

#include <QVector>

// Plain re-computations to hold the fit against: the worst deviation of a table straight from
// its definition, and the least possible one by trying every table on a small grid.
class FitReference {
public:
    using Samples = QVector<LinearizerFit::Sample>;

    // Largest |line(input) - output| in %, the line straight between neighbouring points.
    // Samples outside the inputs count as infinitely far off.
    static double deviation(const Samples &samples, const QVector<qint16> &inputs,
                            const QVector<qint16> &outputs);

    // Least worst deviation over every table on the grid whose inputs rise strictly and cover
    // the samples.
    static double bestDeviation(const Samples &samples, const LinearizerFit::Grid &grid);
    // The same with the inputs given.
    static double bestOutputsDeviation(const Samples &samples, const QVector<qint16> &inputs,
                                       const LinearizerFit::Grid &grid);
};
