#pragma once

#include "model/CsvTable.h"
#include "platform/MessageId.h"

#include <QString>

class WindowForFiles;
struct Services;

// CSV export and import of the 50 values, for the main window's file menu.
class CsvCommands {
public:
    // Menu captions for the window.
    static constexpr MessageId kMsgExportMenu = MessageId::MenuCsvExport;
    static constexpr MessageId kMsgImportMenu = MessageId::MenuCsvImport;
    // Message ids.
    // The undo step of an import: "CSV import of tank.csv".
    static constexpr MessageId kMsgStepImport = MessageId::StepCsvImport;
    static constexpr MessageId kMsgTitle = MessageId::Title;
    static constexpr MessageId kMsgReplace = MessageId::AskReplaceDisplay;
    static constexpr MessageId kMsgSaveFailed = MessageId::SaveFailed;
    static constexpr MessageId kMsgLoadFailed = MessageId::LoadFailed;
    static constexpr MessageId kMsgCannotOpen = MessageId::FileCannotOpen;
    static constexpr MessageId kMsgCannotWrite = MessageId::FileCannotWrite;
    static constexpr MessageId kMsgOpenQuote = MessageId::CsvOpenQuote;
    static constexpr MessageId kMsgMissingItem = MessageId::CsvMissingItem;
    static constexpr MessageId kMsgNotAnItem = MessageId::CsvNotAnItem;
    static constexpr MessageId kMsgRepeatedItem = MessageId::CsvRepeatedItem;
    static constexpr MessageId kMsgMissingValue = MessageId::CsvMissingValue;
    static constexpr MessageId kMsgNotANumber = MessageId::CsvNotANumber;
    static constexpr MessageId kMsgOutOfRange = MessageId::CsvOutOfRange;
    static constexpr MessageId kMsgTooManyDecimals = MessageId::CsvTooManyDecimals;
    static constexpr MessageId kMsgItemAbsent = MessageId::CsvItemAbsent;
    static constexpr MessageId kMsgTooLarge = MessageId::CsvTooLarge;
    static constexpr MessageId kMsgFileKind = MessageId::CsvFileKind;

    // Uses the prompter, beeper and file dialogs of services; nothing is owned.
    CsvCommands(WindowForFiles &host, Services &services);

    // Writes the 50 values to a CSV file the operator names (atomically).
    void exportCsv();
    // Replaces the 50 values by those of a CSV file, or leaves them all as they were.
    void importCsv();

    // "CSV file (*.csv)" in the current language.
    static QString nameFilter();

private:
    QString dataFolder() const;
    void endCommand();

    WindowForFiles &m_host;
    Services &m_services;
};
