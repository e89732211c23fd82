#pragma once

#include "model/PointTable.h"
#include "session/JobReport.h"

#include <QString>
#include <QStringList>
#include <optional>

// The command line's own messages: which of the shared texts (texts/) it tells, on one line each.
class CliMessages {
public:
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
    // What a job that succeeded can still tell, one part a line: the count, values confirmed by
    // the read-back although their write had no valid reply, and that all values match.
    static QStringList successLines(const JobReport &report, bool comparedToFile);
};
