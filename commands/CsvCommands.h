#pragma once

#include "model/CsvTable.h"

#include <QString>

class WindowForFiles;
struct Services;

// CSV export and import of the 50 values, for the main window's file menu.
class CsvCommands {
public:
    // Menu captions for the window.
    static constexpr quint16 kMsgExportMenu = 932;
    static constexpr quint16 kMsgImportMenu = 933;
    // Message ids.
    // The undo step of an import: "CSV import of tank.csv".
    static constexpr quint16 kMsgStepImport = 1110;
    static constexpr quint16 kMsgTitle = 1;
    static constexpr quint16 kMsgReplace = 535;
    static constexpr quint16 kMsgSaveFailed = 910;
    static constexpr quint16 kMsgLoadFailed = 911;
    static constexpr quint16 kMsgCannotOpen = 912;
    static constexpr quint16 kMsgCannotWrite = 913;
    static constexpr quint16 kMsgOpenQuote = 934;
    static constexpr quint16 kMsgMissingItem = 935;
    static constexpr quint16 kMsgNotAnItem = 936;
    static constexpr quint16 kMsgRepeatedItem = 937;
    static constexpr quint16 kMsgMissingValue = 938;
    static constexpr quint16 kMsgNotANumber = 939;
    static constexpr quint16 kMsgOutOfRange = 940;
    static constexpr quint16 kMsgTooManyDecimals = 941;
    static constexpr quint16 kMsgItemAbsent = 942;
    static constexpr quint16 kMsgTooLarge = 943;
    static constexpr quint16 kMsgFileKind = 944;

    // Uses the prompter, beeper and file dialogs of services; nothing is owned.
    CsvCommands(WindowForFiles &host, Services &services);

    // Writes the 50 values to a CSV file the operator names (atomically).
    void exportCsv();
    // Replaces the 50 values by those of a CSV file, or leaves them all as they were.
    void importCsv();

    // "CSV file (*.csv)" in the current language.
    static QString nameFilter();
    // The operator's explanation of a failed read or write.
    static QString reasonText(CsvTable::Failure failure, int line, int item, const QString &field);

private:
    QString dataFolder() const;
    void endCommand();

    WindowForFiles &m_host;
    Services &m_services;
};
