#include "records/RecordSchema.h"

QStringList RecordSchema::columns()
{
    return {QStringLiteral("id"),
            QStringLiteral("uuid"),
            QStringLiteral("recorded_at"),
            QStringLiteral("computer"),
            QStringLiteral("os_user"),
            QStringLiteral("program"),
            QStringLiteral("program_version"),
            QStringLiteral("origin"),
            QStringLiteral("operation"),
            QStringLiteral("port"),
            QStringLiteral("device"),
            QStringLiteral("connected"),
            QStringLiteral("port_error"),
            QStringLiteral("model_code"),
            QStringLiteral("station"),
            QStringLiteral("tag"),
            QStringLiteral("note"),
            QStringLiteral("outcome"),
            QStringLiteral("verified"),
            QStringLiteral("duration_ms"),
            QStringLiteral("file_name"),
            QStringLiteral("file_sha256"),
            QStringLiteral("fit_worst_deviation"),
            QStringLiteral("corrects"),
            QStringLiteral("item_expected"),
            QStringLiteral("item_read"),
            QStringLiteral("item_write_verdicts"),
            QStringLiteral("item_read_verdicts"),
            QStringLiteral("item_codes"),
            QStringLiteral("as_found"),
            QStringLiteral("content_sha256"),
            QStringLiteral("prev_sha256"),
            QStringLiteral("sha256")};
}

QStringList RecordSchema::create(Dialect dialect)
{
    const bool pg = dialect == Dialect::PostgreSQL;
    const QString id = pg ? QStringLiteral("bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY")
                          : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    const QString boolean = pg ? QStringLiteral("boolean") : QStringLiteral("INTEGER");
    const QString real = pg ? QStringLiteral("double precision") : QStringLiteral("REAL");
    const QString bigint = pg ? QStringLiteral("bigint") : QStringLiteral("INTEGER");
    return {
        QStringLiteral("CREATE TABLE schema_version (version integer NOT NULL)"),
        QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)").arg(kVersion),
        QStringLiteral("CREATE TABLE records ("
                       " id %1,"
                       " uuid text NOT NULL UNIQUE,"
                       " recorded_at text NOT NULL,"
                       " computer text NOT NULL,"
                       " os_user text NOT NULL,"
                       " program text NOT NULL,"
                       " program_version text NOT NULL,"
                       " origin text NOT NULL,"
                       " operation text NOT NULL,"
                       " port text NOT NULL,"
                       " device text NOT NULL,"
                       " connected %2 NOT NULL,"
                       " port_error text NOT NULL,"
                       " model_code integer,"
                       " station text,"
                       " tag text NOT NULL,"
                       " note text NOT NULL,"
                       " outcome text NOT NULL,"
                       " verified %2 NOT NULL,"
                       " duration_ms %4 NOT NULL,"
                       " file_name text NOT NULL,"
                       " file_sha256 text NOT NULL,"
                       " fit_worst_deviation %3,"
                       " corrects text NOT NULL,"
                       " item_expected text NOT NULL,"
                       " item_read text NOT NULL,"
                       " item_write_verdicts text NOT NULL,"
                       " item_read_verdicts text NOT NULL,"
                       " item_codes text NOT NULL,"
                       " as_found text NOT NULL,"
                       " content_sha256 text NOT NULL,"
                       " prev_sha256 text NOT NULL,"
                       " sha256 text NOT NULL)")
            .arg(id, boolean, real, bigint),
        // The history's filters, each newest first.
        QStringLiteral("CREATE INDEX records_tag ON records (tag, id)"),
        QStringLiteral("CREATE INDEX records_port ON records (port, id)"),
        QStringLiteral("CREATE INDEX records_outcome ON records (outcome, id)"),
        QStringLiteral("CREATE INDEX records_time ON records (recorded_at)"),
    };
}

QStringList RecordSchema::upgrade(Dialect, int)
{
    // Version 1 is the first; later versions add their steps here.
    return {};
}
