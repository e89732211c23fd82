#pragma once

#include "model/CsvTable.h"
#include "model/DataFile.h"

#include <QString>

// Why a data file or a CSV table could not be read or written, in the user's language: the
// window shows it under its heading, the command line on one line after the path.
class FileErrorText {
public:
    static QString dataFile(DataFile::Failure failure, int item, const QString &field);
    static QString read(const DataFile::ReadResult &result);
    static QString write(const DataFile::WriteResult &result);
    static QString csv(CsvTable::Failure failure, int line, int item, const QString &field);
    static QString read(const CsvTable::ReadResult &result);
    static QString write(const CsvTable::WriteResult &result);

    // "path: reason" on one line, for the command line.
    static QString oneLine(const QString &path, const QString &reason);
};
