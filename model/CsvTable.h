#pragma once

#include "model/PointTable.h"

#include <QByteArray>
#include <QString>

// The 25 points as a CSV table (item, input %, output %) for spreadsheets: written by the
// console, read back as spreadsheets write it, all or nothing.
class CsvTable {
public:
    static constexpr char kExtension[] = "csv";
    static constexpr char kHeader[] = "item,input %,output %";
    static constexpr char kLineEnd[] = "\r\n";
    // 25 rows are well under a kilobyte; room for padding and quoting, no more.
    static constexpr qint64 kMaxFileSize = 64 * 1024;

    enum class Failure {
        None,
        CannotOpen,       // the file cannot be opened or created
        CannotWrite,      // writing or replacing the file failed
        TooLarge,         // more than kMaxFileSize bytes
        OpenQuote,        // a quoted field is not closed, or a quote stands inside a field
        MissingItem,      // a line without an item number
        NotAnItem,        // an item number that is not 1 to 25
        RepeatedItem,     // an item given on two lines
        MissingValue,     // a line without its input or output value
        NotANumber,       // a value that is not a number
        OutOfRange,       // a value outside -10.0 to 110.0
        TooManyDecimals,  // a value with more than one decimal
        ItemAbsent,       // an item with no line at all
    };

    struct ReadResult {
        Failure failure = Failure::None;
        int line = 0;      // the line at fault, counted from 1; 0 when none
        int item = 0;      // RepeatedItem and ItemAbsent: the item (1 to 25)
        QString field;     // the field at fault, shortened
        PointTable table;  // X in items 1-25, Y in 26-50; complete only when ok()
        QString sha256;    // of the bytes read, by read()
        bool ok() const { return failure == Failure::None; }
    };

    struct WriteResult {
        Failure failure = Failure::None;
        QString detail;  // the system's error text
        bool ok() const { return failure == Failure::None; }
    };

    // UTF-8, a header line, then "item,X,Y" for points 1 to 25 with one decimal, CRLF.
    static QByteArray format(const PointTable &table);
    // Comma or semicolon separated (a semicolon file may use decimal commas), quoted or not,
    // CRLF or LF, with or without a UTF-8 byte-order mark or header line, rows in any order.
    static ReadResult parse(const QByteArray &bytes);

    // One percentage as a spreadsheet writes it ("55.5", "-3", "55.50", "55.5 %", "55,5" where
    // decimalComma), into 0.1 % units within PointTable::kLowestValue to kHighestValue; the failure
    // otherwise.
    static Failure readValue(QByteArray field, bool decimalComma, int &value);
    // A field as a message names it: cut short when long.
    static QString shownField(const QByteArray &field);

    static ReadResult read(const QString &path);
    // Replaces the file only once every byte is on disk.
    static WriteResult write(const QString &path, const PointTable &table);

    // The path with ".csv" added when its name has no extension.
    static QString withDefaultExtension(const QString &path);
};
