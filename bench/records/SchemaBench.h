#pragma once

#include <QJsonObject>
#include <QString>

// Figures of the records schema: writers at once on PostgreSQL, each its own login, and the
// in-place upgrade of a large SQLite file of schema version 1.
class SchemaBench {
public:
    // 16 (or `writers`) connections, each logged in as a role of its own, append at once; then
    // the chain, the server's user of each record, and a forged link and an owner's UPDATE.
    static QJsonObject writers(int writers);
    // A schema-1 file of `records` records made here (from the committed fixture's tables),
    // upgraded by opening it; the time, the chain after, the file's size before and after.
    static QJsonObject upgrade(const QString &folder, qint64 records);
};
