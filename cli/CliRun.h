#pragma once

#include "cli/CliOptions.h"
#include "cli/ExitCode.h"
#include "cli/PortOutcome.h"

#include <QFile>
#include <QList>
#include <QObject>
#include <optional>

class CliRecorder;
class PortRun;
class ProgressLine;
class SettingsStore;

// One command on every port given, all at once in one event loop: the input file checked
// first, one port run per port, then the results in port order and the worst exit code.
class CliRun : public QObject {
    Q_OBJECT
public:
    CliRun(const CliOptions &options, const SettingsStore &settings, QObject *parent = nullptr);
    ~CliRun() override;

    // finished() follows, also when the file is refused and no port is touched.
    void start();
    // A stop signal or a closed standard output: every port stops after the exchange on its line
    // and reports as usual; the records are stored before finished(), however many times this
    // is called and whenever.
    void stop();
    ExitCode::Code exitCode() const { return m_exitCode; }
    const QList<PortOutcome> &outcomes() const { return m_outcomes; }

Q_SIGNALS:
    void finished(int exitCode);

private:
    void refuseFile(const QString &message);
    void onPortFinished();
    void printResults();
    void out(const QString &text);
    void err(const QString &text);
    static QString progressText(int phase, int done, bool writes);

    const CliOptions &m_options;
    const SettingsStore &m_settings;
    std::optional<PointTable> m_expected;
    QString m_fileSha256;  // of the bytes m_expected was parsed from
    CliRecorder *m_recorder = nullptr;
    QList<PortRun *> m_runs;
    QList<PortOutcome> m_outcomes;
    ProgressLine *m_progress = nullptr;
    ExitCode::Code m_exitCode = ExitCode::Success;
    bool m_recording = false;  // every port has ended: the records are awaited
    bool m_stopping = false;
    bool m_stdoutClosed = false;
    bool m_stderrClosed = false;
    QFile m_stdout;
    QFile m_stderr;
};
