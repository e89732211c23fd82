#pragma once

#include "cli/CliOptions.h"
#include "cli/PortOutcome.h"
#include "session/ConverterSession.h"

#include <QElapsedTimer>
#include <QObject>
#include <optional>

class SettingsStore;
struct LinkReply;

// One port's command on its own converter session: the window's connection check, then the
// identification check and the job, then the outcome.
class PortRun : public QObject {
    Q_OBJECT
public:
    enum class Phase { Writing, Reading };

    PortRun(const CliOptions &options, const QString &port, const SettingsStore &settings,
            const std::optional<PointTable> &expected, QObject *parent = nullptr);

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
    void onBulkRefused(ConverterSession::Refusal why);
    void onJobFinished(const JobReport &report);
    // write --as-found: the values read; the write follows when all 50 were read.
    void onAsFoundRead(const JobReport &report);
    void startWrite();
    void onReplied(const LinkReply &reply);
    void finishCancelled();
    void finish();
    QString noConnectionMessage() const;
    QStringList jobMessage(const JobReport &report) const;
    void saveOutput(const JobReport &report);

    const CliOptions &m_options;
    const SettingsStore &m_settings;
    ConverterSession m_session;
    PortOutcome m_outcome;
    Phase m_phase = Phase::Reading;
    QChar m_lastCode;  // of the reply being handled
    QElapsedTimer m_clock;
    bool m_finished = false;
    bool m_cancelled = false;
    bool m_readingAsFound = false;  // the upload before a write --as-found is running
    bool m_asFoundFailed = false;   // it did not read every value: nothing was written
};
