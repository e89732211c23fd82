#include "cli/PortRun.h"

#include "cli/CliMessages.h"
#include "cli/OutcomeJudge.h"
#include "model/DataFile.h"
#include "platform/PortSetting.h"
#include "platform/SettingsStore.h"
#include "session/LNZCom.h"
#include "texts/FileErrorText.h"
#include "texts/PortText.h"

PortRun::PortRun(const CliOptions &options, const QString &port, const SettingsStore &settings,
                 const std::optional<PointTable> &expected, QObject *parent)
    : QObject(parent),
      m_options(options),
      m_settings(settings),
      m_session([this]() -> CommObject * {
          auto *com = new LNZCom(
              [this](const QString &p) { return PortSetting::deviceFor(m_settings, p); });
          // The session does not keep the station address; the replies carry it.
          connect(com, &CommObject::replied, this, &PortRun::onReplied);
          return com;
      })
{
    m_outcome.port = port;
    m_outcome.command = options.command;
    m_outcome.expected = expected;
    m_outcome.device = PortSetting::deviceFor(settings, port);
    m_session.setPortName(port);
    connect(&m_session, &ConverterSession::connectionChecked, this, &PortRun::onConnectionChecked);
    connect(&m_session, &ConverterSession::identityChecked, this, &PortRun::onIdentityChecked);
    connect(&m_session, &ConverterSession::bulkRefused, this, &PortRun::onBulkRefused);
    connect(&m_session, &ConverterSession::jobFinished, this, &PortRun::onJobFinished);
    connect(&m_session, &ConverterSession::verifyStarted, this,
            [this] { m_phase = Phase::Reading; });
    connect(&m_session, &ConverterSession::progress, this, [this](int done) {
        if (m_options.command == CliOptions::Command::Write && m_phase == Phase::Reading &&
            !m_readingAsFound && done >= PointTable::kFirstItem && done <= PointTable::kLastItem)
            m_outcome.readCodes.at(std::size_t(done)) = m_lastCode;
        Q_EMIT progress(m_phase, done);
    });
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
    if (m_finished || m_cancelled)
        return;
    m_cancelled = true;
    m_session.cancel();
}

void PortRun::onReplied(const LinkReply &reply)
{
    if (!reply.none() && reply.text.size() >= 2)
        m_outcome.station = reply.text.at(1);
    // This slot runs before the session's, which then reports the item's progress.
    m_lastCode = reply.code;
}

void PortRun::onConnectionChecked(bool online)
{
    m_outcome.connected = online;
    // The next check would clear the session's cancel: the run stops here instead.
    if (m_cancelled) {
        finishCancelled();
        return;
    }
    switch (m_options.command) {
    case CliOptions::Command::Info:
        m_session.checkIdentity();
        return;
    case CliOptions::Command::Read:
        m_phase = Phase::Reading;
        m_session.startBulk(JobReport::Job::Upload);
        return;
    case CliOptions::Command::Write:
        if (m_options.asFound) {
            // One more upload on the same link, with its own identification check.
            m_phase = Phase::Reading;
            m_readingAsFound = true;
            m_session.startBulk(JobReport::Job::Upload);
            return;
        }
        startWrite();
        return;
    case CliOptions::Command::Verify:
    case CliOptions::Command::Compare:
        m_phase = Phase::Reading;
        m_session.startBulk(JobReport::Job::ReadBack);
        return;
    case CliOptions::Command::Fit:
    case CliOptions::Command::History:
        // FitRun and HistoryRun open no port.
        break;
    }
}

void PortRun::onIdentityChecked(bool online)
{
    m_outcome.modelCode = m_session.modelCode();
    const OutcomeJudge::Verdict v = OutcomeJudge::judgeIdentity(online, m_outcome.modelCode);
    m_outcome.code = v.code;
    m_outcome.outcome = v.outcome;
    if (v.outcome == QLatin1String("wrong-model"))
        m_outcome.message = CliMessages::wrongModel(m_outcome.modelCode);
    else if (!online)
        m_outcome.message = noConnectionMessage();
    finish();
}

