#pragma once

#include "records/JobRecord.h"

#include <QDateTime>
#include <QString>
#include <optional>

// Which records a history listing shows; every part optional, all must match. Newest first.
struct RecordFilter {
    QString tag;
    QString port;
    QDateTime since;  // invalid for no limit
    std::optional<JobRecord::Outcome> outcome;
    int limit = 0;  // 0 for all
    // Only records older than this id: the next page after a page that ended there. 0 for none.
    qint64 beforeId = 0;
    // After the others, so a filter written field by field keeps its meaning.
    std::optional<JobRecord::Origin> origin;
    // A line job's runs: the line station's writes from the data file of this SHA-256 (hex).
    QString lineJob;
};
