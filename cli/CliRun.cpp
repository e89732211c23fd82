/*
 * Runs one command on all given ports at once. The data file is checked first, and a bad file ends
 * the run with a usage-or-file code before any recorder or port run exists. Otherwise one PortRun
 * per port feeds a shared progress line. When the last run finishes, the outcomes are gathered in
 * port order and the worst code is kept. The results are printed once the recorder has their
 * records or its wait runs out, and finished() is emitted only on settled().
 */
#include "cli/CliRun.h"

#include "cli/OutcomeJudge.h"

#include "cli/CliRecorder.h"
#include "cli/PortRun.h"
#include "cli/ProgressLine.h"
#include "cli/ResultWriter.h"
#include "platform/MessageCatalogue.h"
#include "platform/PortSetting.h"
#include "texts/DataFileCheck.h"

#include <QTimer>
#include <cstdio>

CliRun::CliRun(const CliOptions &options, const SettingsStore &settings, QObject *parent)
    : QObject(parent),
      m_options(options),
      m_settings(settings)
{
    m_stdout.open(stdout, QIODevice::WriteOnly);
    m_stderr.open(stderr, QIODevice::WriteOnly);
}

CliRun::~CliRun() = default;

void CliRun::out(const QString &text)
{
    if (m_stdoutClosed)
        return;
    // A reader gone (EPIPE: SIGPIPE is ignored): nothing more is written there; the records are
    // still stored and the exit code stays the run's.
    if (m_stdout.write(text.toLocal8Bit()) < 0 || !m_stdout.flush())
        m_stdoutClosed = true;
}

void CliRun::err(const QString &text)
{
    if (m_stderrClosed)
        return;
    if (m_stderr.write(text.toLocal8Bit()) < 0 || !m_stderr.flush())
        m_stderrClosed = true;
}

void CliRun::start()
{
    // Only commands that need a data file read it here, with its values checked against the
    // settable range; otherwise m_expected stays empty.
    if (m_options.needsFile()) {
        const DataFileCheck::Result file =
            DataFileCheck::read(m_options.file, DataFileCheck::Range::Settable);
        if (!file.ok) {
            refuseFile(DataFileCheck::oneLine(m_options.file, file));
            return;
        }
        m_expected = file.table;
        m_fileSha256 = file.sha256;
    }
    // One observer records every port's job; jobs a stopped program left go on record first.
    m_recorder = new CliRecorder(m_options, m_settings, this);
    m_recorder->recoverInterrupted();
    // The live line is drawn only on a terminal and only when quiet is off, so redirected standard
    // error gets no progress text.
    m_progress = new ProgressLine(m_options.ports,
                                  !m_options.quiet && ProgressLine::stderrIsTerminal(), this);
    for (int i = 0; i < m_options.ports.size(); ++i) {
        auto *run = new PortRun(m_options, m_options.ports.at(i), m_settings, m_expected,
                                m_fileSha256, *m_recorder, this);
        m_runs << run;
        // Progress reads, for example, "write 12/50" while writing and "read 12/50" in any other
        // phase; `i` ties it to the port's slot.
        connect(run, &PortRun::progress, this, [this, i](PortRun::Phase phase, int done) {
            m_progress->setState(i,
                                 QStringLiteral("%1 %2/50")
                                     .arg(phase == PortRun::Phase::Writing ? QStringLiteral("write")
                                                                           : QStringLiteral("read"))
                                     .arg(done));
        });
        connect(run, &PortRun::finished, this, [this, i, run] {
            m_progress->setState(i, run->outcome().outcome);
            onPortFinished();
        });
    }
    // Runs start only once all of them are in m_runs, so onPortFinished, which checks every entry,
    // always sees the full list.
    for (PortRun *run : std::as_const(m_runs))
        run->start();
}

void CliRun::stop()
{
    // Every signal is answered: none ends the program before its records are stored.
    if (m_recording) {
        err(MessageCatalogue::text(MessageId::StoppingForRecords) + QLatin1Char('\n'));
        return;
    }
    // Before start, or after a refused file, there is nothing to cancel and nothing is printed.
    if (m_runs.isEmpty())
        return;
    // The progress line is cleared first so it does not draw over the stop message.
    if (m_progress)
        m_progress->clear();
    err(MessageCatalogue::text(m_stopping ? MessageId::StoppingForRecords
                                          : MessageId::StoppingAfterExchange) +
        QLatin1Char('\n'));
    // A repeated signal only repeats the notice, because the ports were already cancelled.
    if (m_stopping)
        return;
    m_stopping = true;
    for (PortRun *run : std::as_const(m_runs))
        run->cancel();
}

