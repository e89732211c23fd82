#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Who holds a serial port another program has open: the lock file Qt's serial port writes
// (LCK..ttyUSB0 with the owner's process id and name), read where it can be read.
class PortLockOwner {
public:
    struct Owner {
        qint64 pid = 0;  // 0 when the lock file names none
        QString program;
    };

    // The live owner of the device's lock file, other than this process; nothing when there is no
    // such lock or it cannot be read. lockDirs: where to look, the serial port's own list when
    // empty.
    static std::optional<Owner> of(const QString &device, const QStringList &lockDirs = {});
    // The port's open failure in words: "in use by another program (kurvix7-cli, process 42)"
    // where another program holds it, else the system's own words.
    static QString openError(const QString &device, const QString &systemError,
                             const QStringList &lockDirs = {});
};
