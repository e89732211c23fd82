#pragma once

#include <QByteArray>
#include <QString>

// The simulator's end of a pseudo-terminal, with an optional stable symlink to the console's end.
//
// The simulator keeps the console's end open itself, so the master never sees a hang-up when
// the console closes the port, and a reopened port finds the same terminal settings.
class PtyLink {
public:
    PtyLink() = default;
    ~PtyLink();
    PtyLink(const PtyLink &) = delete;
    PtyLink &operator=(const PtyLink &) = delete;

    // Creates the terminal (raw, 9600 8N1) and the symlink when linkPath is not empty.
    bool open(const QString &linkPath, QString *error);
    // Closes both ends and removes the symlink, as when the adapter is unplugged.
    void close();
    bool isOpen() const { return m_master >= 0; }
    int masterFd() const { return m_master; }
    QString slavePath() const { return m_slavePath; }
    // The symlink, or the terminal itself when there is none.
    QString path() const { return m_linkPath.isEmpty() ? m_slavePath : m_linkPath; }

    // Whatever is waiting; empty when nothing is.
    QByteArray readAvailable();
    // False when the console's input is full or the link is closed; the bytes are then lost.
    bool write(const QByteArray &bytes);

private:
    int m_master = -1;
    int m_slaveHold = -1;
    QString m_slavePath;
    QString m_linkPath;
};
