#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

// SIGINT and SIGTERM as a request to stop, delivered in the event loop: the handler only writes
// the signal's number to a socket pair, which a notifier reads. The first signal also gives both
// signals back their default action, so a second one ends the process at once.
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // False when the socket pair or the handlers could not be set up; the signals then keep
    // their default action.
    bool isActive() const { return m_notifier != nullptr; }

Q_SIGNALS:
    // The first SIGINT or SIGTERM, with its number.
    void stopRequested(int signal);

private:
    void onReadable();

    std::unique_ptr<QSocketNotifier> m_notifier;
};
