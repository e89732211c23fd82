#pragma once

#include <QJsonObject>
#include <QString>

// Figures of the records schema: writers at once on PostgreSQL, each its own login, and the
// in-place upgrade of a large SQLite file of schema version 1, appends to each version side by
// side.
class SchemaBench {
public:
    // 16 (or `writers`) connections, each logged in as a role of its own, append at once; then
    // the chain, the server's user of each record, and a forged link and an owner's UPDATE.
    static QJsonObject writers(int writers);
    // A schema-1 file of `records` records made here (from the committed fixture's tables),
    // upgraded by opening it; the time, the chain after, the file's size before and after.
    static QJsonObject upgrade(const QString &folder, qint64 records);
    // The same records appended to a schema-1 file (as that version did) and through the
    // program to a schema-2 file, side by side: `batch` records a transaction, then a few one
    // a transaction; the times and the bytes per record of each.
    static QJsonObject append(const QString &folder, qint64 records, int batch);
};
