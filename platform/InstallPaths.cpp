#include "platform/InstallPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString InstallPaths::helpFileName(bool english)
{
    return english ? QStringLiteral("KURVIX-7_E.html") : QStringLiteral("KURVIX-7_J.html");
}

QString InstallPaths::shareFolder(const QString &programFolder)
{
    // Relative to the program, so a package unpacked under any root finds its own pages.
    return QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(KURVIX_SHARE_FROM_BIN)));
}

QString InstallPaths::helpFile(const QString &programFolder, bool english)
{
    const QString name = helpFileName(english);
    const QString beside = QDir(programFolder).filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    const QString shared = QDir(shareFolder(programFolder)).filePath(name);
    if (QFileInfo::exists(shared))
        return shared;
    const QString system = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                  QStringLiteral(KURVIX_SHARE_NAME "/") + name);
    // Found nowhere: the place beside the program, where the help pages belong.
    return system.isEmpty() ? beside : system;
}
