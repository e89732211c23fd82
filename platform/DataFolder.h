#pragma once

#include <QString>

// Where the data files live: "Setdata" beside the program when that folder can be written and
// is not a system folder, else in the user's data folder.
class DataFolder {
public:
    static constexpr char kName[] = "Setdata";

    // The folder to use, created when missing. Beside the program when it exists writable or can
    // be made there and the program's folder is not a system folder; else
    // QStandardPaths::AppDataLocation + "/Setdata"; when neither can be made, a folder under the
    // temporary folder, and at worst the path beside the program as it stands. Never empty, never
    // fails.
    static QString locate(const QString &programFolder);
    // A folder of the installed system (/usr, /bin, /opt...): no place for a user's files, even
    // for root, who could write there.
    static bool isSystemFolder(const QString &folder);

private:
    static bool usable(const QString &folder);
};
