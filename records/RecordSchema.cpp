#include "records/RecordSchema.h"

#include "records/JobRecord.h"
#include "records/RecordColumns.h"
#include "records/RecordRowMapping.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

QString ifNot(bool ifNotExists)
{
    return ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString();
}

QString columnList(const std::vector<RecordColumns::Column> &table, SqlDialect dialect)
{
    QStringList columns;
    for (const RecordColumns::Column &c : RecordColumns::in(table, dialect))
        columns << RecordColumns::definition(c, dialect);
    return columns.join(QStringLiteral(", "));
}

}  // namespace

QString RecordSchema::recordsTable(Dialect dialect, bool ifNotExists)
{
    return QStringLiteral("CREATE TABLE %1records (%2)")
        .arg(ifNot(ifNotExists), columnList(RecordColumns::records(), dialect));
}

QString RecordSchema::itemsTable(Dialect dialect, bool ifNotExists)
{
    return QStringLiteral("CREATE TABLE %1record_items (%2, PRIMARY KEY (record_id, item))%3")
        .arg(ifNot(ifNotExists), columnList(RecordColumns::items(), dialect),
             dialect == Dialect::SQLite ? QStringLiteral(" WITHOUT ROWID") : QString());
}

QStringList RecordSchema::indexes(Dialect, bool ifNotExists)
{
    const QString i = ifNot(ifNotExists);
    // What the history asks, each newest first: by tag, by port, since a time (a range of the
    // time, then its ids), and the few records whose outcome is not ok.
    return {
        QStringLiteral("CREATE INDEX %1records_tag ON records (tag, id)").arg(i),
        QStringLiteral("CREATE INDEX %1records_port ON records (port, id)").arg(i),
        QStringLiteral("CREATE INDEX %1records_time ON records (recorded_at, id)").arg(i),
        QStringLiteral(
            "CREATE INDEX %1records_not_ok ON records (outcome, id) WHERE outcome <> 'ok'")
            .arg(i),
    };
}

QStringList RecordSchema::itemCountCheck()
{
    return {
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION record_items_complete() RETURNS trigger LANGUAGE plpgsql "
            "AS "
            "$$ BEGIN IF (SELECT count(*) FROM record_items WHERE record_id = NEW.record_id) <> 50 "
            "THEN RAISE EXCEPTION 'record % has not 50 items', NEW.record_id; END IF; RETURN NULL; "
            "END $$"),
        QStringLiteral(
            "CREATE CONSTRAINT TRIGGER record_items_complete AFTER INSERT ON record_items "
            "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION "
            "record_items_complete()"),
    };
}

QStringList RecordSchema::serverChain()
{
    return {
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION records_link() RETURNS trigger LANGUAGE plpgsql AS $$ "
            "DECLARE head records%ROWTYPE; prev text; BEGIN PERFORM pg_advisory_xact_lock(%1); "
            "SELECT * INTO head FROM records ORDER BY id DESC LIMIT 1; "
            "prev := coalesce(head.sha256, repeat('0', 64)); "
            "IF head.id IS NOT NULL AND NEW.id <= head.id THEN RAISE EXCEPTION 'record % comes "
            "after record %: take the chain lock before the insert', NEW.id, head.id; END IF; "
            "IF NEW.prev_sha256 IS NOT NULL AND NEW.prev_sha256 <> prev THEN RAISE EXCEPTION "
            "'prev_sha256 is not the hash of the last record'; END IF; "
            "NEW.prev_sha256 := prev; "
            "IF NEW.sha256 IS NOT NULL AND NEW.sha256 <> encode(sha256(convert_to(prev || "
            "NEW.content_sha256, 'UTF8')), 'hex') THEN RAISE EXCEPTION 'sha256 does not follow "
            "from prev_sha256 and content_sha256'; END IF; "
            "NEW.sha256 := encode(sha256(convert_to(prev || NEW.content_sha256, 'UTF8')), 'hex'); "
            "RETURN NEW; END $$")
            .arg(kChainLock),
        QStringLiteral("CREATE OR REPLACE FUNCTION records_refuse_change() RETURNS trigger "
                       "LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION '% of % refused: records are "
                       "never changed or removed; a correction is a new record', TG_OP, "
                       "TG_TABLE_NAME; END $$"),
        QStringLiteral("CREATE TRIGGER records_link BEFORE INSERT ON records FOR EACH ROW EXECUTE "
                       "FUNCTION records_link()"),
        QStringLiteral("CREATE TRIGGER records_no_change BEFORE UPDATE OR DELETE ON records FOR "
                       "EACH ROW EXECUTE FUNCTION records_refuse_change()"),
        QStringLiteral("CREATE TRIGGER records_no_truncate BEFORE TRUNCATE ON records FOR EACH "
                       "STATEMENT EXECUTE FUNCTION records_refuse_change()"),
        QStringLiteral("CREATE TRIGGER record_items_no_change BEFORE UPDATE OR DELETE ON "
                       "record_items FOR EACH ROW EXECUTE FUNCTION records_refuse_change()"),
        QStringLiteral(
            "CREATE TRIGGER record_items_no_truncate BEFORE TRUNCATE ON record_items FOR "
            "EACH STATEMENT EXECUTE FUNCTION records_refuse_change()"),
    };
}

