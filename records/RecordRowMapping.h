#pragma once

#include "records/JobRecord.h"
#include "records/SqlDialect.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>

class QSqlQuery;
class QSqlRecord;

// A job record as the named values of its records row and its item rows, and rows read back as
// a record, by column name: no column's place in a statement matters.
class RecordRowMapping {
public:
    // The record's row: every column a client writes (RecordColumns::written), by name.
    static QVariantHash values(const JobRecord &record, SqlDialect dialect);
    // Its 50 item rows (record_id not set), or none when every item is empty; nothing when the
    // record holds what the item rows cannot (a read-back code on a job that wrote nothing).
    static std::optional<QList<QVariantHash>> itemValues(const JobRecord &record);
    // The same decision alone: true for 50 rows, false for none, nothing when it cannot be kept.
    static std::optional<bool> hasItemRows(const JobRecord &record);
    // Item k's row, without record_id, in the order of RecordColumns::items.
    using ItemRow = std::array<QVariant, 8>;
    static ItemRow itemRow(const JobRecord &record, int k);

    // A SHA-256 as a hash column holds it (SQLite: its 32 bytes; PostgreSQL: the hex text),
    // and back as the lower-case hex text.
    static QVariant hashValue(const QString &hex, SqlDialect dialect);
    static QString hashText(const QVariant &value);

    // Inserts, each placeholder named after its column (":uuid"). carried: a record brought over
    // from an older schema, with its own id and without the database's clock and user.
    static QString insertRecord(SqlDialect dialect, bool carried = false);
    // All 50 item rows of a record in one statement, placeholders by position; bindItems fills
    // them, with no row built by name on the way.
    static QString insertItems(SqlDialect dialect);
    static void bindItems(QSqlQuery &query, qint64 recordId, const JobRecord &record);
    static void bind(QSqlQuery &query, const QVariantHash &values);

    // The columns of a query's result, looked up by name once.
    explicit RecordRowMapping(const QSqlRecord &columns);
    // The current records row into `record`; false when a column does not hold what the program
    // writes. The items are left empty.
    bool read(const QSqlQuery &query, JobRecord &record) const;
    // One item row (of record_items) into `record`; false when it does not hold what the program
    // writes.
    bool readItem(const QSqlQuery &query, JobRecord &record, int *asFoundCount) const;
    // The item rows read for one record: all 50 or none, the as-found values all or none.
    static bool itemsComplete(int items, int asFoundCount, JobRecord &record);
    // A record that says it cannot be read: id and uuid only.
    static JobRecord unreadable(const JobRecord &record);

private:
    QVariant value(const QSqlQuery &query, const QString &name) const;

    QHash<QString, int> m_index;
};
