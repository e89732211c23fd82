#pragma once

#include "records/JobRecord.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

// A record as `history --csv` and `history --json` give it, for every reader that hands records
// on (the command line, the site's downloads): one form, byte for byte.
class RecordExport {
public:
    static QString csvHeader();
    static QString csvLine(const JobRecord &record);
    // One record for --json, with its signatures where it has any; an unreadable one as its
    // id, uuid and "unreadable": true.
    static QJsonObject json(const JobRecord &record);
    // A value as the exports write it; empty when there is none.
    static QString valueText(const std::optional<qint16> &value);

private:
    static QStringList csvColumns();
    static QString csvField(const QString &text);
};
