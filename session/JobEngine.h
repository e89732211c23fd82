#pragma once

#include "job/JobPhase.h"
#include "session/ConverterSession.h"
#include "session/JobPlan.h"
#include "session/JobResult.h"

#include <QObject>
#include <optional>

// Runs a job plan on one converter session: the identification check, the as-found read, the
// writes, the read-back, in that order, and ends with one JobResult. Every front (the window,
// the command line, the line station) starts its jobs here; the records observe it.
class JobEngine : public QObject {
    Q_OBJECT
public:
    explicit JobEngine(ConverterSession &session, QObject *parent = nullptr);

    // Ignored while a job runs or the session is busy with a check.
    bool start(const JobPlan &plan);
    bool isRunning() const { return m_result.has_value(); }
    // After the exchange on the line; a job then ends as cancelled, unless every item was done.
    void cancel();
    // A job stopped before its first frame (cancelled while the port was being checked): started
    // and finished at once, sending nothing, so that it is recorded like any other.
    void startCancelled(const JobPlan &plan);
    // The program ends: a running job ends now with End::Ended and what it did so far, reported
    // and so recorded like any other; then the session lets the port go.
    void endProgram();
    ConverterSession &session() const { return m_session; }

Q_SIGNALS:
    // Before the first frame of the job goes out; the journal notes the job here.
    void started(const JobResult &job);
    // The converter the job's check accepted, before the job's first write.
    void identified(const JobResult &job);
    // A write of the job is about to go out.
    void writing(const QString &uuid, int item, qint16 value);
    // The as-found read of a write is over and the writes follow.
    void asFoundRead(const PointTable &found);
    // The job moved to another part (Checking at its start); the fronts listen to these, not to
    // the session under the engine.
    void phaseChanged(JobPhase phase);
    // Items done in the current part.
    void progress(int done);
    void finished(const JobResult &result);

private:
    bool start(const JobPlan &plan, bool run);
    void onJobFinished(const JobReport &report);
    void onRefused(ConverterSession::Refusal why);
    void startMain();
    void noteIdentity();
    // Ends the job with no item of its main step sent: refused, cancelled or ended before it,
    // or after an as-found read that did not get every value.
    void finishUnsent(JobReport::End end, std::chrono::milliseconds duration = {});
    void finish(const JobReport &report);
    JobReport::Job sessionJob() const;
    void enterPhase(JobPhase phase);

    ConverterSession &m_session;
    std::optional<JobResult> m_result;
    bool m_readingAsFound = false;
    bool m_identified = false;  // noted before the job's first write
    bool m_cancelled = false;
    std::optional<JobPhase> m_phase;  // the last told
};
