/*
 * Asks before a save may replace an existing file, and tells the operator to choose another name
 * when the answer is No.
 */
#include "commands/OverwriteQuestion.h"

#include "platform/MessageCatalogue.h"
#include "platform/Prompter.h"

#include <QFileInfo>

bool OverwriteQuestion::allows(Prompter &prompter, const QString &path)
{
    if (!QFileInfo::exists(path))
        return true;
    const QString title = MessageCatalogue::text(kMsgTitle);
    if (prompter.askYesNo(title, MessageCatalogue::text(kMsgOverwrite), Prompter::Icon::Question))
        return true;
    // The refusal ends in this notice, so callers can simply return on false.
    prompter.notify(title, MessageCatalogue::text(kMsgNewName), Prompter::Icon::None);
    return false;
}
