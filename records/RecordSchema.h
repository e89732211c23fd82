#pragma once

#include "records/SqlDialect.h"

#include <QSqlDatabase>
#include <QStringList>
#include <optional>

// The tables of the job records, per database kind, made from RecordColumns, and the way an
// older version is brought up to the one the program writes. The statements run on the store's
// connection, inside the transaction the store holds.
class RecordSchema {
public:
    using Dialect = SqlDialect;

    static constexpr int kVersion = 1;
    // Key of the PostgreSQL advisory lock that lets one appender at a time take the chain head.
    static constexpr qint64 kChainLock = 0x4B5256374A4F42;  // "KRV7JOB"

    // The records table, and its indexes, as statements; ifNotExists for the shipped SQL's form.
    static QString table(Dialect dialect, bool ifNotExists = false);
    static QStringList indexes(Dialect dialect, bool ifNotExists = false);
    // Statements that create the current version in an empty database.
    static QStringList create(Dialect dialect);

    RecordSchema(QSqlDatabase db, Dialect dialect);
    // The version the database holds; 0 for none (no tables), nothing when it cannot be read.
    int version() const;
    // Makes the tables (from 0) or brings version `from` up to kVersion; false with error().
    bool build(int from);
    QString error() const { return m_error; }

private:
    bool run(const QStringList &steps);

    QSqlDatabase m_db;
    Dialect m_dialect;
    QString m_error;
};
