/*
 * Drives one port's command through its own ConverterSession and the JobEngine built on it,
 * gathering the results into a PortOutcome. start runs the connection check; its answer sends info
 * to the identification check and every other command to a job built by plan. Either the identity
 * answer or the engine's finished signal fills the outcome and calls finish, which sets device,
 * port error and elapsed time and emits finished. cancel can come at any point and steers the run
 * to a cancelled end.
 */
#include "cli/PortRun.h"

#include "cli/CliMessages.h"
#include "cli/CliRecorder.h"
#include "cli/OutcomeJudge.h"
#include "platform/PortSetting.h"
#include "platform/SettingsStore.h"
#include "session/LNZCom.h"
#include "texts/FileErrorText.h"
#include "texts/PortText.h"

#include <QFileInfo>

PortRun::PortRun(const CliOptions &options, const QString &port, const SettingsStore &settings,
                 const std::optional<PointTable> &expected, const QString &fileSha256,
                 CliRecorder &recorder, QObject *parent)
    : QObject(parent),
      m_options(options),
      m_settings(settings),
      m_fileSha256(fileSha256),
      m_session([this]() -> CommObject * {
          return new LNZCom(
              [this](const QString &p) { return PortSetting::deviceFor(m_settings, p); });
      }),
      m_recorder(recorder)
{
    m_outcome.port = port;
    m_outcome.command = options.command;
    m_outcome.expected = expected;
    m_outcome.device = PortSetting::deviceFor(settings, port);
    m_session.setPortName(port);
    m_recorder.observe(m_engine);
    connect(&m_session, &ConverterSession::connectionChecked, this, &PortRun::onConnectionChecked);
    connect(&m_session, &ConverterSession::identityChecked, this, &PortRun::onIdentityChecked);
    connect(&m_engine, &JobEngine::finished, this, &PortRun::onJobFinished);
    // Any phase other than Writing counts as reading for the progress signal.
    connect(&m_engine, &JobEngine::phaseChanged, this, [this](JobPhase phase) {
        m_phase = phase == JobPhase::Writing ? Phase::Writing : Phase::Reading;
    });
    connect(&m_engine, &JobEngine::progress, this,
            [this](int done) { Q_EMIT progress(m_phase, done); });
}

void PortRun::start()
{
    m_clock.start();
    // The window's start-up connection check comes first, as its verdict carries into the
    // identification check.
    m_session.checkConnection();
}

void PortRun::cancel()
{
    // A finished or already cancelled run ignores further cancels.
    if (m_finished || m_cancelled)
        return;
    m_cancelled = true;
    // The cancel goes to whichever is active: the engine during a job, otherwise the session's
    // check in progress.
    if (m_engine.isRunning())
        m_engine.cancel();
    else
        m_session.cancel();
}

JobPlan PortRun::plan() const
{
    JobPlan plan;
    switch (m_options.command) {
    case CliOptions::Command::Write:
        plan.kind = JobPlan::Kind::Write;
        plan.readBack = m_options.verify;
        plan.asFound = m_options.asFound;
        break;
    case CliOptions::Command::Verify:
        plan.kind = JobPlan::Kind::Verify;
        break;
    case CliOptions::Command::Compare:
        plan.kind = JobPlan::Kind::Compare;
        break;
    default:
        plan.kind = JobPlan::Kind::Read;
        // Every command other than write, verify and compare runs as a read; only a read given
        // --output writes a file, named per port by outputFor.
        if (!m_options.output.isEmpty())
            plan.outputPath = m_options.outputFor(m_outcome.port);
        break;
    }
    // Without an expected table the plan gets an empty one and no source; with one, the source
    // names the data file and its hash.
    plan.table = m_outcome.expected.value_or(PointTable());
    if (m_outcome.expected)
        plan.source =
            JobPlan::Source{QFileInfo(m_options.file).fileName(), m_fileSha256, std::nullopt};
    plan.front = JobPlan::Front::CommandLine;
    plan.port = m_outcome.port;
    plan.tag = m_options.tag;
    plan.note = m_options.note;
    return plan;
}

void PortRun::onConnectionChecked(bool online)
{
    // The verdict is not used here: for info the identification check decides, and a job reports
    // its own connection state in its result.
    Q_UNUSED(online);
    if (m_options.command == CliOptions::Command::Info) {
        // Info cancelled during the connection check ends as cancelled with the ItemsFailed code,
        // without an identification check.
        if (m_cancelled) {
            m_outcome.code = ExitCode::ItemsFailed;
            m_outcome.outcome = JobRecord::word(JobOutcome::Cancelled);
            finish();
            return;
        }
        m_session.checkIdentity();
        return;
    }
    // Cancelled while the port was checked: the job is recorded as stopped before it began.
    if (m_cancelled)
        m_engine.startCancelled(plan());
    else
        m_engine.start(plan());
}