void CliRun::refuseFile(const QString &message)
{
    // Nothing is sent: no session is even made.
    err(message + QLatin1Char('\n'));
    m_exitCode = ExitCode::UsageOrFile;
    for (const QString &port : m_options.ports) {
        PortOutcome o;
        o.port = port;
        o.command = m_options.command;
        o.device = PortSetting::deviceFor(m_settings, port);
        o.code = ExitCode::UsageOrFile;
        o.outcome = OutcomeJudge::fileErrorWord();
        o.message = message;
        o.file = m_options.file;
        m_outcomes << o;
        // JSON lines go out here because printResults never runs on this path.
        if (m_options.json)
            out(QString::fromUtf8(ResultWriter::jsonLine(o)) + QLatin1Char('\n'));
    }
    // finished() is emitted from the event loop, so a caller that connects after start() returns
    // still receives it. No recorder exists on this path, so nothing is recorded.
    QTimer::singleShot(0, this, [this] { Q_EMIT finished(m_exitCode); });
}

void CliRun::onPortFinished()
{
    // Each run's finished signal lands here, and only the last one gets past this loop.
    for (PortRun *run : std::as_const(m_runs)) {
        if (!run->isFinished())
            return;
    }
    m_progress->clear();
    QList<ExitCode::Code> codes;
    for (PortRun *run : std::as_const(m_runs)) {
        PortOutcome o = run->outcome();
        // Commands that read a data file carry its path in every outcome.
        if (m_options.needsFile())
            o.file = m_options.file;
        m_outcomes << o;
        codes << o.code;
    }
    // The exit code is the worst over all ports, so one failing port fails the whole run.
    m_exitCode = ExitCode::worst(codes);
    // The sessions close their ports when the runs go.
    for (PortRun *run : std::as_const(m_runs))
        run->deleteLater();
    // Emptying m_runs and setting m_recording makes any later stop() only print the notice.
    m_runs.clear();
    // Each job ends in a record of the history; the results name it, so they wait for it, and
    // the program ends only once every record is stored (or refused), whatever signal came.
    m_recording = true;
    // The connection is made before record() so no settled() can be missed; settled() only ever
    // comes after the callback below.
    connect(m_recorder, &CliRecorder::settled, this, [this] { Q_EMIT finished(m_exitCode); });
    m_recorder->record(m_outcomes, [this] {
        for (int i = 0; i < m_outcomes.size(); ++i) {
            // Outcomes are filled by index, in the same order record() was given them.
            m_outcomes[i].recorded = m_recorder->made(i);
            m_outcomes[i].record = m_recorder->result(i);
            m_outcomes[i].recordUuid = m_recorder->uuid(i);
        }
        printResults();
        // When the wait timed out, the results are printed without those records and a notice says
        // they are still being stored; finished() then waits for settled().
        if (m_recorder->waiting() > 0)
            err(MessageCatalogue::text(MessageId::RecordsStillStoring) + QLatin1Char('\n'));
    });
}

void CliRun::printResults()
{
    const CliOptions::Command command = m_options.command;
    if (m_options.json) {
        for (const PortOutcome &o : std::as_const(m_outcomes))
            out(QString::fromUtf8(ResultWriter::jsonLine(o)) + QLatin1Char('\n'));
    } else if (command == CliOptions::Command::Read && m_options.output.isEmpty()) {
        out(ResultWriter::readTable(m_outcomes));
    } else if (command == CliOptions::Command::Compare) {
        out(ResultWriter::compareTable(m_outcomes));
    } else if (command == CliOptions::Command::Info) {
        out(ResultWriter::infoText(m_outcomes));
    }
    // Failures always go to standard error; good news only to a person who wants it.
    const bool tableShown = command == CliOptions::Command::Info ||
                            command == CliOptions::Command::Compare ||
                            (command == CliOptions::Command::Read && m_options.output.isEmpty());
    for (const PortOutcome &o : std::as_const(m_outcomes)) {
        const QString line = ResultWriter::summaryLine(o) + QLatin1Char('\n');
        if (o.code != ExitCode::Success)
            err(line);
        else if (!m_options.quiet && !m_options.json && !tableShown)
            out(line);
    }
}