QStringList RecordSchema::create(Dialect dialect)
{
    QStringList steps{
        QStringLiteral("CREATE TABLE schema_version (version integer NOT NULL)"),
        QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)").arg(kVersion),
        recordsTable(dialect),
        itemsTable(dialect),
    };
    steps += indexes(dialect);
    if (dialect == Dialect::PostgreSQL)
        steps += itemCountCheck() + serverChain();
    return steps;
}

RecordSchema::RecordSchema(QSqlDatabase db, Dialect dialect)
    : m_db(std::move(db)),
      m_dialect(dialect)
{
}

int RecordSchema::version() const
{
    QSqlQuery q(m_db);
    if (q.exec(QStringLiteral("SELECT max(version) FROM schema_version")) && q.next())
        return q.value(0).toInt();
    return 0;
}

bool RecordSchema::run(const QStringList &steps)
{
    for (const QString &step : steps) {
        QSqlQuery q(m_db);
        if (!q.exec(step)) {
            m_error = q.lastError().text();
            return false;
        }
    }
    return true;
}

bool RecordSchema::build(int from)
{
    if (from == 0)
        return run(create(m_dialect));
    const bool pg = m_dialect == Dialect::PostgreSQL;
    // Version 1 to 2: the old table set aside, the new ones made, every record carried over.
    QStringList before{
        QStringLiteral("ALTER TABLE records RENAME TO records_v1"),
        QStringLiteral("DROP INDEX records_tag"),
        QStringLiteral("DROP INDEX records_port"),
        QStringLiteral("DROP INDEX records_outcome"),
        QStringLiteral("DROP INDEX records_time"),
        recordsTable(m_dialect),
        itemsTable(m_dialect),
    };
    if (pg)
        before += itemCountCheck();
    if (!run(before) || !carryVersion1())
        return false;
    QStringList after;
    if (pg) {
        after << QStringLiteral(
            "SELECT setval(pg_get_serial_sequence('records', 'id'), max(id)) FROM records "
            "HAVING count(*) > 0");
        // The console's role keeps its rights on the new tables.
        after << QStringLiteral(
            "DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kurvix_console') "
            "THEN REVOKE ALL ON records, record_items FROM PUBLIC; "
            "GRANT SELECT, INSERT ON records, record_items TO kurvix_console; END IF; END $$");
    } else {
        // Numbers never reused: the next is the one the old table would have given.
        after << QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'records'")
              << QStringLiteral(
                     "INSERT INTO sqlite_sequence (name, seq) SELECT 'records', seq FROM "
                     "sqlite_sequence WHERE name = 'records_v1'");
    }
    after << QStringLiteral("DROP TABLE records_v1");
    // Only now: the records carried over keep the links they had, broken or not.
    if (pg)
        after += serverChain();
    after += indexes(m_dialect);
    after << QStringLiteral("UPDATE schema_version SET version = %1").arg(kVersion);
    return run(after);
}

bool RecordSchema::carryVersion1()
{
    QSqlQuery old(m_db);
    // SQLite reads it as it goes; a PostgreSQL connection runs one statement at a time.
    old.setForwardOnly(m_dialect == Dialect::SQLite);
    if (!old.exec(QStringLiteral("SELECT * FROM records_v1 ORDER BY id"))) {
        m_error = old.lastError().text();
        return false;
    }
    QSqlQuery insert(m_db);
    QSqlQuery item(m_db);
    if (!insert.prepare(RecordRowMapping::insertRecord(m_dialect, true)) ||
        !item.prepare(RecordRowMapping::insertItem(m_dialect))) {
        m_error = insert.lastError().text() + item.lastError().text();
        return false;
    }
    const RecordRowMapping mapping(old.record());
    // The item columns of version 1, found once.
    QHash<QString, int> at;
    for (const char *name : {"id", "item_expected", "item_read", "item_write_verdicts",
                             "item_read_verdicts", "item_codes", "as_found"})
        at.insert(QString::fromLatin1(name), old.record().indexOf(QString::fromLatin1(name)));
    while (old.next()) {
        JobRecord r;
        const auto text = [&old, &at](const char *name) {
            return old.value(at.value(QString::fromLatin1(name))).toString();
        };
        bool ok =
            mapping.read(old, r) &&
            r.setItemColumns(text("item_expected"), text("item_read"), text("item_write_verdicts"),
                             text("item_read_verdicts"), text("item_codes"), text("as_found"));
        const std::optional<QList<QVariantHash>> items =
            ok ? RecordRowMapping::itemValues(r) : std::nullopt;
        if (!items) {
            // Nothing is dropped on the way: the database stays as it was.
            m_error = QStringLiteral(
                          "record %1 does not hold what the program writes and cannot be "
                          "carried to schema version %2; the database stays at version 1")
                          .arg(old.value(at.value(QStringLiteral("id"))).toLongLong())
                          .arg(kVersion);
            return false;
        }
        QVariantHash values = RecordRowMapping::values(r, m_dialect);
        values.insert(QStringLiteral("id"), r.id);
        RecordRowMapping::bind(insert, values);
        if (!insert.exec()) {
            m_error = QStringLiteral("record %1: %2").arg(r.id).arg(insert.lastError().text());
            return false;
        }
        for (QVariantHash row : *items) {
            row.insert(QStringLiteral("record_id"), r.id);
            RecordRowMapping::bind(item, row);
            if (!item.exec()) {
                m_error =
                    QStringLiteral("record %1 items: %2").arg(r.id).arg(item.lastError().text());
                return false;
            }
        }
    }
    return true;
}
