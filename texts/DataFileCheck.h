#pragma once

#include "model/PointTable.h"

#include <QList>
#include <QString>

// A data file read before anything goes to the converter: readable, and for a write every value
// within the range the converter accepts. The reason is in the user's language.
class DataFileCheck {
public:
    enum class Range { Any, Settable };

    struct Result {
        bool ok = false;
        PointTable table;
        QString sha256;         // of the bytes the table was parsed from
        QString reason;         // why the file cannot be used, as the window shows it
        QList<int> outOfRange;  // Settable: the items outside the range
    };

    static Result read(const QString &path, Range range);
    // The reason on one line after the path, for the command line.
    static QString oneLine(const QString &path, const Result &result);
    // Neighbouring items grouped: "Out of the setting range. (-10.0 to 110.0) X1 to X5 = 111.0
    // to 115.0, Y25 = 110.1".
    static QString outOfRangeText(const QList<int> &items, const PointTable &table);
};
