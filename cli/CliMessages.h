#pragma once

#include "model/DataFile.h"
#include "model/PointTable.h"
#include "session/JobReport.h"

#include <QList>
#include <QString>
#include <array>

// The tool's messages for the user: catalogue texts in the user's language where the window has
// them, plain English otherwise; one line each.
class CliMessages {
public:
    static QString noConnection(const QString &device, const QString &portError);
    static QString wrongModel(qint16 modelCode);
    static QString keysAtProbe();
    static QString keysDuringWrite();
    // What a job could not do, as the window's report says it; empty when every item was done.
    static QString itemFailures(const JobReport &report,
                                const std::array<QChar, PointTable::kSize> &readCodes = {});
    // Items whose value differs from the file: "X3 (file 10.0, converter 12.0)", ...
    static QString differences(const JobReport &report, const PointTable &expected);
    static QString differenceCount(const JobReport &report, const PointTable &expected);
    static QString fileUnreadable(const QString &path, const DataFile::ReadResult &result);
    static QString outOfRange(const QString &path, const QList<int> &items,
                              const PointTable &table);
    static QString outputNotWritten(const QString &path, const DataFile::WriteResult &result);

private:
    static QString failureLines(const std::array<JobReport::Item, PointTable::kSize> &items,
                                const std::array<QChar, PointTable::kSize> &codes);
};
