/*
 * Asks the operator whether to end the program. On yes it has the job engine end it; on no it
 * refuses the close and may give the file menu back.
 */
#include "commands/ClosingCommand.h"

#include "commands/WindowForJobs.h"
#include "platform/Beeper.h"
#include "platform/MessageCatalogue.h"
#include "platform/Prompter.h"
#include "platform/Services.h"
#include "session/ConverterSession.h"
#include "session/JobEngine.h"

ClosingCommand::ClosingCommand(JobEngine &engine, WindowForJobs &window, Services &services)
    : m_engine(engine),
      m_session(engine.session()),
      m_window(window),
      m_services(services)
{
}

bool ClosingCommand::confirmEnd()
{
    const bool yes = m_services.prompter->askYesNo(MessageCatalogue::text(MessageId::Title),
                                                   MessageCatalogue::text(MessageId::AskClose),
                                                   Prompter::Icon::Question);
    if (yes) {
        // The engine is ended before true is returned, so the caller acts only once shutdown has
        // begun.
        m_engine.endProgram();
        return true;
    }
    // On no, the operator hears a beep and the session is told the close was refused, whatever
    // state it is in.
    m_services.beeper->beep();
    m_session.closeRefused();
    // mnuFile holds the transfer commands: while the session works it stays as it is.
    if (!m_session.isOnline() && !m_session.busy())
        m_window.enableMnuFile();
    return false;
}
