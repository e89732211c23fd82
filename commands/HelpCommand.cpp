/*
 * Finds the help page for the program's language once, at construction, and on request opens it in
 * a HelpWindow or tells the operator which file is missing.
 */
#include "commands/HelpCommand.h"

#include "display/HelpWindow.h"
#include "platform/InstallPaths.h"
#include "platform/MessageCatalogue.h"
#include "platform/Prompter.h"

#include <QDir>
#include <QFileInfo>

HelpCommand::HelpCommand(Prompter &prompter, const QString &programFolder, QWidget *parent)
    : m_prompter(prompter),
      m_parent(parent)
{
    // English only when the catalogue's main-tab text is exactly the English caption; any other
    // text picks the other page.
    const bool english =
        MessageCatalogue::text(MessageId::MainTab) == QLatin1String("Main display");
    // Beside the program in a build, in the shared data folder once installed.
    m_filePath = InstallPaths::helpFile(programFolder, english);
}

void HelpCommand::open()
{
    // Checked at each open, so a file added or removed after start is noticed.
    if (!QFileInfo::exists(m_filePath)) {
        m_prompter.notify(MessageCatalogue::text(MessageId::Title),
                          MessageCatalogue::text(MessageId::HelpFileMissing) + QLatin1Char('\n') +
                              QDir::toNativeSeparators(m_filePath),
                          Prompter::Icon::Exclamation);
        return;
    }
    // A new window for each open, with m_parent as its parent.
    auto *help = new HelpWindow(m_filePath, m_parent);
    help->show();
}
