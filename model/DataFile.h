#pragma once

#include "model/PointTable.h"
#include "platform/MessageId.h"

#include <QByteArray>
#include <QString>
#include <functional>

// The 51-line data file of the 50 point values: writing, and reading into a scratch table.
class DataFile {
public:
    static constexpr int kLineCount = 51;
    static constexpr int kValueCount = PointTable::kLastItem - PointTable::kFirstItem + 1;
    static constexpr char kHeader[] = "\"LNZP\"";
    static constexpr char kLineEnd[] = "\r\n";
    static constexpr char kExtension[] = "dat";
    // A data file is a few hundred bytes; read() refuses anything past this without reading it.
    static constexpr qint64 kMaxFileSize = 16 * 1024;

    // Catalogue texts for the failures, shared by the window and the command line.
    static constexpr MessageId kMsgCannotOpen = MessageId::FileCannotOpen;
    static constexpr MessageId kMsgCannotWrite = MessageId::FileCannotWrite;
    static constexpr MessageId kMsgTooShort = MessageId::FileTooShort;
    static constexpr MessageId kMsgOutOfRange = MessageId::FileValueOutOfRange;
    static constexpr MessageId kMsgNotANumber = MessageId::FileValueNotNumber;
    static constexpr MessageId kMsgTooLarge = MessageId::DataFileTooLarge;

    enum class Failure {
        None,
        CannotOpen,   // the file cannot be opened or created
        CannotWrite,  // writing or replacing the file failed
        TooShort,     // the file ends before the 50th value
        OutOfRange,   // a whole number outside the signed 16-bit range
        NotANumber,   // a value field that is not a whole number
        TooLarge,     // more than kMaxFileSize bytes (or endless, as /dev/zero)
    };

    struct ReadResult {
        Failure failure = Failure::None;
        int item = 0;      // the item whose field failed (1 to 50), 0 when none
        QString field;     // that field as read, or the system's error text
        PointTable table;  // items 1 to 50 as read; complete only when ok()
        QString sha256;    // of the bytes read, by read()
        bool ok() const { return failure == Failure::None; }
    };

    struct WriteResult {
        Failure failure = Failure::None;
        QString detail;  // the system's error text
        bool ok() const { return failure == Failure::None; }
    };

    // Called after each value written with the count so far (1 to 50).
    using Progress = std::function<void(int written)>;

    static QByteArray format(const PointTable &table);
    static ReadResult parse(const QByteArray &bytes);

    static ReadResult read(const QString &path);
    // Replaces the file only once every byte is on disk; a failure leaves any old file as it was.
    static WriteResult write(const QString &path, const PointTable &table,
                             const Progress &progress = {});

    // The path with ".dat" added when its name has no extension.
    static QString withDefaultExtension(const QString &path);
};
