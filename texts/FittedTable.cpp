/*
 * Copies a fit's inputs into the table's X items and its outputs into the Y items, which start
 * kPointsPerAxis after the first item.
 */
#include "texts/FittedTable.h"

#include <algorithm>

PointTable FittedTable::of(const LinearizerFit::Result &result)
{
    PointTable table;
    // n is the smallest of the axis size and the two list lengths; 30 inputs and 20 outputs fill
    // 20 of each.
    const int n = int(std::min<qsizetype>(PointTable::kPointsPerAxis,
                                          std::min(result.inputs.size(), result.outputs.size())));
    for (int k = 0; k < n; ++k) {
        table.setValue(PointTable::kFirstItem + k, result.inputs.at(k));
        table.setValue(PointTable::kFirstItem + PointTable::kPointsPerAxis + k,
                       result.outputs.at(k));
    }
    return table;
}
