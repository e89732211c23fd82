/*
 * Builds the SQL text for the records and items tables on SQLite and PostgreSQL from two static
 * column lists: column definitions with their CHECKs, name lists, the columns a client inserts,
 * and select lists. Each column has one type per dialect, and an empty type means that dialect has
 * no such column. `in` applies that filter, and every other helper goes through it. The CHECK
 * lists for origin, operation, outcome and verdict come from JobRecord's word and letter
 * functions, so the database accepts the same values the record code writes.
 */
#include "records/RecordColumns.h"

#include "records/JobRecord.h"

namespace {

using Check = RecordColumns::Check;

// Wraps each word in single quotes and joins them with ", " to make an SQL IN list: {"a", "b"}
// gives 'a', 'b'. The words are not escaped.
QString quotedList(const QStringList &words)
{
    QStringList quoted;
    for (const QString &w : words)
        quoted << QLatin1Char('\'') + w + QLatin1Char('\'');
    return quoted.join(QStringLiteral(", "));
}

// The three origins are listed one by one, so a new origin has to be added here as well.
QStringList originWords()
{
    return {JobRecord::word(JobRecord::Origin::Window),
            JobRecord::word(JobRecord::Origin::CommandLine),
            JobRecord::word(JobRecord::Origin::LineStation)};
}

QStringList operationWords()
{
    QStringList words;
    // The operations are also listed one by one rather than taken from an enum range.
    for (auto o : {JobRecord::Operation::Read, JobRecord::Operation::Write,
                   JobRecord::Operation::Verify, JobRecord::Operation::Compare})
        words << JobRecord::word(o);
    return words;
}

QStringList outcomeWords()
{
    QStringList words;
    // Walks the enum's integer values from Ok to Interrupted. This assumes the outcomes are
    // contiguous in that order, and an outcome declared outside that range would be missing from
    // the CHECK.
    for (int o = int(JobRecord::Outcome::Ok); o <= int(JobRecord::Outcome::Interrupted); ++o)
        words << JobRecord::word(JobRecord::Outcome(o));
    return words;
}

QStringList verdictLetters()
{
    QStringList letters;
    // Same range walk as for outcomes, from NotAttempted through InvalidReply.
    for (int v = int(JobRecord::Verdict::NotAttempted); v <= int(JobRecord::Verdict::InvalidReply);
         ++v)
        letters << QString(JobRecord::letter(JobRecord::Verdict(v)));
    return letters;
}

}  // namespace

const std::vector<RecordColumns::Column> &RecordColumns::records()
{
    // Built once, on the first call. The order of this list is the column order of the DDL, the
    // inserts and the select lists. Entries that give only four fields take Check::None and
    // written = true.
    static const std::vector<Column> columns{
        // Numbers never reused: a removed record leaves a gap the chain check names.
        {"id", "INTEGER PRIMARY KEY AUTOINCREMENT",
         "bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY", "", Check::None, false},
        {"uuid", "text", "text", "NOT NULL UNIQUE"},
        // The client's clock when the job started: UTC, milliseconds.
        {"recorded_at", "INTEGER", "timestamptz", "NOT NULL"},
        // The database's own clock and, on the server, its own word of who and from where.
        // Empty for records carried over from an older schema.
        {"inserted_at", "INTEGER", "timestamptz", "DEFAULT %now", Check::None, false},
        {"server_user", "", "text", "DEFAULT session_user", Check::None, false},
        {"client_addr", "", "inet", "DEFAULT inet_client_addr()", Check::None, false},
        {"computer", "text", "text", "NOT NULL"},
        {"os_user", "text", "text", "NOT NULL"},
        {"program", "text", "text", "NOT NULL"},
        {"program_version", "text", "text", "NOT NULL"},
        {"origin", "text", "text", "NOT NULL", Check::Origin},
        {"operation", "text", "text", "NOT NULL", Check::Operation},
        {"port", "text", "text", "NOT NULL"},
        {"device", "text", "text", "NOT NULL"},
        {"connected", "INTEGER", "boolean", "NOT NULL"},
        {"port_error", "text", "text", "NOT NULL"},
        {"model_code", "integer", "integer", ""},
        {"station", "text", "text", "", Check::OneChar},
        {"tag", "text", "text", "NOT NULL"},
        {"note", "text", "text", "NOT NULL"},
        {"outcome", "text", "text", "NOT NULL", Check::Outcome},
        {"verified", "INTEGER", "boolean", "NOT NULL"},
        {"duration_ms", "INTEGER", "bigint", "NOT NULL"},
        {"file_name", "text", "text", "NOT NULL"},
        {"file_sha256", "BLOB", "text", "NOT NULL", Check::Hex64OrEmpty},
        {"fit_worst_deviation", "REAL", "double precision", ""},
        {"corrects", "text", "text", "NOT NULL"},
        {"content_sha256", "BLOB", "text", "NOT NULL", Check::Hex64},
        // One record follows each: no fork of the chain.
        {"prev_sha256", "BLOB", "text", "NOT NULL UNIQUE", Check::Hex64},
        {"sha256", "BLOB", "text", "NOT NULL", Check::Hex64},
    };
    return columns;
}

