#pragma once

#include "records/SqlDialect.h"

#include <QString>
#include <QStringList>
#include <vector>

// The columns of the records table and of its items table, in one list each: the DDL, the
// inserts, the select lists and the row mapping all follow them, on both databases.
class RecordColumns {
public:
    // What a column's CHECK holds it to.
    enum class Check {
        None,
        Hex64,         // a SHA-256 in 64 lower-case hex digits
        Hex64OrEmpty,  // the same, or "" for none
        Origin,        // an origin word
        Operation,     // an operation word
        Outcome,       // an outcome word
        Verdict,       // a verdict letter
        OneChar,       // one character, or NULL
        Item,          // an item number, 1..50
    };
    struct Column {
        const char *name;
        const char *sqliteType;    // "" where SQLite has no such column
        const char *postgresType;  // "" where PostgreSQL has no such column
        const char *constraint;    // "NOT NULL", "NOT NULL UNIQUE", a DEFAULT, or ""
        Check check = Check::None;
        bool written = true;  // false: set by the database, never by a client
    };

    // The records table, id first.
    static const std::vector<Column> &records();
    // One row per item of a record; a record has all 50 or none.
    static const std::vector<Column> &items();

    // The columns one database has.
    static std::vector<Column> in(const std::vector<Column> &table, SqlDialect dialect);
    static QStringList names(const std::vector<Column> &table, SqlDialect dialect);
    // The columns a client writes: all but those the database sets.
    static QStringList written(const std::vector<Column> &table, SqlDialect dialect);
    // "uuid text NOT NULL UNIQUE" for one dialect, with its CHECK.
    static QString definition(const Column &column, SqlDialect dialect);
    // The select list of a table: every column, each as the mapping reads it (PostgreSQL times
    // as the UTC text the record's content holds).
    static QString selectList(const std::vector<Column> &table, SqlDialect dialect);
    // The CHECK expression for a column; "" for none.
    static QString check(const QString &column, Check check, SqlDialect dialect);
};
