#pragma once

#include "model/PointTable.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

// Places the linearizer's points on the converter's 0.1 % grid so that the straight lines
// between them miss the measured data by as little as possible at the worst sample.
class LinearizerFit {
public:
    static constexpr int kMinSamples = 2;
    static constexpr int kMaxSamples = 100000;
    static constexpr int kMaxPoints = 31;

    // One measurement, both in %.
    struct Sample {
        double input = 0.0;
        double output = 0.0;
    };

    // The table to fit: how many points, and the range every value must keep, in 0.1 % units.
    struct Grid {
        int points = PointTable::kPointsPerAxis;
        int low = PointTable::kLowestValue;
        int high = PointTable::kHighestValue;
    };

    enum class Error {
        None,
        BadGrid,            // fewer than 2 or more than kMaxPoints points, or no room for them
        TooFewInputs,       // fewer than two distinct inputs
        TooManySamples,     // more than kMaxSamples
        NotFinite,          // an input or output that is not a finite number
        OutOfRange,         // an input or output outside the grid's range
        RangeTooNarrow,     // the inputs span fewer steps than there are gaps between points
        BadInputs,          // given inputs: wrong count, not strictly rising, or off the grid
        InputsNotCovering,  // given inputs start above the smallest or end below the largest
    };

    struct Result {
        Error error = Error::None;
        QString message;              // plain English; empty when ok()
        QVector<qint16> inputs;       // X1..Xn in 0.1 % units; empty unless ok()
        QVector<qint16> outputs;      // Y1..Yn in 0.1 % units; empty unless ok()
        double worstDeviation = 0.0;  // %, the largest |line - output| over the samples
        double worstInput = 0.0;      // %, the input of the sample where it occurs
        bool ok() const { return error == Error::None; }
    };

    // Chooses inputs and outputs. On grids of up to 64 values the deviation is the least the
    // grid allows, to within 1e-7 %; on larger ones only outputs near the data are tried.
    static Result fit(const QVector<Sample> &samples);
    static Result fit(const QVector<Sample> &samples, const Grid &grid);
    // Keeps the given inputs (0.1 % units, strictly rising, covering the data) and chooses the
    // outputs only; their deviation is the least the grid allows, to within 1e-7 %.
    static Result fitOutputs(const QVector<Sample> &samples, const QVector<qint16> &inputs);
    static Result fitOutputs(const QVector<Sample> &samples, const QVector<qint16> &inputs,
                             const Grid &grid);
};
