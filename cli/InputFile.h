#pragma once

#include "model/PointTable.h"

#include <QString>

// The data file a write, verify or compare works from: read by the window's data file code and
// checked against the range the converter accepts, before any port is touched.
class InputFile {
public:
    // The converter accepts points from -10.0 % to 110.0 %.
    static constexpr qint16 kLowest = -100;
    static constexpr qint16 kHighest = 1100;

    struct Result {
        bool ok = false;
        PointTable table;
        QString message;  // why the file cannot be used
    };

    static Result load(const QString &path);
};
