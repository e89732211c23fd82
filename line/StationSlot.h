#pragma once

#include "job/JobPhase.h"
#include "job/JobVerdict.h"
#include "line/LineJob.h"
#include "session/ConverterSession.h"
#include "session/JobEngine.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

// One slot of the line station: its port, its own converter session and job engine, and what it
// shows. Idle, it polls its port with the identification check about once a second (nothing is
// written); a job is the engine's, started with the plan the station made.
class StationSlot : public QObject {
    Q_OBJECT
public:
    enum class State { Empty, Present, WaitingForTag, Running, Pass, Fail, Disconnected };
    using Phase = JobPhase;
    using PortResolver = std::function<QString(const QString &port)>;

    static constexpr std::chrono::milliseconds kPollInterval{1000};

    StationSlot(int number, LineJob::Port port, PortResolver resolver, QObject *parent = nullptr);
    ~StationSlot() override;

    int number() const { return m_number; }
    const LineJob::Port &port() const { return m_port; }
    State state() const { return m_state; }
    Phase phase() const { return m_phase; }
    int item() const { return m_item; }  // items done in the phase
    QString tag() const { return m_tag; }
    // Why the last job failed, or what is wrong with the unit present, on one line.
    QString reason() const { return m_reason; }
    // The last verdict's tag and word, kept when the unit is gone.
    QString lastTag() const { return m_lastTag; }
    std::optional<bool> lastPassed() const { return m_lastPassed; }
    // The last verdict's standing in words: "PASS", "FAIL", "written, not verified"; empty before
    // the first.
    QString verdictText() const;
    // The last verdict with its reason: "FAIL: X5 refused (code 3)".
    QString lastVerdictText() const { return m_lastVerdictText; }
    qint16 modelCode() const { return m_modelCode; }
    // Ordinal of the moment the slot last became present without a tag; 0 when it is not so.
    quint64 presentOrder() const { return m_state == State::WaitingForTag ? m_presentOrder : 0; }
    bool hasPendingTag() const { return m_pending.has_value(); }
    // A unit answered the last check and no job runs or waits.
    bool unitPresent() const { return m_unitPresent; }
    bool busy() const { return m_state == State::Running || m_pending.has_value(); }

    JobEngine &engine() { return m_engine; }
    ConverterSession &session() { return m_session; }

    // Polling on or off (off: the port is left alone).
    void setPolling(bool on);
    // The identification check now, when the slot is idle; the timer calls it.
    void poll();
    // Starts the job, after the check in flight when there is one.
    void startJob(const JobPlan &plan);
    // A running job ends after the exchange on the line; a tag waiting for its start is given
    // back.
    void cancel();
    // The program ends: a running job ends with its report.
    void endProgram();

    static QString stateText(State state);
    static QString phaseText(Phase phase);

Q_SIGNALS:
    void changed(int number);
    // A unit answered after none did: the slot waits for a tag.
    void becamePresent(int number);
    void tagGivenBack(int number, const QString &tag);
    // A job of the slot ended, with its verdict: passed by the one pass rule, why not, and the
    // verdict in words ("PASS", "FAIL: X5 refused (code 3)", "written, not verified").
    void jobEnded(int number, const JobResult &result, bool passed, const QString &reason,
                  const QString &verdict);

private:
    void onIdentityChecked(bool online);
    void onStarted(const JobResult &job);
    void onFinished(const JobResult &result);
    bool deviceGone() const;
    void setState(State state);

    int m_number;
    LineJob::Port m_port;
    PortResolver m_resolver;
    ConverterSession m_session;
    JobEngine m_engine{m_session};
    QTimer m_poll;
    State m_state = State::Empty;
    Phase m_phase = Phase::Checking;
    int m_item = 0;
    QString m_tag;
    QString m_reason;
    QString m_lastTag;
    std::optional<bool> m_lastPassed;
    JobVerdict::Standing m_lastStanding = JobVerdict::Standing::Fail;
    QString m_lastVerdictText;
    qint16 m_modelCode = 0;
    quint64 m_presentOrder = 0;
    bool m_unitPresent = false;
    std::optional<JobPlan> m_pending;
    bool m_ending = false;
};
