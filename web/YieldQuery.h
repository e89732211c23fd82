#pragma once

#include "records/JobRecord.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class RecordStore;

// The line station's yield over the last days, counted by the database in three grouped
// queries over the time index: per day, per line job (its data file), and the failures by
// outcome. Passed as the pass rule has it for a write: outcome ok and read back.
struct YieldQuery {
    static constexpr int kMaxDays = 366;

    struct Day {
        QString day;  // yyyy-MM-dd, UTC
        qint64 jobs = 0;
        qint64 passed = 0;
    };
    struct Job {
        QString fileSha256;
        QString fileName;
        qint64 jobs = 0;
        qint64 passed = 0;
    };
    struct Failure {
        JobRecord::Outcome outcome = JobRecord::Outcome::Ok;  // Ok: written without read-back
        qint64 count = 0;
    };
    QList<Day> days;
    QList<Job> jobs;
    QList<Failure> failures;

    // The records since `since`; nothing with the store's lastError() when a query failed.
    static std::optional<YieldQuery> run(RecordStore &store, const QDateTime &since,
                                         QString *error);
};
