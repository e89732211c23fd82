#include "line/StationSlot.h"

#include "platform/MessageCatalogue.h"
#include "session/LNZCom.h"
#include "texts/VerdictText.h"

#include <QFileInfo>

namespace {
// Which slot became present last, across the station.
quint64 g_presentOrder = 0;

QString t(MessageId id) { return MessageCatalogue::text(id); }
}  // namespace

StationSlot::StationSlot(int number, LineJob::Port port, PortResolver resolver, QObject *parent)
    : QObject(parent),
      m_number(number),
      m_port(std::move(port)),
      m_resolver(std::move(resolver)),
      m_session([this]() -> CommObject * { return new LNZCom(m_resolver); })
{
    m_session.setPortName(m_port.name);
    // An idle slot's port stays open between its checks: no lock file written, synced and
    // removed, no terminal set up, once a second per slot. Another program finds it busy.
    m_session.setKeepPortOpen(true);
    m_poll.setInterval(kPollInterval);
    connect(&m_poll, &QTimer::timeout, this, &StationSlot::poll);
    connect(&m_session, &ConverterSession::identityChecked, this, &StationSlot::onIdentityChecked);
    connect(&m_engine, &JobEngine::started, this, &StationSlot::onStarted);
    connect(&m_engine, &JobEngine::finished, this, &StationSlot::onFinished);
    connect(&m_engine, &JobEngine::phaseChanged, this, [this](JobPhase phase) {
        m_phase = phase;
        m_item = 0;
        Q_EMIT changed(m_number);
    });
    connect(&m_engine, &JobEngine::progress, this, [this](int done) {
        m_item = done;
        Q_EMIT changed(m_number);
    });
}

StationSlot::~StationSlot() { m_ending = true; }

void StationSlot::setState(State state)
{
    m_state = state;
    Q_EMIT changed(m_number);
}

void StationSlot::setPolling(bool on)
{
    if (on)
        m_poll.start();
    else
        m_poll.stop();
}

void StationSlot::poll()
{
    if (m_ending || m_engine.isRunning() || m_session.busy())
        return;
    m_session.checkIdentity();
}

bool StationSlot::deviceGone() const
{
    // A path that is gone is an adapter unplugged (its by-id name goes with it); a port name
    // that is no path (COMn on Windows) cannot tell.
    const QString device = m_resolver ? m_resolver(m_port.name) : m_port.name;
    return device.startsWith(QLatin1Char('/')) && !QFileInfo::exists(device);
}

void StationSlot::onIdentityChecked(bool online)
{
    if (m_ending || m_engine.isRunning())
        return;
    m_modelCode = m_session.modelCode();
    const bool wasPresent = m_unitPresent;
    m_unitPresent = online;
    if (m_pending) {
        // A scan that reached the slot is a job, whatever the poll before it found: the job's
        // own check says whether a unit answers, and its record keeps that.
        JobPlan plan = *m_pending;
        m_pending.reset();
        m_engine.start(plan);
        return;
    }
    if (online) {
        // The same unit still there keeps its verdict and its reason; a new one starts afresh.
        if (!wasPresent || m_state == State::Empty || m_state == State::Disconnected ||
            m_state == State::Present) {
            m_reason.clear();
            m_presentOrder = ++g_presentOrder;
            m_tag.clear();
            setState(State::WaitingForTag);
            Q_EMIT becamePresent(m_number);
        }
        return;
    }
    if (m_session.modelMismatch() || m_modelCode != 0) {
        // Another model answered: said at once, never a tag for it.
        m_reason = t(MessageId::ReasonWrongModel).arg(m_modelCode);
        setState(State::Present);
        return;
    }
    const State next = deviceGone() ? State::Disconnected : State::Empty;
    // A port that would not open (held by another program: the main window, another station)
    // says why, in the system's words.
    const QString portError = next == State::Empty ? m_session.lastPortError() : QString();
    const bool unitGone = m_state == State::WaitingForTag || m_state == State::Present;
    if (m_state != next || !m_tag.isEmpty() || (!portError.isEmpty() && m_reason != portError)) {
        m_tag.clear();
        if (unitGone || !portError.isEmpty())
            m_reason = portError;
        setState(next);
    }
}

void StationSlot::startJob(const JobPlan &plan)
{
    m_tag = plan.tag;
    m_reason.clear();
    if (m_session.busy()) {
        // The poll's check is on the line: the job follows it, on what it found.
        m_pending = plan;
        Q_EMIT changed(m_number);
        return;
    }
    if (!m_engine.start(plan)) {
        m_pending = plan;
        Q_EMIT changed(m_number);
    }
}

void StationSlot::cancel()
{
    if (m_pending) {
        m_pending.reset();
        const QString tag = m_tag;
        m_tag.clear();
        Q_EMIT tagGivenBack(m_number, tag);
        Q_EMIT changed(m_number);
        return;
    }
    m_engine.cancel();
}

void StationSlot::endProgram()
{
    m_poll.stop();
    m_pending.reset();
    m_engine.endProgram();
    m_ending = true;
}

void StationSlot::onStarted(const JobResult &job)
{
    m_tag = job.plan.tag;
    setState(State::Running);
}

void StationSlot::onFinished(const JobResult &result)
{
    const JobVerdict verdict = result.verdict();
    const bool gone = deviceGone();
    const bool passed = verdict.passes();
    m_reason = passed ? QString() : VerdictText::reason(verdict, result.modelCode, gone);
    m_lastStanding = verdict.standing();
    m_lastVerdictText = VerdictText::verdictWithReason(verdict, result.modelCode, gone);
    m_modelCode = result.modelCode;
    m_lastTag = m_tag;
    m_lastPassed = passed;
    m_unitPresent = result.connected && result.report.end != JobReport::End::NoConnection;
    // An adapter pulled during the job: the slot says so, the verdict stays beside it.
    m_state = gone ? State::Disconnected : passed ? State::Pass : State::Fail;
    Q_EMIT jobEnded(m_number, result, passed, m_reason, m_lastVerdictText);
    Q_EMIT changed(m_number);
}

QString StationSlot::verdictText() const
{
    return m_lastPassed ? VerdictText::standing(m_lastStanding) : QString();
}

QString StationSlot::stateText(State state)
{
    switch (state) {
    case State::Empty:
        return t(MessageId::SlotEmpty);
    case State::Present:
        return t(MessageId::SlotPresent);
    case State::WaitingForTag:
        return t(MessageId::SlotWaiting);
    case State::Running:
        return t(MessageId::SlotRunning);
    case State::Pass:
        return t(MessageId::SlotPass);
    case State::Fail:
        return t(MessageId::SlotFail);
    case State::Disconnected:
        return t(MessageId::SlotDisconnected);
    }
    return {};
}

QString StationSlot::phaseText(Phase phase)
{
    switch (phase) {
    case Phase::Checking:
        return t(MessageId::SlotPresent);
    case Phase::AsFound:
        return t(MessageId::PhaseAsFound);
    case Phase::Writing:
        return t(MessageId::PhaseWrite);
    // A station's job is a write; a read shows as the read before one.
    case Phase::Reading:
        return t(MessageId::PhaseAsFound);
    case Phase::ReadingBack:
        return t(MessageId::PhaseReadBack);
    }
    return {};
}
