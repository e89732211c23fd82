#pragma once

#include "cli/CliOptions.h"
#include "cli/PortOutcome.h"
#include "records/JobRecord.h"
#include "records/StoreResult.h"
#include "session/JobResult.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

class JobEngine;
class JobRecorder;
class SettingsStore;

// The command line's side of the records: the job recorder that observes every port's engine
// (it makes and stores the records), the results waited for before the lines that name them,
// and a line on standard error when a record did not reach its database.
class CliRecorder : public QObject {
    Q_OBJECT
public:
    CliRecorder(const CliOptions &options, const SettingsStore &settings,
                QObject *parent = nullptr);
    ~CliRecorder() override;

    // How long the results are waited for before `done` runs without the missing ones; the
    // records still get stored before the program ends.
    static constexpr int kResultWaitMs = 10000;

    // Every job this engine runs ends in a record.
    void observe(JobEngine &engine);
    // The record a job's result makes, as the recorder stores it.
    JobRecord recordOf(const JobResult &result) const;
    // Records the jobs a stopped program left in the journal as interrupted; a line on
    // standard error says how many.
    void recoverInterrupted();
    // `done` runs once from the event loop when the record of every outcome's job is stored or
    // refused, or after kResultWaitMs; never sooner, never twice.
    void record(const QList<PortOutcome> &outcomes, std::function<void()> done);
    // Whether outcome `index` of record() got a record, and where it went (nothing while
    // pending).
    bool made(int index) const { return !m_jobs.value(index).isEmpty(); }
    // Absent while the store has not answered: pending, not "stored nowhere".
    std::optional<StoreResult> result(int index) const;
    // The uuid of outcome `index`'s record, pending or not; empty when it got none.
    QString uuid(int index) const { return m_jobs.value(index); }
    // Records of record()'s outcomes whose result has not come back: still being stored.
    int waiting() const;

    // The line for standard error; empty when the record is where it belongs.
    static QString note(const StoreResult &result);

Q_SIGNALS:
    // Every record of record()'s outcomes is stored or refused; after `done`, never before it.
    void settled();

private:
    void onRecorded(const QString &uuid, const StoreResult &result);
    void finish();
    bool allIn() const;

    const CliOptions &m_options;
    JobRecorder *m_recorder = nullptr;
    std::function<void()> m_done;
    bool m_reported = false;                // `done` has run
    QList<QString> m_jobs;                  // outcome index -> its job's uuid
    QHash<QString, StoreResult> m_results;  // by job uuid
};
