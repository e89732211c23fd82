/*
 * Collects, per job uuid, where the job recorder stored each record, and maps record()'s outcomes
 * to those uuids by index. The caller's callback runs once, either when every listed uuid has a
 * result or when the wait timer fires, and settled() follows once all results are in. Store notes
 * and journal failures go to standard error as flushed lines.
 */
#include "cli/CliRecorder.h"

#include "platform/MessageCatalogue.h"
#include "platform/SettingsStore.h"
#include "records/JobRecorder.h"
#include "records/RecordConfig.h"
#include "session/JobEngine.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

namespace {
void errLine(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}
}  // namespace

CliRecorder::CliRecorder(const CliOptions &options, const SettingsStore &settings, QObject *parent)
    : QObject(parent),
      m_options(options)
{
    m_recorder =
        new JobRecorder(RecordConfig::fromSettings(settings), QStringLiteral("kurvix7-cli"),
                        QCoreApplication::applicationVersion(), this);
    connect(m_recorder, &JobRecorder::recorded, this,
            [this](const JobRecord &record, const StoreResult &result) {
                onRecorded(record.uuid, result);
            });
    connect(m_recorder, &JobRecorder::journalFailed, this, [](const QString &reason) {
        errLine(MessageCatalogue::text(MessageId::JournalFailed).arg(reason));
    });
}

CliRecorder::~CliRecorder() = default;

void CliRecorder::observe(JobEngine &engine) { m_recorder->observe(engine); }

JobRecord CliRecorder::recordOf(const JobResult &result) const
{
    return m_recorder->recordOf(result);
}

void CliRecorder::recoverInterrupted()
{
    if (const int n = m_recorder->recoverInterrupted(); n > 0)
        errLine(MessageCatalogue::text(MessageId::JobsInterrupted).arg(n));
}

std::optional<StoreResult> CliRecorder::result(int index) const
{
    const QString uuid = m_jobs.value(index);
    // An empty uuid, from an index out of range or a job with no record, and a uuid the store has
    // not answered both give no value.
    if (uuid.isEmpty() || !m_results.contains(uuid))
        return std::nullopt;
    return m_results.value(uuid);
}

QString CliRecorder::note(const StoreResult &result)
{
    switch (result.place) {
    case StoreResult::Place::Spooled:
        return MessageCatalogue::text(MessageId::RecordSpooled).arg(result.reason);
    case StoreResult::Place::Nowhere:
        return MessageCatalogue::text(MessageId::RecordNotStored).arg(result.reason);
    case StoreResult::Place::Local:
    case StoreResult::Place::Shared:
        break;
    }
    return {};
}

int CliRecorder::waiting() const
{
    int count = 0;
    // Empty uuids are never awaited: jobs {a, "", b} with only a answered give 1.
    for (const QString &uuid : m_jobs)
        count += !uuid.isEmpty() && !m_results.contains(uuid) ? 1 : 0;
    return count;
}

bool CliRecorder::allIn() const { return waiting() == 0; }

void CliRecorder::record(const QList<PortOutcome> &outcomes, std::function<void()> done)
{
    m_done = std::move(done);
    // m_results is kept across calls, so a record stored before record() was called already counts
    // as in.
    m_jobs.clear();
    for (const PortOutcome &o : outcomes)
        m_jobs << o.job;
    // Even when all results are in, finish runs from the event loop and never inside record(). A
    // timer that fires after an earlier finish does nothing, since m_done is then empty.
    if (allIn())
        QTimer::singleShot(0, this, &CliRecorder::finish);
    else
        QTimer::singleShot(kResultWaitMs, this, &CliRecorder::finish);
}

void CliRecorder::finish()
{
    if (!m_done)
        return;
    // m_done is emptied explicitly because a moved-from std::function need not be empty, and the
    // guard above relies on it being empty.
    const std::function<void()> done = std::move(m_done);
    m_done = nullptr;
    done();
    m_reported = true;
    if (allIn())
        Q_EMIT settled();
}

void CliRecorder::onRecorded(const QString &uuid, const StoreResult &result)
{
    m_results.insert(uuid, result);
    const QString line = note(result);
    if (!line.isEmpty())
        errLine(line);
    // The last result either ends the wait early or, when the timeout has already run `done`, only
    // announces settled().
    if (!allIn())
        return;
    if (m_done)
        finish();
    else if (m_reported)
        Q_EMIT settled();
}
