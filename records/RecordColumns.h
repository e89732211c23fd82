#pragma once

#include "records/SqlDialect.h"

#include <QString>
#include <QStringList>
#include <vector>

// The columns of the records table, in one list: the DDL, the insert, the select list and the
// row mapping all follow it, on both databases.
class RecordColumns {
public:
    struct Column {
        const char *name;
        const char *sqliteType;
        const char *postgresType;
        const char *constraint;  // "NOT NULL", "NOT NULL UNIQUE" or ""
    };

    // Every column, id first.
    static const std::vector<Column> &all();
    static QStringList names();
    // The columns a client writes: all but id, which the database numbers.
    static QStringList written();
    // "uuid text NOT NULL UNIQUE" for one dialect.
    static QString definition(const Column &column, SqlDialect dialect);
    // "id, uuid, ...": the select list.
    static QString selectList();
};
