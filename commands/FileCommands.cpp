/*
 * Runs the main window's save and load of the point table as a data file, working through the host
 * window for the table, progress bar and focus, and through Services for the beep, file dialogs
 * and prompts. Each command offers the data folder in a file dialog and then makes the program
 * folder the current directory again. A save asks the overwrite question, writes with progress
 * reported as lines are written, and tells the operator of any failure. A load asks before
 * replacing the display and reads the whole file first. Only when the read succeeds does it hand
 * the table to the host as one named step.
 */
#include "commands/FileCommands.h"

#include "commands/OverwriteQuestion.h"
#include "commands/WindowForFiles.h"
#include "model/PointTable.h"
#include "model/PointTableModel.h"
#include "platform/Beeper.h"
#include "platform/DataFolder.h"
#include "platform/FileDialogs.h"
#include "platform/MessageCatalogue.h"
#include "platform/Prompter.h"
#include "platform/Services.h"
#include "texts/FileErrorText.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kLineBreak = QStringLiteral("\n");
}

FileCommands::FileCommands(WindowForFiles &host, Services &services)
    : m_host(host),
      m_services(services)
{
}

QString FileCommands::dataFolder() const
{
    // Beside the program when that can be written, else in the user's data folder.
    return DataFolder::locate(m_host.programFolder());
}

void FileCommands::Cmd_File_Click(int index)
{
    // Index 0 is Save; 1 or any other value, negative ones too, loads.
    if (index == 0)
        mnuSave_Click();
    else
        mnuLoad_Click();
}

void FileCommands::mnuSave_Click()
{
    m_services.beeper->beep();
    const QString chosen = m_services.fileDialogs->getSaveFileName(dataFolder());
    // Runs whether or not a name was chosen, so the program folder is current after the dialog in
    // both cases.
    makeProgramFolderCurrent();
    if (chosen.isEmpty()) {
        endCommand();
        return;
    }
    // The overwrite question below is asked about this final path with its default extension, not
    // about the name as typed.
    const QString path = DataFile::withDefaultExtension(chosen);
    if (!OverwriteQuestion::allows(*m_services.prompter, path))
        return;

    // The bar's maximum is DataFile::kLineCount, and the write callback passes the number of lines
    // written so far, so the bar fills as the file grows.
    m_host.showProgressBar2(kProgressMaximum);
    const DataFile::WriteResult result = DataFile::write(
        path, m_host.points().table(), [this](int written) { m_host.setProgressBar2(written); });
    // Hidden whether or not the write succeeded, before any notice appears.
    m_host.hideProgressBar2();
    if (!result.ok()) {
        // The old file is still whole; the operator has to know the new one is not there.
        m_services.prompter->notify(
            MessageCatalogue::text(kMsgTitle),
            MessageCatalogue::text(kMsgSaveFailed) + kLineBreak + FileErrorText::write(result),
            Prompter::Icon::Exclamation);
    }
    m_host.focusSSTab1();
}

void FileCommands::mnuLoad_Click()
{
    const bool replace = m_services.prompter->askYesNo(MessageCatalogue::text(kMsgTitle),
                                                       MessageCatalogue::text(kMsgReplace),
                                                       Prompter::Icon::Exclamation);
    // On No, no file dialog opens and the display stays as it is.
    if (!replace)
        return;
    const QString chosen = m_services.fileDialogs->getOpenFileName(dataFolder());
    makeProgramFolderCurrent();
    if (chosen.isEmpty()) {
        endCommand();
        return;
    }
    // A typed name without extension means the data file of that name.
    const QString path =
        QFileInfo::exists(chosen) ? chosen : DataFile::withDefaultExtension(chosen);

    // Read into a scratch table so that a bad file leaves the display as it was.
    const DataFile::ReadResult result = DataFile::read(path);
    // On failure the table, the display and the recorded source are left untouched.
    if (!result.ok()) {
        m_host.hideProgressBar2();
        m_services.prompter->notify(
            MessageCatalogue::text(kMsgTitle),
            MessageCatalogue::text(kMsgLoadFailed) + kLineBreak + FileErrorText::read(result),
            Prompter::Icon::Exclamation);
        m_host.focusSSTab1();
        return;
    }

    // The name without its folder fills the %1 of the undo step's text and becomes the window's
    // file title.
    const QString fileName = QFileInfo(path).fileName();
    m_host.replaceTable(result.table, MessageCatalogue::text(kMsgStepLoad).arg(fileName), fileName);
    // Hands over the path, the table and the SHA-256 of the bytes read, so the host knows where
    // the table on screen came from.
    m_host.loadedFrom(path, result.table, result.sha256);
    // The bar is shown again around Read_data3, and endCommand hides it afterwards.
    m_host.showProgressBar2(kProgressMaximum);
    m_host.Read_data3();
    endCommand();
}

void FileCommands::makeProgramFolderCurrent()
{
    const QString folder = m_host.programFolder();
    // An empty program folder leaves the current directory as it is.
    if (!folder.isEmpty())
        QDir::setCurrent(folder);
}

void FileCommands::endCommand()
{
    m_host.hideProgressBar2();
    m_host.focusSSTab1();
}
