#pragma once

#include <QByteArray>
#include <QString>

// One job's entry in the local journal: a file held open and locked by the program running the
// job, so that an entry whose program died (its lock gone with it) can be told from a live one.
// Removed once the job's record is stored; closed without removal when it could not be stored.
class JournalEntry {
public:
    JournalEntry(QString path, int fd);
    ~JournalEntry();
    JournalEntry(const JournalEntry &) = delete;
    JournalEntry &operator=(const JournalEntry &) = delete;

    QString path() const { return m_path; }
    // The entry was renamed (from its fresh name to its journal name).
    void setPath(const QString &path) { m_path = path; }
    // Appends a line; on its way to the disk when this returns (no sync per line).
    bool append(const QByteArray &line);
    // Makes what was appended durable.
    bool sync();
    // The record is stored: the entry goes. Any thread, once.
    void remove();

private:
    QString m_path;
    int m_fd = -1;
};
