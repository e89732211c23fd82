#include "records/JobRecorder.h"

#include "records/RecordWriter.h"
#include "session/JobEngine.h"

JobRecorder::JobRecorder(const RecordConfig &config, QString program, QString programVersion,
                         QObject *parent)
    : QObject(parent),
      m_program(std::move(program)),
      m_version(std::move(programVersion)),
      m_journal(JobJournal::folderBeside(config.sqlitePath))
{
    m_writer = new RecordWriter(config, this);
    connect(m_writer, &RecordWriter::stored, this, [this](quint64 ticket, const StoreResult &r) {
        Q_EMIT recorded(m_submitted.take(ticket), r);
    });
}

JobRecorder::~JobRecorder()
{
    // The writer stores what was submitted (and drops those journal entries) before it goes.
    delete std::exchange(m_writer, nullptr);
}

void JobRecorder::observe(JobEngine &engine)
{
    connect(&engine, &JobEngine::started, this, &JobRecorder::onStarted);
    connect(&engine, &JobEngine::identified, this, &JobRecorder::onIdentified);
    connect(&engine, &JobEngine::writing, this, &JobRecorder::onWriting);
    connect(&engine, &JobEngine::finished, this, &JobRecorder::onFinished);
}

int JobRecorder::pending() const { return m_writer->pending(); }

JobRecord JobRecorder::recordOf(const JobResult &result) const
{
    return JobRecord::fromResult(result, m_program, m_version);
}

void JobRecorder::onStarted(const JobResult &job)
{
    QString error;
    std::shared_ptr<JournalEntry> entry = m_journal.begin(job, m_program, m_version, &error);
    if (!entry) {
        Q_EMIT journalFailed(error);
        return;
    }
    m_open.insert(job.uuid, entry);
    // A sync takes tens of milliseconds on some disks: on the records thread, while the
    // identification check (read-only) goes out, so the window never stalls for it.
    m_writer->run([entry] { JobJournal::makeDurable(*entry); });
}

void JobRecorder::onIdentified(const JobResult &job)
{
    if (const std::shared_ptr<JournalEntry> entry = m_open.value(job.uuid))
        JobJournal::noteIdentity(*entry, job);
}

void JobRecorder::onWriting(const QString &uuid, int item, qint16 value)
{
    if (const std::shared_ptr<JournalEntry> entry = m_open.value(uuid))
        JobJournal::noteWrite(*entry, item, value);
}

void JobRecorder::onFinished(const JobResult &result)
{
    submit(recordOf(result), m_open.take(result.uuid));
}

void JobRecorder::submit(const JobRecord &record, std::shared_ptr<JournalEntry> entry)
{
    // Not stored anywhere: the entry stays, and the next start records the job as interrupted.
    const quint64 ticket = m_writer->submit(record, [entry](const StoreResult &r) {
        if (entry && r.stored())
            entry->remove();
    });
    m_submitted.insert(ticket, record);
}

int JobRecorder::recoverInterrupted()
{
    const QList<JobJournal::Orphan> orphans = m_journal.takeOrphans();
    for (const JobJournal::Orphan &o : orphans)
        submit(o.record, o.entry);
    return int(orphans.size());
}
