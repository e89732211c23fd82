#pragma once

#include "records/JobJournal.h"
#include "records/JobRecord.h"
#include "records/RecordConfig.h"
#include "records/StoreResult.h"
#include "session/JobResult.h"

#include <QHash>
#include <QObject>
#include <memory>

class JobEngine;
class RecordWriter;

// The one observer that turns jobs into records, whichever front ran them: a job is noted in
// the journal before its first frame and each write as it goes; its result becomes its record,
// stored on the writer's thread, and the journal entry goes once the record is stored.
class JobRecorder : public QObject {
    Q_OBJECT
public:
    JobRecorder(const RecordConfig &config, QString program, QString programVersion,
                QObject *parent = nullptr);
    ~JobRecorder() override;

    void observe(JobEngine &engine);
    // Records the jobs a stopped program left in the journal as interrupted; how many.
    int recoverInterrupted();
    RecordWriter &writer() const { return *m_writer; }
    // Records submitted whose result has not come back.
    int pending() const;
    // The record the result makes, as it is submitted (for a front's report).
    JobRecord recordOf(const JobResult &result) const;

Q_SIGNALS:
    // A job's record reached its database or did not (result.place tells).
    void recorded(const JobRecord &record, const StoreResult &result);
    // The journal could not note a job; the job runs and is recorded all the same.
    void journalFailed(const QString &reason);

private:
    void onStarted(const JobResult &job);
    void onIdentified(const JobResult &job);
    void onWriting(const QString &uuid, int item, qint16 value);
    void onFinished(const JobResult &result);
    void submit(const JobRecord &record, std::shared_ptr<JournalEntry> entry);

    QString m_program;
    QString m_version;
    JobJournal m_journal;
    RecordWriter *m_writer = nullptr;
    QHash<QString, std::shared_ptr<JournalEntry>> m_open;  // by job uuid
    QHash<quint64, JobRecord> m_submitted;
};
