#pragma once

#include "fit/LinearizerFit.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// Measured pairs from a CSV file: a header line, then one input and one output in % per line,
// separated by comma or semicolon (then a decimal comma is allowed too), quoted or not, CRLF or
// LF. All or nothing.
class MeasuredData {
public:
    static constexpr double kLowest = -10.0;
    static constexpr double kHighest = 110.0;
    // Room for the most measurements a fit takes at some 40 bytes a line; an endless file
    // (/dev/zero) is refused after this much.
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

    enum class Failure {
        None,
        CannotOpen,     // the file cannot be read
        TooLarge,       // more than kMaxFileSize bytes
        NoHeader,       // nothing at all, not even the header line
        NoData,         // a header but no measurements
        TooMany,        // more measurements than a fit takes
        FieldCount,     // a line without exactly two values
        UnclosedQuote,  // a quoted value without its closing quote
        NotANumber,     // a value that is not a decimal number
        OutOfRange,     // a value outside -10.0 to 110.0 %
    };

    struct Result {
        Failure failure = Failure::None;
        int line = 0;                            // the line refused (1 is the header); 0 if none
        QString message;                         // plain English; empty when ok()
        QVector<LinearizerFit::Sample> samples;  // in file order; empty unless ok()
        QString sha256;                          // of the bytes read, by read()
        bool ok() const { return failure == Failure::None; }
    };

    static Result parse(const QByteArray &bytes);
    static Result read(const QString &path);
};
