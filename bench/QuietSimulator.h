#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// The converter simulator with its report lines read and dropped as they come, so a long session
// leaves nothing behind in this process (the memory figures must only show the console).
class QuietSimulator {
public:
    QuietSimulator() = default;
    ~QuietSimulator();
    QuietSimulator(const QuietSimulator &) = delete;
    QuietSimulator &operator=(const QuietSimulator &) = delete;

    // Runs the event loop until the simulator reports ready; false when it does not.
    bool start(const QStringList &options = {});
    QString linkPath() const { return m_linkPath; }

private:
    void drain();

    QTemporaryDir m_dir;
    QString m_linkPath;
    QProcess m_process;
    QByteArray m_head;  // output until the ready line
    bool m_ready = false;
};
