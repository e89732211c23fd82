#pragma once

#include "model/PointTable.h"
#include "session/JobReport.h"

#include <QString>

// The values a job read that are not the expected ones, in the user's language.
class DifferenceText {
public:
    // The window's notice after a verified download: a heading, then "  X3: expected 10.0,
    // read 12.0" a line. Empty when nothing differs.
    static QString readBack(const JobReport &report, const PointTable &expected);
    // One line: "2 of 50 values differ: X3 (file 50.0, converter -3.1), ...". Empty when
    // nothing differs.
    static QString oneLine(const JobReport &report, const PointTable &expected);
    // "2 of 50 values differ."; empty when nothing differs.
    static QString count(const JobReport &report, const PointTable &expected);
};