void PortRun::onBulkRefused(ConverterSession::Refusal why)
{
    m_outcome.modelCode = m_session.modelCode();
    const OutcomeJudge::Verdict v = OutcomeJudge::judge(why);
    m_outcome.code = v.code;
    m_outcome.outcome = v.outcome;
    m_outcome.message = why == ConverterSession::Refusal::WrongModel
                            ? CliMessages::wrongModel(m_outcome.modelCode)
                            : noConnectionMessage();
    finish();
}

void PortRun::startWrite()
{
    m_phase = Phase::Writing;
    m_session.startBulk(JobReport::Job::Download, m_outcome.expected.value_or(PointTable()),
                        m_options.verify);
}

void PortRun::onAsFoundRead(const JobReport &report)
{
    m_readingAsFound = false;
    m_outcome.modelCode = m_session.modelCode();
    if (report.fullySucceeded()) {
        PointTable found;
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
            found.setValue(k, *report.values.at(std::size_t(k)));
        m_outcome.asFound = found;
    }
    if (m_cancelled) {
        finishCancelled();
        return;
    }
    if (!m_outcome.asFound) {
        // Asked for the table as found and did not get it: nothing is written, and the run
        // reports a write that sent no item.
        JobReport write;
        write.job = JobReport::Job::Download;
        write.end = report.end;
        write.duration = report.duration;
        m_asFoundFailed = true;
        onJobFinished(write);
        return;
    }
    startWrite();
}

void PortRun::onJobFinished(const JobReport &report)
{
    if (m_readingAsFound) {
        onAsFoundRead(report);
        return;
    }
    m_outcome.modelCode = m_session.modelCode();
    m_outcome.report = report;
    const OutcomeJudge::Verdict v = OutcomeJudge::judge(report, m_outcome.expected);
    m_outcome.code = v.code;
    m_outcome.outcome = v.outcome;
    m_outcome.messageLines = jobMessage(report);
    if (m_asFoundFailed)
        m_outcome.messageLines.prepend(CliMessages::asFoundNotRead());
    m_outcome.message = m_outcome.messageLines.join(QLatin1Char(' '));
    if (m_options.command == CliOptions::Command::Read && v.code == ExitCode::Success)
        saveOutput(report);
    finish();
}

QStringList PortRun::jobMessage(const JobReport &report) const
{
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
    const QString device =
        m_session.lastDevice().isEmpty() ? m_outcome.device : m_session.lastDevice();
    return CliMessages::noConnection(device, m_session.lastPortError());
}

void PortRun::saveOutput(const JobReport &report)
{
    if (m_options.output.isEmpty())
        return;
    const QString path = m_options.outputFor(m_outcome.port);
    PointTable table;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        table.setValue(k, report.values.at(std::size_t(k)).value_or(0));
    const DataFile::WriteResult written = DataFile::write(path, table);
    m_outcome.file = path;
    if (!written.ok()) {
        m_outcome.code = ExitCode::UsageOrFile;
        m_outcome.outcome = QStringLiteral("file-error");
        m_outcome.message = FileErrorText::oneLine(path, FileErrorText::write(written));
        m_outcome.messageLines.clear();
    }
}

void PortRun::finishCancelled()
{
    if (m_options.command == CliOptions::Command::Info) {
        m_outcome.code = ExitCode::ItemsFailed;
        m_outcome.outcome = QStringLiteral("cancelled");
        finish();
        return;
    }
    // The job never started: every item is reported as not sent.
    JobReport report;
    switch (m_options.command) {
    case CliOptions::Command::Write:
        report.job = JobReport::Job::Download;
        break;
    case CliOptions::Command::Verify:
    case CliOptions::Command::Compare:
        report.job = JobReport::Job::ReadBack;
        break;
    default:
        report.job = JobReport::Job::Upload;
        break;
    }
    report.end = JobReport::End::Cancelled;
    onJobFinished(report);
}

void PortRun::finish()
{
    if (!m_session.lastDevice().isEmpty())
        m_outcome.device = m_session.lastDevice();
    m_outcome.portError = m_session.lastPortError();
    m_outcome.elapsed = std::chrono::milliseconds(m_clock.elapsed());
    m_finished = true;
    Q_EMIT finished();
}
