#pragma once

#include "records/JobRecord.h"

#include <QHash>
#include <QString>
#include <QVariant>

class QSqlQuery;
class QSqlRecord;

// A job record as the named values of a records row, and a row read back as a record, by column
// name: no column's place in a statement matters.
class RecordRowMapping {
public:
    // Every column a client writes (RecordColumns::written), by name.
    static QVariantHash values(const JobRecord &record);
    // Binds values(record) to an insert's placeholders, each named after its column (":uuid").
    static void bind(QSqlQuery &query, const JobRecord &record);

    // The columns of a query's result, looked up by name once.
    explicit RecordRowMapping(const QSqlRecord &columns);
    // The current row as a record; false when a column does not hold what the program writes.
    bool read(const QSqlQuery &query, JobRecord &record) const;
    // The row as a record, or, when a column cannot be read, one that says so: id and uuid only.
    JobRecord record(const QSqlQuery &query) const;

private:
    QVariant value(const QSqlQuery &query, const QString &name) const;

    QHash<QString, int> m_index;
};
