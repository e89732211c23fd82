#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

// SIGINT, SIGTERM and SIGHUP as requests to stop, delivered in the event loop: the handler only
// writes the signal's number to a socket pair, which a notifier reads. The handler stays for the
// object's whole life, so no signal ends the process before the caller has stored what it must;
// SIGPIPE is ignored, so a closed output is a failed write, and a pipe on standard output whose
// reader has gone is noticed while the run is quiet too.
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // False when the socket pair or the handlers could not be set up; the signals then keep
    // their default action.
    bool isActive() const { return m_notifier != nullptr; }

    // How often standard output is looked at for a reader that has gone.
    static constexpr int kOutputCheckMs = 250;

Q_SIGNALS:
    // Each SIGINT, SIGTERM or SIGHUP with its number; SIGPIPE once when standard output is a
    // pipe or socket whose reader has gone.
    void stopRequested(int signal);

private:
    void onReadable();
    void checkOutput();

    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_outputCheck;
};
