#pragma once

#include "model/DataFile.h"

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
    static constexpr quint16 kMsgStepLoad = 1109;
    static constexpr quint16 kMsgTitle = 1;
    static constexpr quint16 kMsgReplace = 535;
    static constexpr quint16 kMsgSaveFailed = 910;
    static constexpr quint16 kMsgLoadFailed = 911;
    static constexpr quint16 kMsgCannotOpen = DataFile::kMsgCannotOpen;
    static constexpr quint16 kMsgCannotWrite = DataFile::kMsgCannotWrite;
    static constexpr quint16 kMsgTooShort = DataFile::kMsgTooShort;
    static constexpr quint16 kMsgOutOfRange = DataFile::kMsgOutOfRange;
    static constexpr quint16 kMsgNotANumber = DataFile::kMsgNotANumber;
    static constexpr quint16 kMsgTooLarge = DataFile::kMsgTooLarge;

    // Uses the prompter, beeper and file dialogs of services; nothing is owned.
    FileCommands(WindowForFiles &host, Services &services);

    void mnuSave_Click();
    void mnuLoad_Click();
    // Index 0 saves, any other index loads.
    void Cmd_File_Click(int index);

    QString dataFolder() const;

    // The operator's explanation of a failed read or write.
    static QString reasonText(DataFile::Failure failure, int item, const QString &field);

private:
    void makeProgramFolderCurrent();
    void endCommand();

    WindowForFiles &m_host;
    Services &m_services;
};
