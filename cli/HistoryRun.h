#pragma once

#include "cli/HistoryExit.h"
#include "cli/HistoryQuery.h"
#include "records/JobRecord.h"
#include "records/RecordConfig.h"
#include "records/SignResult.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

// kurvix7-cli history: lists, shows, checks, pushes and signs the job records. No port, no event
// loop.
class RecordKeeper;

class HistoryRun {
public:
    struct Output {
        HistoryExit::Code code = HistoryExit::Success;
        QString out;  // for standard output
        QString err;  // for standard error
    };

    // write: where --csv goes as it is read, a line at a time (Output::out stays empty); without
    // it, into Output::out.
    static Output run(const HistoryQuery &query, const RecordConfig &config,
                      const std::function<void(const QString &)> &write = {});

    // The list forms, also for the tests.
    static QString textTable(const QList<JobRecord> &records);
    // Records the jobs stopped programs left in the journal; how many were stored.
    static int recoverJournal(RecordKeeper &keeper);
    static QString csv(const QList<JobRecord> &records);
    static QString detail(const JobRecord &record);
    // sign: the exit code of a signing's result.
    static HistoryExit::Code signCode(const SignResult &result);
};
