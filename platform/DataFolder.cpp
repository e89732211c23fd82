#include "platform/DataFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

bool DataFolder::usable(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    // mkpath is true for a folder that already exists.
    if (!QDir().mkpath(folder))
        return false;
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

bool DataFolder::isSystemFolder(const QString &folder)
{
#ifdef Q_OS_UNIX
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString path = canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
    for (const char *top : {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/opt",
                            "/etc", "/snap"}) {
        const QLatin1String t(top);
        if (path == t || path.startsWith(t + QLatin1Char('/')))
            return true;
    }
#else
    Q_UNUSED(folder)
#endif
    return false;
}

QString DataFolder::locate(const QString &programFolder)
{
    const QString name = QLatin1String(kName);
    const QString beside = QDir(programFolder).filePath(name);
    // Checked before anything is made: root could create Setdata in /usr/bin, and no package
    // would own it.
    if (!isSystemFolder(programFolder) && usable(beside))
        return beside;
    // Installed under /usr the program folder is not the user's to write.
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!appData.isEmpty() && usable(QDir(appData).filePath(name)))
        return QDir(appData).filePath(name);
    const QString temporary = QDir(QDir::tempPath()).filePath(QStringLiteral("KURVIX-7/") + name);
    if (usable(temporary))
        return temporary;
    return beside;
}
