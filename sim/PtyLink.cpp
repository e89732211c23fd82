/*
 * Opens a pseudo-terminal pair for the simulator and holds both descriptors. It publishes the
 * console side under an optional symlink, which is swapped in atomically and removed on close only
 * while it still points at this terminal. readAvailable and write work on the non-blocking master
 * until it would block.
 */
#include "sim/PtyLink.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

PtyLink::~PtyLink() { close(); }

bool PtyLink::open(const QString &linkPath, QString *error)
{
    // Closing first lets open be called again on a live link, as replug does. A failure anywhere
    // below also goes through close, so no descriptor or link is left half made.
    close();
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        *error = QStringLiteral("pseudo-terminal: ") + QString::fromLocal8Bit(std::strerror(errno));
        close();
        return false;
    }
    const char *name = ::ptsname(m_master);
    if (!name) {
        *error = QStringLiteral("ptsname: ") + QString::fromLocal8Bit(std::strerror(errno));
        close();
        return false;
    }
    m_slavePath = QString::fromLocal8Bit(name);

    // Raw mode at 9600 baud, with CLOCAL so modem control lines are ignored and CREAD so input is
    // received.
    termios settings{};
    ::tcgetattr(m_master, &settings);
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, B9600);
    ::cfsetospeed(&settings, B9600);
    settings.c_cflag |= CLOCAL | CREAD;
    ::tcsetattr(m_master, TCSANOW, &settings);

    // Opened non-blocking and without becoming a controlling terminal; this descriptor is only
    // held, never read.
    m_slaveHold = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_slaveHold < 0) {
        *error = QStringLiteral("cannot open %1: %2")
                     .arg(m_slavePath, QString::fromLocal8Bit(std::strerror(errno)));
        close();
        return false;
    }

    if (!linkPath.isEmpty()) {
        const QFileInfo existing(linkPath);
        // A real file or directory at the name is never replaced; only an existing symlink is.
        if (existing.exists() && !existing.isSymLink()) {
            *error = linkPath + QStringLiteral(" exists and is not a symlink");
            close();
            return false;
        }
        // Link under a scratch name first, then move it over any stale link in one step.
        const QByteArray target = QFile::encodeName(linkPath);
        // The scratch name carries the process id: /tmp/lnzp for process 42 is linked first as
        // /tmp/lnzp.new42, so two simulators do not race on it.
        const QByteArray scratch = target + ".new" + QByteArray::number(::getpid());
        ::unlink(scratch.constData());
        if (::symlink(name, scratch.constData()) != 0 ||
            ::rename(scratch.constData(), target.constData()) != 0) {
            *error = QStringLiteral("cannot link %1: %2")
                         .arg(linkPath, QString::fromLocal8Bit(std::strerror(errno)));
            ::unlink(scratch.constData());
            close();
            return false;
        }
        m_linkPath = linkPath;
    }
    return true;
}

void PtyLink::close()
{
    if (!m_linkPath.isEmpty()) {
        // Only our own link goes: another simulator may have taken the name since.
        const QByteArray target = QFile::encodeName(m_linkPath);
        char pointsTo[256] = {};
        // One byte stays free so the buffer stays terminated. A target longer than 255 bytes comes
        // back cut, does not match, and the link stays.
        const ssize_t length = ::readlink(target.constData(), pointsTo, sizeof pointsTo - 1);
        if (length > 0 && QString::fromLocal8Bit(pointsTo, int(length)) == m_slavePath)
            ::unlink(target.constData());
        m_linkPath.clear();
    }
    if (m_slaveHold >= 0)
        ::close(m_slaveHold);
    if (m_master >= 0)
        ::close(m_master);
    // Both descriptors go back to -1, which isOpen and a second close rely on.
    m_slaveHold = -1;
    m_master = -1;
}

QByteArray PtyLink::readAvailable()
{
    QByteArray bytes;
    if (m_master < 0)
        return bytes;
    char chunk[512];
    // Drains the master until read returns 0 or fails, which on this non-blocking descriptor
    // includes having nothing left; an interrupted read is retried.
    for (;;) {
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n > 0) {
            bytes.append(chunk, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    return bytes;
}

bool PtyLink::write(const QByteArray &bytes)
{
    if (m_master < 0)
        return false;
    qsizetype done = 0;
    // Partial writes continue from where they stopped. If the terminal takes no more, the call
    // returns false after the earlier part has already been sent.
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
    return true;
}
