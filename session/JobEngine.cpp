#include "session/JobEngine.h"

#include <utility>

#include "platform/ContentHash.h"

#include <QFileInfo>
#include <QTimer>
#include <QUuid>

JobEngine::JobEngine(ConverterSession &session, QObject *parent)
    : QObject(parent),
      m_session(session)
{
    qRegisterMetaType<JobResult>();
    connect(&m_session, &ConverterSession::jobFinished, this, &JobEngine::onJobFinished);
    connect(&m_session, &ConverterSession::bulkRefused, this, &JobEngine::onRefused);
    connect(&m_session, &ConverterSession::writing, this, [this](int item, qint16 value) {
        if (!m_result)
            return;
        // Writes go out only to a converter the check accepted: what it found is noted before
        // the first, so a job the program never finishes is recorded with it.
        if (!std::exchange(m_identified, true)) {
            noteIdentity();
            Q_EMIT identified(*m_result);
        }
        Q_EMIT writing(m_result->uuid, item, value);
    });
    connect(&m_session, &ConverterSession::transferStarted, this, [this] {
        if (!m_result)
            return;
        enterPhase(m_readingAsFound          ? JobPhase::AsFound
                   : m_result->plan.writes() ? JobPhase::Writing
                                             : JobPhase::Reading);
    });
    connect(&m_session, &ConverterSession::verifyStarted, this, [this] {
        if (m_result)
            enterPhase(JobPhase::ReadingBack);
    });
    connect(&m_session, &ConverterSession::progress, this, [this](int done) {
        if (m_result)
            Q_EMIT progress(done);
    });
}

void JobEngine::enterPhase(JobPhase phase)
{
    // The writes after an as-found read start the session's transfer again: one phase, told once.
    if (std::exchange(m_phase, phase) != phase)
        Q_EMIT phaseChanged(phase);
}

JobReport::Job JobEngine::sessionJob() const
{
    switch (m_result->plan.kind) {
    case JobPlan::Kind::Read:
        return JobReport::Job::Upload;
    case JobPlan::Kind::Write:
        return m_readingAsFound ? JobReport::Job::ReadBack : JobReport::Job::Download;
    case JobPlan::Kind::Verify:
    case JobPlan::Kind::Compare:
        break;
    }
    return JobReport::Job::ReadBack;
}

bool JobEngine::start(const JobPlan &plan) { return start(plan, true); }

bool JobEngine::start(const JobPlan &plan, bool run)
{
    if (m_result || m_session.busy())
        return false;
    JobResult job;
    job.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Milliseconds only, so the time kept and the time hashed are the same.
    job.started = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), Qt::UTC);
    job.plan = plan;
    m_result = job;
    m_identified = false;
    m_cancelled = false;
    m_readingAsFound = plan.writes() && plan.asFound;
    if (!plan.port.isEmpty())
        m_session.setPortName(plan.port);
    Q_EMIT started(*m_result);
    m_phase.reset();
    enterPhase(JobPhase::Checking);
    if (!run)
        return true;
    if (m_readingAsFound)
        m_session.startBulk(JobReport::Job::ReadBack);
    else
        startMain();
    return true;
}

void JobEngine::startMain()
{
    // After the as-found read the converter is the one this job's check accepted: one check
    // per job, and it came before any write.
    const bool checked = std::exchange(m_readingAsFound, false);
    if (m_cancelled) {
        finishUnsent(JobReport::End::Cancelled);
        return;
    }
    const JobPlan &plan = m_result->plan;
    const bool verify = plan.writes() && plan.readBack;
    if (checked)
        m_session.continueBulk(sessionJob(), plan.table, verify);
    else
        m_session.startBulk(sessionJob(), plan.table, verify);
}

void JobEngine::noteIdentity()
{
    JobResult &r = *m_result;
    r.modelCode = m_session.modelCode();
    r.connected = r.modelCode != 0 || m_session.isOnline();
    const QChar station = m_session.stationSeen();
    r.station = station.isNull() ? std::nullopt : std::optional<QChar>(station);
    r.device = m_session.lastDevice();
    r.portError = m_session.lastPortError();
}

void JobEngine::onJobFinished(const JobReport &report)
{
    if (!m_result)
        return;
    noteIdentity();
    if (!m_readingAsFound) {
        finish(report);
        return;
    }
    m_result->asFoundReport = report;
    if (const std::optional<PointTable> found = m_result->asFound();
        found && !m_cancelled && report.end == JobReport::End::Completed) {
        Q_EMIT asFoundRead(*found);
        enterPhase(JobPhase::Writing);
        // After the listeners of this report: the session ends the read before the writes.
        QTimer::singleShot(0, this, [this] {
            if (m_result && m_readingAsFound)
                startMain();
        });
        return;
    }
    // Without the values as found nothing is written: a write that sent no item and ended as
    // the read did.
    const bool cancelledAfter = m_cancelled && report.end == JobReport::End::Completed;
    finishUnsent(cancelledAfter ? JobReport::End::Cancelled : report.end, report.duration);
}

void JobEngine::onRefused(ConverterSession::Refusal why)
{
    if (!m_result)
        return;
    noteIdentity();
    finishUnsent(why == ConverterSession::Refusal::WrongModel ? JobReport::End::WrongModel
                                                              : JobReport::End::NoConnection);
}

void JobEngine::startCancelled(const JobPlan &plan)
{
    if (!start(plan, false))
        return;
    m_readingAsFound = false;  // no as-found read began
    finishUnsent(JobReport::End::Cancelled);
}

void JobEngine::cancel()
{
    if (!m_result)
        return;
    m_cancelled = true;
    if (m_session.busy())
        m_session.cancel();
}

void JobEngine::endProgram()
{
    // A bulk job on the line reports End::Ended from here, through onJobFinished.
    m_session.shutdown();
    if (m_result)
        finishUnsent(JobReport::End::Ended);
}

void JobEngine::finishUnsent(JobReport::End end, std::chrono::milliseconds duration)
{
    if (m_readingAsFound) {
        // The as-found read ends as the job does; between it and the writes its report is kept.
        if (!m_result->asFoundReport) {
            JobReport found;
            found.job = JobReport::Job::ReadBack;
            found.end = end;
            m_result->asFoundReport = found;
        }
        m_readingAsFound = false;
    }
    JobReport report;
    report.job = sessionJob();
    report.end = end;
    report.duration = duration;
    finish(report);
}

void JobEngine::finish(const JobReport &report)
{
    JobResult done = std::move(*m_result);
    m_result.reset();
    done.report = report;
    if (done.plan.writes())
        done.report.written = done.plan.table;
    if (done.plan.kind == JobPlan::Kind::Read && !done.plan.outputPath.isEmpty() &&
        report.fullySucceeded()) {
        PointTable table;
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
            table.setValue(k, *report.values.at(std::size_t(k)));
        done.output = DataFile::write(done.plan.outputPath, table);
        // The record names the bytes written, or no file when they could not be.
        done.plan.source =
            done.output->ok()
                ? JobPlan::Source{QFileInfo(done.plan.outputPath).fileName(),
                                  ContentHash::sha256Hex(DataFile::format(table)), std::nullopt}
                : JobPlan::Source{};
    }
    Q_EMIT finished(done);
}
