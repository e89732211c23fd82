#pragma once

#include "fit/LinearizerFit.h"
#include "model/PointTable.h"

// The point table a fit gives: X1..X25 its inputs, Y1..Y25 its outputs.
class FittedTable {
public:
    // Points the result does not hold stay 0.
    static PointTable of(const LinearizerFit::Result &result);
};