const std::vector<RecordColumns::Column> &RecordColumns::items()
{
    // Each item row points at its record's id. The item number is limited to 1..50 by Check::Item.
    static const std::vector<Column> columns{
        {"record_id", "INTEGER", "bigint", "NOT NULL REFERENCES records (id)"},
        {"item", "INTEGER", "smallint", "NOT NULL", Check::Item},
        // Values in tenths of a percent; NULL where there is none.
        {"expected", "INTEGER", "smallint", ""},
        {"as_found", "INTEGER", "smallint", ""},
        {"read", "INTEGER", "smallint", ""},
        {"write_verdict", "text", "text", "NOT NULL", Check::Verdict},
        {"write_code", "text", "text", "", Check::OneChar},
        // The read of a read job, or the read-back of a write.
        {"read_verdict", "text", "text", "NOT NULL", Check::Verdict},
        {"read_code", "text", "text", "", Check::OneChar},
    };
    return columns;
}

std::vector<RecordColumns::Column> RecordColumns::in(const std::vector<Column> &table,
                                                     SqlDialect dialect)
{
    std::vector<Column> list;
    for (const Column &c : table) {
        // Picks the dialect's type and keeps the column only when that type is not "". For
        // example, server_user and client_addr have no SQLite type, so they drop out for SQLite.
        if (*(dialect == SqlDialect::PostgreSQL ? c.postgresType : c.sqliteType))
            list.push_back(c);
    }
    return list;
}

QStringList RecordColumns::names(const std::vector<Column> &table, SqlDialect dialect)
{
    QStringList list;
    for (const Column &c : in(table, dialect))
        list << QLatin1String(c.name);
    return list;
}

QStringList RecordColumns::written(const std::vector<Column> &table, SqlDialect dialect)
{
    QStringList list;
    for (const Column &c : in(table, dialect)) {
        // Leaves out id, inserted_at, server_user and client_addr, which have written = false and
        // are filled by the identity column or their DEFAULTs.
        if (c.written)
            list << QLatin1String(c.name);
    }
    return list;
}

