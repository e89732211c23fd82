/*
 * Runs the CSV export and import commands for the point table, asking the operator through the
 * services' prompter and file dialogs and reporting each failure as one titled message. Export
 * writes the host's current table to the chosen file after an overwrite check. Import first asks
 * whether to replace the table, then reads the file into its own result, and only on success hands
 * the table to the host, which is relabelled, told the source path and refreshed. reasonText turns
 * a CsvTable failure with its line, item and field into text, and endCommand hides the second
 * progress bar and gives focus back to the tab control.
 */
#include "files/CsvCommands.h"

#include "model/PointTableModel.h"

#include "files/FileCommandHost.h"
#include "model/PointTable.h"
#include "platform/Beeper.h"
#include "platform/DataFolder.h"
#include "platform/FileDialogs.h"
#include "platform/MessageCatalogue.h"
#include "platform/Prompter.h"
#include "platform/Services.h"

#include <QFileInfo>

namespace {
// Joins the general failure message and its reason into one notification text.
const QString kLineBreak = QStringLiteral("\n");
}

CsvCommands::CsvCommands(FileCommandHost &host, Services &services)
    : m_host(host),
      m_services(services)
{
}

QString CsvCommands::nameFilter()
{
    // The catalogue's file-kind text followed by the extension pattern in parentheses, the form
    // the file dialogs take as a filter.
    return MessageCatalogue::text(kMsgFileKind) + QStringLiteral(" (*.") +
           QLatin1String(CsvTable::kExtension) + QLatin1Char(')');
}

// Both the save and the open dialog start in the data folder located from the host's program
// folder.
QString CsvCommands::dataFolder() const { return DataFolder::locate(m_host.programFolder()); }

void CsvCommands::exportCsv()
{
    m_services.beeper->beep();
    const QString chosen = m_services.fileDialogs->getSaveFileName(
        dataFolder(), nameFilter(), QLatin1String(CsvTable::kExtension));
    // An empty name ends the command: the progress bar is hidden and focus goes back to the tab.
    if (chosen.isEmpty()) {
        endCommand();
        return;
    }
    // The existence check and the write use the same path, with the default extension applied to
    // the chosen name.
    const QString path = CsvTable::withDefaultExtension(chosen);
    if (QFileInfo::exists(path)) {
        const bool overwrite = m_services.prompter->askYesNo(MessageCatalogue::text(kMsgTitle),
                                                             MessageCatalogue::text(kMsgOverwrite),
                                                             Prompter::Icon::Question);
        // On a refused overwrite the operator is asked for a new name and the command returns at
        // once, without writing and without endCommand.
        if (!overwrite) {
            m_services.prompter->notify(MessageCatalogue::text(kMsgTitle),
                                        MessageCatalogue::text(kMsgNewName), Prompter::Icon::None);
            return;
        }
    }
    // Writing has no line or item, so the reason gets zeros for both and only the write's detail
    // as its field.
    const CsvTable::WriteResult result = CsvTable::write(path, m_host.points().table());
    if (!result.ok()) {
        m_services.prompter->notify(MessageCatalogue::text(kMsgTitle),
                                    MessageCatalogue::text(kMsgSaveFailed) + kLineBreak +
                                        reasonText(result.failure, 0, 0, result.detail),
                                    Prompter::Icon::Exclamation);
    }
    // Focus goes back to the tab whether or not the write succeeded.
    m_host.focusSSTab1();
}

void CsvCommands::importCsv()
{
    // The replace question comes before the file dialog; No returns with nothing changed.
    const bool replace = m_services.prompter->askYesNo(MessageCatalogue::text(kMsgTitle),
                                                       MessageCatalogue::text(kMsgReplace),
                                                       Prompter::Icon::Exclamation);
    if (!replace)
        return;
    const QString chosen = m_services.fileDialogs->getOpenFileName(dataFolder(), nameFilter());
    if (chosen.isEmpty()) {
        endCommand();
        return;
    }
    // A name that exists is used as typed; otherwise the default extension is applied, so a name
    // typed without it still finds the file.
    const QString path =
        QFileInfo::exists(chosen) ? chosen : CsvTable::withDefaultExtension(chosen);
    // Read into a scratch table so that a bad file leaves the display as it was.
    const CsvTable::ReadResult result = CsvTable::read(path);
    if (!result.ok()) {
        m_services.prompter->notify(
            MessageCatalogue::text(kMsgTitle),
            MessageCatalogue::text(kMsgLoadFailed) + kLineBreak +
                reasonText(result.failure, result.line, result.item, result.field),
            Prompter::Icon::Exclamation);
        m_host.focusSSTab1();
        return;
    }
    // On success the host gets, in this order, the file name as label, the new table with an undo
    // step text naming the file, the path it came from, the progress bar up to the last item, and
    // Read_data3.
    const QString fileName = QFileInfo(path).fileName();
    m_host.setLabel6(fileName);
    m_host.replaceTable(result.table, MessageCatalogue::text(kMsgStepImport).arg(fileName));
    m_host.loadedFrom(path, result.table);
    m_host.showProgressBar2(PointTable::kLastItem);
    m_host.Read_data3();
    endCommand();
}

QString CsvCommands::reasonText(CsvTable::Failure failure, int line, int item, const QString &field)
{
    auto text = [](quint16 id) { return MessageCatalogue::text(id); };
    switch (failure) {
    case CsvTable::Failure::None:
        return {};
    case CsvTable::Failure::CannotOpen:
        // When there is a detail, open and write failures show it on a line of its own under the
        // message.
        return field.isEmpty() ? text(kMsgCannotOpen) : text(kMsgCannotOpen) + kLineBreak + field;
    case CsvTable::Failure::CannotWrite:
        return field.isEmpty() ? text(kMsgCannotWrite) : text(kMsgCannotWrite) + kLineBreak + field;
    case CsvTable::Failure::TooLarge:
        return text(kMsgTooLarge).arg(CsvTable::kMaxFileSize);
    case CsvTable::Failure::OpenQuote:
        return text(kMsgOpenQuote).arg(line);
    case CsvTable::Failure::MissingItem:
        return text(kMsgMissingItem).arg(line);
    case CsvTable::Failure::NotAnItem:
        return text(kMsgNotAnItem).arg(line).arg(field);
    case CsvTable::Failure::RepeatedItem:
        return text(kMsgRepeatedItem).arg(line).arg(item);
    case CsvTable::Failure::MissingValue:
        return text(kMsgMissingValue).arg(line);
    case CsvTable::Failure::NotANumber:
        return text(kMsgNotANumber).arg(line).arg(field);
    case CsvTable::Failure::OutOfRange:
        return text(kMsgOutOfRange).arg(line).arg(field);
    case CsvTable::Failure::TooManyDecimals:
        return text(kMsgTooManyDecimals).arg(line).arg(field);
    case CsvTable::Failure::ItemAbsent:
        return text(kMsgItemAbsent).arg(item);
    }
    // Reached only for a value outside the listed failures; the reason is then empty.
    return {};
}

// Shared end of the commands: progress bar hidden, focus back on the tab.
void CsvCommands::endCommand()
{
    m_host.hideProgressBar2();
    m_host.focusSSTab1();
}
