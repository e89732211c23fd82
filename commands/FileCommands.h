#pragma once

#include "model/DataFile.h"
#include "platform/MessageId.h"

#include <QString>

class WindowForFiles;
struct Services;

// The file save and file load commands of the main window.
class FileCommands {
public:
    static constexpr int kProgressMaximum = DataFile::kLineCount;
    static constexpr char kDataFolder[] = "Setdata";  // as DataFolder::kName

    // Message ids.
    // The undo step of a load: "load of tank.dat".
    static constexpr MessageId kMsgStepLoad = MessageId::StepLoad;
    static constexpr MessageId kMsgTitle = MessageId::Title;
    static constexpr MessageId kMsgReplace = MessageId::AskReplaceDisplay;
    static constexpr MessageId kMsgSaveFailed = MessageId::SaveFailed;
    static constexpr MessageId kMsgLoadFailed = MessageId::LoadFailed;
    static constexpr MessageId kMsgCannotOpen = DataFile::kMsgCannotOpen;
    static constexpr MessageId kMsgCannotWrite = DataFile::kMsgCannotWrite;
    static constexpr MessageId kMsgTooShort = DataFile::kMsgTooShort;
    static constexpr MessageId kMsgOutOfRange = DataFile::kMsgOutOfRange;
    static constexpr MessageId kMsgNotANumber = DataFile::kMsgNotANumber;
    static constexpr MessageId kMsgTooLarge = DataFile::kMsgTooLarge;

    // Uses the prompter, beeper and file dialogs of services; nothing is owned.
    FileCommands(WindowForFiles &host, Services &services);

    void mnuSave_Click();
    void mnuLoad_Click();
    // Index 0 saves, any other index loads.
    void Cmd_File_Click(int index);

    QString dataFolder() const;

private:
    void makeProgramFolderCurrent();
    void endCommand();

    WindowForFiles &m_host;
    Services &m_services;
};
