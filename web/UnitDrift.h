#pragma once

#include "records/JobRecord.h"

#include <QList>
#include <optional>

// How a unit's values drifted between its jobs: each job's as-found values against the as-left
// values of the job before it on the same tag. As found is what a write read first
// (`--as-found`) or what a read read; as left is what the job read back or read.
struct UnitDrift {
    struct Step {
        qint64 recordId = 0;
        // Largest difference in tenths of a percent, signed, and its item; none when either
        // side has no values.
        std::optional<int> largest;
        int item = 0;
        bool hasPrevious = false;
        bool hasAsFound = false;
    };

    // records: oldest first. One step for each.
    static QList<Step> of(const QList<JobRecord> &records);
    static std::optional<std::array<qint16, PointTable::kLastItem>> asFound(const JobRecord &r);
    static std::optional<std::array<qint16, PointTable::kLastItem>> asLeft(const JobRecord &r);
};
