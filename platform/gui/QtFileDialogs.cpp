/*
 * Runs the open and save dialogs on QFileDialog and remembers the file name last accepted for each
 * kind of dialog. The data-file pair keeps its own two names, and other filters are kept in a hash
 * keyed by mode and filter. Each public call goes to run(), which builds a dialog, preselects the
 * remembered name and returns the full chosen path, or an empty string.
 */
#include "platform/gui/QtFileDialogs.h"

#include <QFileInfo>

QtFileDialogs::QtFileDialogs(QWidget *parent)
    : m_parent(parent)
{
}

QString QtFileDialogs::getSaveFileName(const QString &initialFolder)
{
    return run(QFileDialog::AcceptSave, initialFolder, m_lastSaveName, QLatin1String(kNameFilter),
               QLatin1String(kDefaultSuffix));
}

QString QtFileDialogs::getOpenFileName(const QString &initialFolder)
{
    return run(QFileDialog::AcceptOpen, initialFolder, m_lastOpenName, QLatin1String(kNameFilter),
               QLatin1String(kDefaultSuffix));
}

QString QtFileDialogs::getSaveFileName(const QString &initialFolder, const QString &nameFilter,
                                       const QString &defaultSuffix)
{
    // operator[] inserts an empty entry on first use, so run() always gets a valid reference and a
    // new filter starts with no preselected name; "save:*.png" and "open:*.png" are kept apart.
    return run(QFileDialog::AcceptSave, initialFolder,
               m_lastOtherNames[QStringLiteral("save:") + nameFilter], nameFilter, defaultSuffix);
}

QString QtFileDialogs::getOpenFileName(const QString &initialFolder, const QString &nameFilter)
{
    return run(QFileDialog::AcceptOpen, initialFolder,
               m_lastOtherNames[QStringLiteral("open:") + nameFilter], nameFilter, QString());
}

QString QtFileDialogs::run(QFileDialog::AcceptMode mode, const QString &initialFolder,
                           QString &lastName, const QString &nameFilter,
                           const QString &defaultSuffix)
{
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(mode);
    // Saving accepts a name that does not exist yet; opening takes only an existing file.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    // The overwrite question is the save command's own.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(nameFilter);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setDirectory(initialFolder);
    if (!lastName.isEmpty())
        dialog.selectFile(lastName);

    // A runner set by a test replaces exec() and must return a QDialog result code.
    const int result = m_runner ? m_runner(dialog) : dialog.exec();
    // Cancelling, or accepting with nothing selected, returns empty and leaves the remembered name
    // unchanged.
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    // Only the bare name is kept, so it is offered again in whatever folder the next dialog
    // starts.
    lastName = QFileInfo(chosen).fileName();
    return chosen;
}
