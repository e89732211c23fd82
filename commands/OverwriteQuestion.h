#pragma once

#include "platform/MessageId.h"

#include <QString>

class Prompter;

// The question before a save replaces a file, the same for a data file, a CSV and a picture.
class OverwriteQuestion {
public:
    static constexpr MessageId kMsgTitle = MessageId::Title;
    static constexpr MessageId kMsgOverwrite = MessageId::AskOverwrite;
    static constexpr MessageId kMsgNewName = MessageId::ChooseNewName;

    // True when nothing is at path or the operator agrees to replace it; otherwise the operator
    // is told to choose another name and nothing may be written.
    static bool allows(Prompter &prompter, const QString &path);
};
