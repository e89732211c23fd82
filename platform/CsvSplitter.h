#pragma once

#include <QByteArray>
#include <QList>

// Splits CSV text into records with libcsv, strict about quotes, each record with the line it
// starts on; the readers of the point table and of measured data judge the fields.
class CsvSplitter {
public:
    struct Record {
        int line = 0;
        QList<QByteArray> fields;
    };

    struct Result {
        bool ok = false;  // false on a quote left open or text after a closing quote
        int badLine = 0;  // then the line at fault
        QList<Record> records;
    };

    // The bytes from start on, which stands at the beginning of line firstLine (counted from 1).
    static Result split(const QByteArray &bytes, char separator, qsizetype start = 0,
                        int firstLine = 1);
};
