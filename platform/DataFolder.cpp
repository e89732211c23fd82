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

QString DataFolder::locate(const QString &programFolder)
{
    const QString name = QLatin1String(kName);
    const QString beside = QDir(programFolder).filePath(name);
    if (usable(beside))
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
