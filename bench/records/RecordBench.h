#pragma once

#include "records/JobRecord.h"
#include "records/RecordConfig.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// Figures of the job records: a job's end to its record committed, the longest stall of the
// caller's event loop meanwhile, history --tag over many records, SQLite bytes per record, and
// many kurvix7-cli writers into one database.
class RecordBench {
public:
    struct Commit {
        double medianMs = 0;
        double maxMs = 0;
        double stallMaxMs = 0;   // the longest gap of the caller's event loop meanwhile
        double idleStallMs = 0;  // the same loop as long with no record: the machine's share
        double submitMaxMs = 0;  // the longest RecordWriter::submit call: the caller's own cost
        bool ok = false;
    };
    struct History {
        qint64 records = 0;
        double loadSeconds = 0;
        double tagQueryMs = 0;    // in the program: RecordStore::list with a tag
        double tagProcessMs = 0;  // the whole kurvix7-cli history --tag run, median
        int tagHits = 0;
        // history --since matching the newest few records, in the program and as a run.
        double sinceQueryMs = 0;
        double sinceProcessMs = 0;
        int sinceHits = 0;
        double bytesPerRecord = 0;  // SQLite only
        // The station's first count of a line job (RecordStore::countLineRuns), and its runs.
        double lineCountMs = 0;
        int lineRuns = 0;
        bool ok = false;
    };
    struct Writers {
        int processes = 0;
        int records = 0;
        int lockedFailures = 0;
        int failedRuns = 0;
        QString firstFailure;  // what the first failed run said, for the reader of the figures
        bool chainIntact = false;
        bool valuesMatch = false;
        double wallMs = 0;
    };

    RecordBench(QString cliPath, QString workFolder);
    // The local database history() must load for kurvix7-cli history to find it.
    QString historySqlitePath() const
    {
        return m_work + QStringLiteral("/history-data/VORTAL SYSTEMS/KURVIX-7/records.sqlite");
    }

    Commit commit(const RecordConfig &config, int runs);
    History history(const RecordConfig &config, qint64 records);
    // settings: the Records/Database value, empty for the local SQLite file.
    Writers writers(int processes, const QString &database);

    // A record as a verified download of the given table leaves it.
    static JobRecord sampleRecord(const QString &tag, int offset);

private:
    double cliRunMs(const QStringList &arguments, const QString &database, int *hits);
    QString m_cli;
    QString m_work;
    int m_folders = 0;
};
