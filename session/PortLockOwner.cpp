#include "session/PortLockOwner.h"

#include "platform/JobMessageId.h"
#include "platform/MessageCatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#endif

namespace {
// Where Qt's serial port keeps its lock files, in its order.
QStringList defaultLockDirs()
{
    return {QStringLiteral("/var/lock"), QStringLiteral("/etc/locks"),
            QStringLiteral("/var/spool/locks"), QStringLiteral("/var/spool/uucp"),
            QDir::tempPath()};
}

bool alive(qint64 pid)
{
#ifdef Q_OS_UNIX
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
#else
    return pid > 0;
#endif
}
}  // namespace

std::optional<PortLockOwner::Owner> PortLockOwner::of(const QString &device,
                                                      const QStringList &lockDirs)
{
    const QString name = QStringLiteral("LCK..") + QFileInfo(device).fileName();
    for (const QString &dir : lockDirs.isEmpty() ? defaultLockDirs() : lockDirs) {
        QFile file(QDir(dir).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Process id, program name, host: a line each.
        const QStringList lines =
            QString::fromUtf8(file.read(4096)).split(QLatin1Char('\n'), Qt::KeepEmptyParts);
        bool ok = false;
        const qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
        if (!ok || !alive(pid) || pid == QCoreApplication::applicationPid())
            continue;
        return Owner{pid, lines.value(1).trimmed()};
    }
    return std::nullopt;
}

QString PortLockOwner::openError(const QString &device, const QString &systemError,
                                 const QStringList &lockDirs)
{
    const std::optional<Owner> owner = of(device, lockDirs);
    // Qt says "Permission error while locking the device" for a lock another process holds, and
    // the system "Device or resource busy" for a port another holds exclusively.
    const bool held = systemError.contains(QLatin1String("locking")) ||
                      systemError.contains(QLatin1String("busy"), Qt::CaseInsensitive);
    if (!held && !owner)
        return systemError;
    if (owner && !owner->program.isEmpty())
        return MessageCatalogue::text(JobMessageId::PortInUseBy)
            .arg(owner->program, QString::number(owner->pid));
    return MessageCatalogue::text(JobMessageId::PortInUse);
}
