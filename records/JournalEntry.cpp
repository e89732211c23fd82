#include "records/JournalEntry.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

JournalEntry::JournalEntry(QString path, int fd)
    : m_path(std::move(path)),
      m_fd(fd)
{
}

JournalEntry::~JournalEntry()
{
#ifdef Q_OS_UNIX
    // Closing drops the lock: a later start takes the entry for a job that never got a record.
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

bool JournalEntry::append(const QByteArray &line)
{
#ifdef Q_OS_UNIX
    if (m_fd < 0)
        return false;
    const QByteArray bytes = line + '\n';
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
#else
    Q_UNUSED(line);
    return false;
#endif
}

bool JournalEntry::sync()
{
#ifdef Q_OS_UNIX
    return m_fd >= 0 && ::fsync(m_fd) == 0;
#else
    return false;
#endif
}

void JournalEntry::remove()
{
    // Unlinked while still locked, so no other program can take it for an orphan in between.
    QFile::remove(m_path);
#ifdef Q_OS_UNIX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
    m_fd = -1;
}
