#pragma once

#include "job/JobFront.h"
#include "job/JobKind.h"
#include "model/PointTable.h"

#include <QString>
#include <optional>

// What one job on one port is to do, as a front chose it: the sequence, the table, and where the
// table came from. The engine runs it; the record keeps it.
struct JobPlan {
    using Kind = JobKind;
    // The bytes the table was parsed from, read once: the record names and hashes these.
    struct Source {
        QString fileName;  // as the front names it (no folder)
        QString sha256;    // hex of the bytes parsed; empty when the table came from no file
        std::optional<double> fitWorstDeviation;  // the table is a fit of the file's points
    };
    using Front = JobFront;

    Kind kind = Kind::Read;
    PointTable table;  // written by Write, compared by Verify and Compare
    bool readBack = false;
    bool asFound = false;
    Source source;
    Front front = Front::Window;
    QString port;
    QString tag;
    QString note;
    // A read that got all 50 values writes them to this data file; the record names it.
    QString outputPath;

    bool writes() const { return kind == Kind::Write; }
    // The table the converter's values are held against, when there is one.
    std::optional<PointTable> expected() const
    {
        return kind == Kind::Read ? std::nullopt : std::optional<PointTable>(table);
    }
};
