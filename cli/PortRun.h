#pragma once

#include "cli/CliOptions.h"
#include "cli/PortOutcome.h"
#include "session/ConverterSession.h"
#include "session/JobEngine.h"

#include <QElapsedTimer>
#include <QObject>
#include <optional>

class CliRecorder;
class SettingsStore;

// One port's command on its own converter session: the window's connection check, then the job
// on the job engine (or the identification check alone for info), then the outcome.
class PortRun : public QObject {
    Q_OBJECT
public:
    enum class Phase { Writing, Reading };

    // expected: the data file's table, with the SHA-256 of its bytes.
    PortRun(const CliOptions &options, const QString &port, const SettingsStore &settings,
            const std::optional<PointTable> &expected, const QString &fileSha256,
            CliRecorder &recorder, QObject *parent = nullptr);

    void start();
    // Stops the run after the exchange on the line; a job then ends as cancelled, with the
    // items it did not get to.
    void cancel();
    const PortOutcome &outcome() const { return m_outcome; }
    bool isFinished() const { return m_finished; }

Q_SIGNALS:
    void progress(PortRun::Phase phase, int done);
    void finished();

private:
    void onConnectionChecked(bool online);
    void onIdentityChecked(bool online);
    void onJobFinished(const JobResult &result);
    JobPlan plan() const;
    void finish();
    QString noConnectionMessage() const;
    QStringList jobMessage(const JobReport &report) const;

    const CliOptions &m_options;
    const SettingsStore &m_settings;
    QString m_fileSha256;
    ConverterSession m_session;
    JobEngine m_engine{m_session};
    CliRecorder &m_recorder;
    PortOutcome m_outcome;
    Phase m_phase = Phase::Reading;
    QElapsedTimer m_clock;
    bool m_finished = false;
    bool m_cancelled = false;
};
