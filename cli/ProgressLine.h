#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

// One line on standard error showing each port's items done of 50, redrawn at most every
// 100 ms; it writes nothing when disabled (standard error is not a terminal, or --quiet).
class ProgressLine : public QObject {
    Q_OBJECT
public:
    ProgressLine(const QStringList &ports, bool enabled, QObject *parent = nullptr);
    ~ProgressLine() override;

    static bool stderrIsTerminal();

    // The port's state, e.g. "write 12/50", "read 50/50", "done".
    void setState(int portIndex, const QString &state);
    // Removes the line so that what follows starts on a clean one.
    void clear();

private:
    void paint();

    QStringList m_ports;
    QStringList m_states;
    QTimer m_timer;
    bool m_enabled = false;
    bool m_dirty = false;
    int m_width = 0;
};
