#pragma once

#include <QStringList>

// The tables of the job records, per database kind, and the version the program writes.
class RecordSchema {
public:
    enum class Dialect { SQLite, PostgreSQL };

    static constexpr int kVersion = 1;
    // Key of the PostgreSQL advisory lock that lets one appender at a time take the chain head.
    static constexpr qint64 kChainLock = 0x4B5256374A4F42;  // "KRV7JOB"

    // Statements that create the current version in an empty database.
    static QStringList create(Dialect dialect);
    // Statements that bring version `from` to the next one; empty when there is nothing to do.
    static QStringList upgrade(Dialect dialect, int from);
    // The record columns in the order of the SELECT lists, id first.
    static QStringList columns();
};
