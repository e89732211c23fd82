/*
 * Runs a read of the converter against a data file. start reads and checks the file, keeps its
 * name and table as the pending compare, then runs a Compare job. showResult takes that pending
 * file back and opens a window with the values read, the verdict against the file and the spans
 * not read. It does nothing unless start has run a job since the last result.
 */
#include "commands/CompareCommand.h"

#include "texts/FileErrorText.h"

#include "commands/FileCommands.h"
#include "commands/WindowForJobs.h"
#include "display/CompareDialog.h"
#include "model/DataFile.h"
#include "platform/Beeper.h"
#include "platform/DataFolder.h"
#include "platform/FileDialogs.h"
#include "platform/MessageCatalogue.h"
#include "platform/Prompter.h"
#include "platform/Services.h"
#include "session/ConverterSession.h"
#include "session/JobReport.h"

#include <QFileInfo>

CompareCommand::CompareCommand(ConverterSession &session, WindowForJobs &window, Services &services)
    : m_session(session),
      m_window(window),
      m_services(services)
{
}

void CompareCommand::start()
{
    if (m_session.busy())
        return;
    m_services.beeper->beep();
    // With no file dialog service, the choice counts as cancelled.
    const QString chosen =
        m_services.fileDialogs
            ? m_services.fileDialogs->getOpenFileName(DataFolder::locate(m_window.programFolder()))
            : QString();
    if (chosen.isEmpty()) {
        m_window.focusMainTab();
        return;
    }
    // A chosen name that does not exist is tried again with the default data-file extension.
    const QString path =
        QFileInfo::exists(chosen) ? chosen : DataFile::withDefaultExtension(chosen);
    // The file first: a bad one is refused before anything goes to the converter.
    const DataFile::ReadResult read = DataFile::read(path);
    if (!read.ok()) {
        m_services.prompter->notify(MessageCatalogue::text(MessageId::Title),
                                    MessageCatalogue::text(FileCommands::kMsgLoadFailed) +
                                        QStringLiteral("\r\n") + FileErrorText::read(read),
                                    Prompter::Icon::Exclamation);
        m_window.focusMainTab();
        return;
    }
    m_compareFile = std::make_pair(QFileInfo(path).fileName(), read.table);
    m_window.setCommandSetEnabled(false);
    m_window.setCommErrorVisible(false);
    JobPlan plan;
    plan.kind = JobPlan::Kind::Compare;
    plan.table = read.table;
    plan.source = JobPlan::Source{QFileInfo(path).fileName(), read.sha256, std::nullopt};
    m_window.runJob(plan);
}

void CompareCommand::showResult(const JobReport &report)
{
    if (!m_compareFile)
        return;
    // The pending file is cleared whatever the report says, so a failed read leaves no stale file
    // for the next result.
    const auto [name, file] = *std::exchange(m_compareFile, std::nullopt);
    if (report.end != JobReport::End::Completed && report.end != JobReport::End::Cancelled)
        return;
    // The dialog deletes itself on close and the QPointer then reads null, so an earlier window is
    // closed only while it is still open.
    if (m_compareWindow)
        m_compareWindow->close();
    // Every unread span of every part is listed, each indented by two spaces.
    QStringList notRead;
    for (const JobReport::Part &part : report.parts())
        for (const QString &span : part.spans)
            notRead << QStringLiteral("  ") + span;
    auto *dialog = new CompareDialog(name, file, report.values, report.verdict(file), notRead,
                                     m_window.dialogParent());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_compareWindow = dialog;
    dialog->show();
}
