/*
 * Exports the point table to a CSV file, and imports one in its place, with the host window doing
 * the display work. Both ask for a file in the data folder under the program folder. Failures
 * reach the prompter as the save or load message followed by the file error text. An import
 * changes the table only after the whole file has read without error.
 */
#include "commands/CsvCommands.h"

#include "model/PointTableModel.h"

#include "commands/OverwriteQuestion.h"
#include "commands/WindowForFiles.h"
#include "model/PointTable.h"
#include "platform/Beeper.h"
#include "platform/DataFolder.h"
#include "platform/FileDialogs.h"
#include "platform/MessageCatalogue.h"
#include "platform/Prompter.h"
#include "platform/Services.h"
#include "texts/FileErrorText.h"

#include <QFileInfo>

namespace {
const QString kLineBreak = QStringLiteral("\n");
}

CsvCommands::CsvCommands(WindowForFiles &host, Services &services)
    : m_host(host),
      m_services(services)
{
}

QString CsvCommands::nameFilter()
{
    return MessageCatalogue::text(kMsgFileKind) + QStringLiteral(" (*.") +
           QLatin1String(CsvTable::kExtension) + QLatin1Char(')');
}

QString CsvCommands::dataFolder() const { return DataFolder::locate(m_host.programFolder()); }

void CsvCommands::exportCsv()
{
    m_services.beeper->beep();
    const QString chosen = m_services.fileDialogs->getSaveFileName(
        dataFolder(), nameFilter(), QLatin1String(CsvTable::kExtension));
    // A cancelled dialog hides the second progress bar and focuses SSTab1, the same ending as a
    // finished import.
    if (chosen.isEmpty()) {
        endCommand();
        return;
    }
    // On export the default extension is applied to any chosen name; on import a name that exists
    // is kept as chosen.
    const QString path = CsvTable::withDefaultExtension(chosen);
    // A no to overwriting ends the command at once, with no focus change.
    if (!OverwriteQuestion::allows(*m_services.prompter, path))
        return;
    const CsvTable::WriteResult result = CsvTable::write(path, m_host.points().table());
    if (!result.ok()) {
        m_services.prompter->notify(
            MessageCatalogue::text(kMsgTitle),
            MessageCatalogue::text(kMsgSaveFailed) + kLineBreak + FileErrorText::write(result),
            Prompter::Icon::Exclamation);
    }
    m_host.focusSSTab1();
}

void CsvCommands::importCsv()
{
    const bool replace = m_services.prompter->askYesNo(MessageCatalogue::text(kMsgTitle),
                                                       MessageCatalogue::text(kMsgReplace),
                                                       Prompter::Icon::Exclamation);
    // The replace question comes before the file dialog, and a no leaves without any focus change.
    if (!replace)
        return;
    const QString chosen = m_services.fileDialogs->getOpenFileName(dataFolder(), nameFilter());
    if (chosen.isEmpty()) {
        endCommand();
        return;
    }
    const QString path =
        QFileInfo::exists(chosen) ? chosen : CsvTable::withDefaultExtension(chosen);
    // Read into a scratch table so that a bad file leaves the display as it was.
    const CsvTable::ReadResult result = CsvTable::read(path);
    if (!result.ok()) {
        m_services.prompter->notify(
            MessageCatalogue::text(kMsgTitle),
            MessageCatalogue::text(kMsgLoadFailed) + kLineBreak + FileErrorText::read(result),
            Prompter::Icon::Exclamation);
        m_host.focusSSTab1();
        return;
    }
    const QString fileName = QFileInfo(path).fileName();
    // The file name goes into the undo step text and to the host. loadedFrom then records the
    // path, table and hash of what was read.
    m_host.replaceTable(result.table, MessageCatalogue::text(kMsgStepImport).arg(fileName),
                        fileName);
    m_host.loadedFrom(path, result.table, result.sha256);
    // The bar is sized to PointTable::kLastItem steps before Read_data3 runs, and endCommand hides
    // it afterwards.
    m_host.showProgressBar2(PointTable::kLastItem);
    m_host.Read_data3();
    endCommand();
}

void CsvCommands::endCommand()
{
    m_host.hideProgressBar2();
    m_host.focusSSTab1();
}
