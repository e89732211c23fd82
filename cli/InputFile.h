#pragma once

#include "model/PointTable.h"

#include <QString>

// The data file a write, verify or compare works from: read by the window's data file code and
// checked against the range the converter accepts, before any port is touched.
class InputFile {
public:
    struct Result {
        bool ok = false;
        PointTable table;
        QString message;  // why the file cannot be used
    };

    static Result load(const QString &path);
};
