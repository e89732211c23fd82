#pragma once

#include "model/PointTable.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <optional>

struct LineJobRead;

// A line job (.kxjob): the 50 values, where they came from, how they are written, the pattern a
// unit's tag must match and the ports of the slots, as a small text file a person can read and
// diff. Its last line is a SHA-256 of the lines above it, so a file changed by hand is refused.
class LineJob {
public:
    static constexpr char kExtension[] = "kxjob";
    static constexpr int kMaxSlots = 16;
    static constexpr int kFormatVersion = 1;
    // A job file is a few kilobytes; anything past this is not one.
    static constexpr qint64 kMaxFileSize = 64 * 1024;
    // The pattern of a job made without one: one word of printable characters.
    static constexpr char kDefaultPattern[] = "[!-~]{1,64}";

    // One slot's port by its physical identity, with what the system told of its adapter.
    struct Port {
        QString name;  // a /dev/serial/by-id or by-path name, a device path, or COMn
        QString description;
        QString serial;
        bool operator==(const Port &o) const
        {
            return name == o.name && description == o.description && serial == o.serial;
        }
    };

    enum class Failure {
        None,
        CannotOpen,   // the file cannot be read or written
        TooLarge,     // past kMaxFileSize
        NoHash,       // no content-sha256 line at the end: not a line job, or cut short
        Changed,      // the content no longer matches its SHA-256: edited by hand
        BadLine,      // a line that is neither a comment, a section nor key = value
        BadValue,     // a key's value is not what the key takes (detail names it)
        Missing,      // a required key is absent (detail names it)
        BadPattern,   // the tag pattern is not a regular expression
        SlotCount,    // no slot, or more than kMaxSlots
        NewerFormat,  // made by a newer console
    };

    struct Problem {
        Failure failure = Failure::None;
        int line = 0;    // the line at fault, 1-based, 0 when none
        QString detail;  // the key or the system's text
        bool ok() const { return failure == Failure::None; }
    };
    using ReadResult = LineJobRead;

    PointTable table;
    QString dataFileName;  // the data file the values were read from, no folder
    QString dataSha256;    // of that file's bytes; empty when the table came from no file
    bool readBack = true;
    bool asFound = false;
    QString tagPattern = QString::fromLatin1(kDefaultPattern);
    QList<Port> ports;  // slot k is ports[k - 1]
    QString madeBy;     // program and version, a comment for the reader

    // The file's bytes, the hash line last.
    QByteArray format() const;
    static ReadResult parse(const QByteArray &bytes);
    static ReadResult read(const QString &path);
    // Whole or not at all; false with the system's text in *error.
    bool write(const QString &path, QString *error) const;

    // Why this job cannot be run or saved (bad pattern, slot count); Failure::None when it can.
    Problem check() const;
    // A scan matches when the whole tag matches the pattern.
    QRegularExpression tagExpression() const;
    bool tagMatches(const QString &tag) const;

    // The failure as one line for the operator, in the catalogue's language.
    static QString failureText(const Problem &result, const QString &path);

    bool operator==(const LineJob &o) const;
};

// A line job as read, or why it could not be.
struct LineJobRead : LineJob::Problem {
    std::optional<LineJob> job;
};
