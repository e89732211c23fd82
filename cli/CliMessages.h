#pragma once

#include "model/DataFile.h"
#include "model/PointTable.h"
#include "session/JobReport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The tool's messages for the user: catalogue texts in the user's language where the window has
// them, plain English otherwise.
class CliMessages {
public:
    // A line lists at most this many spans or values; the rest are counted.
    static constexpr int kMaxListed = 8;

    static QString noConnection(const QString &device, const QString &portError);
    static QString wrongModel(qint16 modelCode);
    static QString keysAtProbe();
    static QString keysDuringWrite();
    // write --as-found: the read before the write did not get every value.
    static QString asFoundNotRead();
    // What a job did, one part a line, as the window's report says it: the count, then each
    // group ("Not confirmed: X9: no valid reply"), the lost port's device and reason, and the
    // values read that differ from expected (only counted when countDifferences). Empty when
    // every item was done and nothing differs.
    static QStringList jobLines(const JobReport &report, const std::optional<PointTable> &expected,
                                bool countDifferences, const QString &portDetail = {});
    // What a job that succeeded can still tell, one part a line: values confirmed by the
    // read-back although their write had no valid reply.
    static QStringList successLines(const JobReport &report);
    // Items whose value read differs from the file: "X3 (file 10.0, converter 12.0)", ...
    static QString differences(const JobReport &report, const PointTable &expected);
    static QString differenceCount(const JobReport &report, const PointTable &expected);
    static QString fileUnreadable(const QString &path, const DataFile::ReadResult &result);
    // Neighbouring items grouped: "X1 to X5 = 111.0 to 115.0, Y25 = 110.1".
    static QString outOfRange(const QString &path, const QList<int> &items,
                              const PointTable &table);
    static QString outputNotWritten(const QString &path, const DataFile::WriteResult &result);

    // One group of the report on one line: heading, then at most kMaxListed spans.
    static QString partLine(const JobReport::Part &part);
    // The first kMaxListed entries joined, then "and N more items" for the others.
    static QString capped(const QStringList &entries, const QList<int> &sizes,
                          const QString &separator);
};
