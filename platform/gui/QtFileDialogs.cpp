#include "platform/gui/QtFileDialogs.h"

#include <QFileInfo>

QtFileDialogs::QtFileDialogs(QWidget *parent)
    : m_parent(parent)
{
}

QString QtFileDialogs::getSaveFileName(const QString &initialFolder)
{
    return run(QFileDialog::AcceptSave, initialFolder, m_lastSaveName);
}

QString QtFileDialogs::getOpenFileName(const QString &initialFolder)
{
    return run(QFileDialog::AcceptOpen, initialFolder, m_lastOpenName);
}

QString QtFileDialogs::run(QFileDialog::AcceptMode mode, const QString &initialFolder,
                           QString &lastName)
{
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    // The overwrite question is the save command's own.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(QLatin1String(kNameFilter));
    dialog.setDefaultSuffix(QLatin1String(kDefaultSuffix));
    dialog.setDirectory(initialFolder);
    if (!lastName.isEmpty())
        dialog.selectFile(lastName);

    const int result = m_runner ? m_runner(dialog) : dialog.exec();
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    lastName = QFileInfo(chosen).fileName();
    return chosen;
}
