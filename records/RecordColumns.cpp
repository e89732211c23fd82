#include "records/RecordColumns.h"

const std::vector<RecordColumns::Column> &RecordColumns::all()
{
    static const std::vector<Column> columns{
        // Numbers never reused: a removed record leaves a gap the chain check names.
        {"id", "INTEGER PRIMARY KEY AUTOINCREMENT",
         "bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY", ""},
        {"uuid", "text", "text", "NOT NULL UNIQUE"},
        {"recorded_at", "text", "text", "NOT NULL"},
        {"computer", "text", "text", "NOT NULL"},
        {"os_user", "text", "text", "NOT NULL"},
        {"program", "text", "text", "NOT NULL"},
        {"program_version", "text", "text", "NOT NULL"},
        {"origin", "text", "text", "NOT NULL"},
        {"operation", "text", "text", "NOT NULL"},
        {"port", "text", "text", "NOT NULL"},
        {"device", "text", "text", "NOT NULL"},
        {"connected", "INTEGER", "boolean", "NOT NULL"},
        {"port_error", "text", "text", "NOT NULL"},
        {"model_code", "integer", "integer", ""},
        {"station", "text", "text", ""},
        {"tag", "text", "text", "NOT NULL"},
        {"note", "text", "text", "NOT NULL"},
        {"outcome", "text", "text", "NOT NULL"},
        {"verified", "INTEGER", "boolean", "NOT NULL"},
        {"duration_ms", "INTEGER", "bigint", "NOT NULL"},
        {"file_name", "text", "text", "NOT NULL"},
        {"file_sha256", "text", "text", "NOT NULL"},
        {"fit_worst_deviation", "REAL", "double precision", ""},
        {"corrects", "text", "text", "NOT NULL"},
        {"item_expected", "text", "text", "NOT NULL"},
        {"item_read", "text", "text", "NOT NULL"},
        {"item_write_verdicts", "text", "text", "NOT NULL"},
        {"item_read_verdicts", "text", "text", "NOT NULL"},
        {"item_codes", "text", "text", "NOT NULL"},
        {"as_found", "text", "text", "NOT NULL"},
        {"content_sha256", "text", "text", "NOT NULL"},
        {"prev_sha256", "text", "text", "NOT NULL"},
        {"sha256", "text", "text", "NOT NULL"},
    };
    return columns;
}

QStringList RecordColumns::names()
{
    QStringList list;
    for (const Column &c : all())
        list << QLatin1String(c.name);
    return list;
}

QStringList RecordColumns::written()
{
    QStringList list = names();
    list.removeFirst();
    return list;
}

QString RecordColumns::definition(const Column &column, SqlDialect dialect)
{
    const bool pg = dialect == SqlDialect::PostgreSQL;
    QString text = QLatin1String(column.name) + QLatin1Char(' ') +
                   QLatin1String(pg ? column.postgresType : column.sqliteType);
    if (*column.constraint)
        text += QLatin1Char(' ') + QLatin1String(column.constraint);
    return text;
}

QString RecordColumns::selectList() { return names().join(QStringLiteral(", ")); }