void PortRun::onIdentityChecked(bool online)
{
    m_outcome.modelCode = m_session.modelCode();
    // A model code read counts as an answer even when not online; e.g. the other model answering
    // gives connected true with outcome WrongModel.
    m_outcome.connected = online || m_outcome.modelCode != 0;
    if (!m_session.stationSeen().isNull())
        m_outcome.station = m_session.stationSeen();
    const OutcomeJudge::Verdict v = OutcomeJudge::judgeIdentity(online, m_outcome.modelCode);
    m_outcome.code = v.code;
    m_outcome.outcome = JobRecord::word(v.outcome);
    if (v.outcome == JobOutcome::WrongModel)
        m_outcome.message = CliMessages::wrongModel(m_outcome.modelCode);
    else if (!online)
        m_outcome.message = noConnectionMessage();
    finish();
}

void PortRun::onJobFinished(const JobResult &result)
{
    // The record is derived first because its outcome sets both the outcome word and the exit
    // code.
    const JobRecord record = m_recorder.recordOf(result);
    const JobReport &report = result.report;
    m_outcome.job = result.uuid;
    m_outcome.jobRecord = record;
    m_outcome.report = report;
    m_outcome.connected = result.connected;
    m_outcome.modelCode = result.modelCode;
    m_outcome.station = result.station;
    m_outcome.asFound = result.asFound();
    m_outcome.outcome = JobRecord::word(record.outcome);
    m_outcome.code = OutcomeJudge::exitCodeOf(record.outcome);
    // WrongModel and NoConnection get one message each; other ends get the job's lines, with the
    // as-found failure put first.
    if (report.end == JobReport::End::WrongModel) {
        m_outcome.message = CliMessages::wrongModel(m_outcome.modelCode);
    } else if (report.end == JobReport::End::NoConnection) {
        m_outcome.message = noConnectionMessage();
    } else {
        m_outcome.messageLines = jobMessage(report);
        if (result.asFoundFailed())
            m_outcome.messageLines.prepend(CliMessages::asFoundNotRead());
        m_outcome.message = m_outcome.messageLines.join(QLatin1Char(' '));
    }
    // A read whose output file failed exits UsageOrFile with the file error as its only message,
    // while the outcome keeps the record's word; e.g. an ok read with a failed file reports
    // outcome ok and exit UsageOrFile.
    if (result.plan.kind == JobPlan::Kind::Read && !result.plan.outputPath.isEmpty()) {
        m_outcome.file = result.plan.outputPath;
        // The job's word stays its record's; the file it could not write is said beside it.
        if (result.output && !result.output->ok()) {
            m_outcome.code = ExitCode::UsageOrFile;
            m_outcome.fileError = FileErrorText::oneLine(result.plan.outputPath,
                                                         FileErrorText::write(*result.output));
            m_outcome.message = m_outcome.fileError;
            m_outcome.messageLines.clear();
        }
    }
    finish();
}

QStringList PortRun::jobMessage(const JobReport &report) const
{
    // Keys found at the probe get only their own message, without the port detail.
    if (report.end == JobReport::End::KeysAtProbe)
        return {CliMessages::keysAtProbe()};
    QString portDetail;
    if (!m_session.lastPortError().isEmpty())
        portDetail = PortText::oneLine(m_session.lastDevice(), m_session.lastPortError());
    // Compare prints its own table; its message only counts.
    return CliMessages::jobLines(report, m_outcome.expected,
                                 m_options.command == CliOptions::Command::Compare, portDetail);
}

QString PortRun::noConnectionMessage() const
{
    // Falls back to the device derived from settings when the session never tried one.
    const QString device =
        m_session.lastDevice().isEmpty() ? m_outcome.device : m_session.lastDevice();
    return CliMessages::noConnection(device, m_session.lastPortError());
}

void PortRun::finish()
{
    // The device the session actually tried replaces the one derived from settings.
    if (!m_session.lastDevice().isEmpty())
        m_outcome.device = m_session.lastDevice();
    m_outcome.portError = m_session.lastPortError();
    m_outcome.elapsed = std::chrono::milliseconds(m_clock.elapsed());
    // Set before the signal, so handlers already see isFinished true and a later cancel does
    // nothing.
    m_finished = true;
    Q_EMIT finished();
}