QString RecordColumns::check(const QString &column, Check check, SqlDialect dialect)
{
    // Returns a bare boolean expression in the column's name; definition wraps it in CHECK (...).
    const bool pg = dialect == SqlDialect::PostgreSQL;
    const QString c = column;
    switch (check) {
    case Check::None:
        return {};
    // SQLite keeps a SHA-256 as its 32 bytes, half the size of its hex text.
    case Check::Hex64:
        // PostgreSQL keeps the hash as text and has to match 64 lower-case hex digits. SQLite has
        // to be a 32-byte blob.
        return pg ? QStringLiteral("%1 ~ '^[0-9a-f]{64}$'").arg(c)
                  : QStringLiteral("typeof(%1) = 'blob' AND length(%1) = 32").arg(c);
    case Check::Hex64OrEmpty:
        // On PostgreSQL the Hex64 expression is reused inside parentheses, giving "c = '' OR (c ~
        // ...)". On SQLite, "none" is an empty blob (length 0), not empty text.
        return pg ? QStringLiteral("%1 = '' OR (%2)")
                        .arg(c, RecordColumns::check(c, Check::Hex64, dialect))
                  : QStringLiteral("typeof(%1) = 'blob' AND length(%1) IN (0, 32)").arg(c);
    case Check::Origin:
        return QStringLiteral("%1 IN (%2)").arg(c, quotedList(originWords()));
    case Check::Operation:
        return QStringLiteral("%1 IN (%2)").arg(c, quotedList(operationWords()));
    case Check::Outcome:
        return QStringLiteral("%1 IN (%2)").arg(c, quotedList(outcomeWords()));
    case Check::Verdict:
        return QStringLiteral("%1 IN (%2)").arg(c, quotedList(verdictLetters()));
    case Check::OneChar:
        // NULL passes as well as a single character. The columns using this check have no NOT
        // NULL, so a missing station or code is stored as NULL.
        return QStringLiteral("%1 IS NULL OR length(%1) = 1").arg(c);
    case Check::Item:
        // BETWEEN is inclusive, so items 1 and 50 both pass and 0 or 51 fail.
        return QStringLiteral("%1 BETWEEN 1 AND 50").arg(c);
    }
    // Reached only for a value outside the enum; it means no CHECK.
    return {};
}

QString RecordColumns::definition(const Column &column, SqlDialect dialect)
{
    const bool pg = dialect == SqlDialect::PostgreSQL;
    const QString name = QLatin1String(column.name);
    // Name followed by the dialect's type: "uuid text" on both, "id INTEGER PRIMARY KEY
    // AUTOINCREMENT" on SQLite.
    QString text =
        name + QLatin1Char(' ') + QLatin1String(pg ? column.postgresType : column.sqliteType);
    // The database's clock; in SQLite in epoch milliseconds, as recorded_at is kept there.
    const QString constraint =
        QString::fromLatin1(column.constraint)
            .replace(QStringLiteral("%now"),
                     pg ? QStringLiteral("now()")
                        : QStringLiteral("(CAST(round((julianday('now') - "
                                         "2440587.5) * 86400000) AS INTEGER))"));
    // An empty constraint adds nothing, so no stray space follows the type.
    if (!constraint.isEmpty())
        text += QLatin1Char(' ') + constraint;
    // For example, outcome becomes "outcome text NOT NULL CHECK (outcome IN (...))", with the list
    // of outcome words.
    const QString expression = check(name, column.check, dialect);
    if (!expression.isEmpty())
        text += QStringLiteral(" CHECK (%1)").arg(expression);
    return text;
}

QString RecordColumns::selectList(const std::vector<Column> &table, SqlDialect dialect)
{
    QStringList list;
    for (const Column &c : in(table, dialect)) {
        const QString name = QLatin1String(c.name);
        // Only PostgreSQL has timestamptz columns (recorded_at, inserted_at). Each is sent back as
        // UTC text with milliseconds and a trailing Z, kept under the column's own name so the row
        // mapping reads it by that name.
        if (dialect == SqlDialect::PostgreSQL &&
            QLatin1String(c.postgresType) == QLatin1String("timestamptz"))
            list << QStringLiteral(
                        "to_char(%1 AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') AS %1")
                        .arg(name);
        else if (QLatin1String(c.postgresType) == QLatin1String("inet"))
            list << QStringLiteral("%1::text AS %1").arg(name);
        else
            list << name;
    }
    // Comma-joined, ready to follow SELECT.
    return list.join(QStringLiteral(", "));
}
