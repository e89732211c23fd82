/*
 * Coordinates the converter link asynchronously: LinkChecks runs the connection and identification
 * checks, BulkJob runs a transfer, and their results arrive as signals. Each request is refused
 * while busy() or ending, records what to do and sets the Activity. onIdentified then reports the
 * identity or a cancellation, runs the job, or refuses it. BulkJob's signals are forwarded, and
 * its finished signal returns the session to Idle.
 */
#include "session/ConverterSession.h"

#include "wire/LinkFrame.h"

#include <utility>

ConverterSession::ConverterSession(CommFactory factory, QObject *parent)
    : QObject(parent),
      m_link(std::move(factory)),
      m_commNoTable(makeCommNoTable())
{
    connect(&m_checks, &LinkChecks::exchangeMark, this, &ConverterSession::exchangeMark);
    connect(&m_checks, &LinkChecks::connectionChecked, this,
            &ConverterSession::onConnectionChecked);
    connect(&m_checks, &LinkChecks::identified, this, &ConverterSession::onIdentified);

    connect(&m_job, &BulkJob::exchangeMark, this, &ConverterSession::exchangeMark);
    connect(&m_job, &BulkJob::commError, this, &ConverterSession::commError);
    connect(&m_job, &BulkJob::keysInOperation, this, &ConverterSession::keysInOperation);
    // transferStarted carries m_state, which runJob set to WriteJob or ReadJob.
    connect(&m_job, &BulkJob::transferStarted, this, [this] { Q_EMIT transferStarted(m_state); });
    connect(&m_job, &BulkJob::progressStarted, this, &ConverterSession::progressStarted);
    connect(&m_job, &BulkJob::progress, this, &ConverterSession::progress);
    connect(&m_job, &BulkJob::itemRead, this, &ConverterSession::itemRead);
    connect(&m_job, &BulkJob::itemWritten, this, &ConverterSession::itemWritten);
    connect(&m_job, &BulkJob::writing, this, &ConverterSession::writing);
    connect(&m_job, &BulkJob::verifyStarted, this, &ConverterSession::verifyStarted);
    connect(&m_job, &BulkJob::finished, this, &ConverterSession::onJobFinished);
}

// Requests arriving while the members are torn down return at once on this flag.
ConverterSession::~ConverterSession() { m_ending = true; }

std::array<QString, ConverterSession::kCommNoCount> ConverterSession::makeCommNoTable()
{
    std::array<QString, kCommNoCount> table;
    table[0] = LinkFrame::hexValue(qint16(LinkChecks::kCheckCommNo));
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        table[std::size_t(k)] = LinkFrame::hexValue(qint16(BulkJob::commNoOf(k)));
    table[51] = LinkFrame::hexValue(qint16(BulkJob::kProbeCommNo));
    table[52] = QStringLiteral("0082");
    return table;
}

void ConverterSession::setActivity(Activity activity)
{
    // activityChanged is emitted only on a real change.
    if (m_activity == activity)
        return;
    m_activity = activity;
    Q_EMIT activityChanged(activity);
}

void ConverterSession::checkConnection()
{
    if (busy() || m_ending)
        return;
    m_cancelRequested = false;
    setActivity(Activity::ConnectionCheck);
    m_checks.communicate();
}

void ConverterSession::onConnectionChecked(bool online)
{
    setActivity(Activity::Idle);
    Q_EMIT connectionChecked(online);
}

void ConverterSession::startBulk(JobReport::Job job, const PointTable &toWrite,
                                 bool verifyAfterWrite)
{
    if (busy() || m_ending)
        return;
    m_jobKind = job;
    // Kept for onIdentified, which runs the job only after identification accepts the link.
    m_toWrite = toWrite;
    m_verify = verifyAfterWrite;
    m_identifyOnly = false;
    identify();
}

void ConverterSession::continueBulk(JobReport::Job job, const PointTable &toWrite,
                                    bool verifyAfterWrite)
{
    if (busy() || m_ending)
        return;
    // Already online, identification is skipped; otherwise this is startBulk.
    if (!isOnline()) {
        startBulk(job, toWrite, verifyAfterWrite);
        return;
    }
    m_jobKind = job;
    m_toWrite = toWrite;
    m_verify = verifyAfterWrite;
    m_identifyOnly = false;
    // Cleared here because identify, which normally clears it, is not called.
    m_cancelRequested = false;
    runJob();
}

void ConverterSession::checkIdentity()
{
    if (busy() || m_ending)
        return;
    m_identifyOnly = true;
    identify();
}

void ConverterSession::identify()
{
    m_cancelRequested = false;
    m_link.forgetLastJob();
    setActivity(Activity::Identification);
    m_checks.communicate1();
}

void ConverterSession::onIdentified()
{
    if (m_identifyOnly) {
        // An identity-only check closes the port unless the link is held or kept open.
        if (!m_link.isLinkHeld() && !m_link.keepsOpen())
            m_link.closePort();
        setActivity(Activity::Idle);
        Q_EMIT identityChecked(isOnline());
        return;
    }
    // A cancel during identification ends the job before it starts; the report carries only the
    // job kind and End::Cancelled.
    if (m_cancelRequested) {
        JobReport report;
        report.job = m_jobKind;
        report.end = JobReport::End::Cancelled;
        if (!m_link.isLinkHeld())
            m_link.closePort();
        setActivity(Activity::Idle);
        Q_EMIT jobFinished(report);
        return;
    }
    if (isOnline()) {
        runJob();
        return;
    }
    setActivity(Activity::Idle);
    // The mismatch is cleared once reported, so it does not carry over to a later refusal.
    if (modelMismatch()) {
        m_checks.clearModelMismatch();
        Q_EMIT bulkRefused(Refusal::WrongModel);
    } else {
        Q_EMIT bulkRefused(Refusal::NoConnection);
    }
}

void ConverterSession::runJob()
{
    // The link is held before the job starts; m_state is WriteJob for a download and ReadJob for
    // any other job.
    m_link.hold();
    m_state = m_jobKind == JobReport::Job::Download ? WriteJob : ReadJob;
    setActivity(Activity::Job);
    m_job.start(m_jobKind, m_toWrite, m_verify);
}

void ConverterSession::onJobFinished(const JobReport &report)
{
    m_state = NoJob;
    setActivity(Activity::Idle);
    Q_EMIT jobFinished(report);
}

void ConverterSession::cancel()
{
    if (!busy() || m_ending)
        return;
    // During a job the cancel takes effect between exchanges; before one, abort gives up an unsent
    // request and onIdentified sees the flag.
    m_cancelRequested = true;
    if (m_job.isRunning())
        m_job.cancel();
    else
        m_link.abort();
}

void ConverterSession::shutdown()
{
    m_ending = true;
    m_checks.setOffline();
    m_job.stop();
    m_state = NoJob;
    m_link.shutdown();
    // Set directly, so no activityChanged is emitted.
    m_activity = Activity::Idle;
}

void ConverterSession::closeRefused()
{
    if (!isOnline() && m_link.isLinkActive())
        m_link.resumeHold();
}
