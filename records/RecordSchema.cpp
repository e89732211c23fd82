/*
 * Builds the SQL that creates the job-record tables for SQLite or PostgreSQL, runs it, and brings
 * an older database up to the version the program writes. The static builders return statements as
 * text. create gathers them for an empty database. build chooses by the version found: 0 runs
 * create, 2 adds the signatures on PostgreSQL, and any other value is taken as version 1. For
 * version 1 the old table is renamed, each record is carried through RecordRowMapping into the new
 * tables, and the indexes, triggers and version number follow. run executes a list in order and
 * stops at the first failure, leaving its message in m_error; m_clock times an upgrade for its
 * progress lines.
 */
#include "records/RecordSchema.h"

#include "records/JobRecord.h"
#include "records/RecordColumns.h"
#include "records/RecordRowMapping.h"
#include "records/RecordSignature.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>

namespace {

// Yields the words with a trailing space, so "CREATE TABLE %1records" reads either "CREATE TABLE
// records" or "CREATE TABLE IF NOT EXISTS records".
QString ifNot(bool ifNotExists)
{
    return ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString();
}

// Joins with commas the definition of each column that RecordColumns::in gives of `table` for this
// dialect, which forms the body of a CREATE TABLE.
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
    // The key (record_id, item) allows one row per item of a record. SQLite's WITHOUT ROWID stores
    // the rows in that key's order instead of beside a hidden rowid.
    return QStringLiteral("CREATE TABLE %1record_items (%2, PRIMARY KEY (record_id, item))%3")
        .arg(ifNot(ifNotExists), columnList(RecordColumns::items(), dialect),
             dialect == Dialect::SQLite ? QStringLiteral(" WITHOUT ROWID") : QString());
}

QStringList RecordSchema::indexes(Dialect dialect, bool ifNotExists)
{
    const QString i = ifNot(ifNotExists);
    // What the history asks, each newest first: by tag, by port, since a time (a range of the
    // time, then its ids), and the few records whose outcome is not ok. An SQLite index entry
    // ends in the row's id already, in order: naming the id again would store it twice.
    const QString id = dialect == Dialect::SQLite ? QString() : QStringLiteral(", id");
    return {
        QStringLiteral("CREATE INDEX %1records_tag ON records (tag%2)").arg(i, id),
        QStringLiteral("CREATE INDEX %1records_port ON records (port%2)").arg(i, id),
        QStringLiteral("CREATE INDEX %1records_time ON records (recorded_at%2)").arg(i, id),
        QStringLiteral("CREATE INDEX %1records_not_ok ON records (outcome%2) WHERE outcome <> 'ok'")
            .arg(i, id),
        // The station's count of a job's runs: by the data file's hash, line writes only.
        QStringLiteral("CREATE INDEX %1records_line_job ON records (file_sha256%2) WHERE %3")
            .arg(i, id, lineJobCondition()),
    };
}

QString RecordSchema::lineJobCondition()
{
    // The two words are spliced into the partial index's WHERE as literals. A query must state the
    // same condition for the planner to use records_line_job.
    return QStringLiteral("origin = '%1' AND operation = '%2'")
        .arg(JobRecord::word(JobRecord::Origin::LineStation),
             JobRecord::word(JobRecord::Operation::Write));
}

QStringList RecordSchema::itemCountCheck()
{
    // Deferred to the commit, the trigger counts a record's item rows once for each row inserted,
    // so 50 rows mean 50 counts. A record given no item rows never fires it, which keeps "all 50
    // or none". RETURN NULL is ignored after an insert; only the exception stops the commit.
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
    // records_link runs before each insert under the transaction-scoped advisory lock kChainLock,
    // so two appenders cannot read the same head. The head is the row with the highest id. Its
    // sha256, or 64 zeros for the first record, becomes the new prev_sha256, and sha256 is the hex
    // SHA-256 of prev followed by content_sha256. A client may leave prev_sha256 and sha256 null
    // or give the same values; any other value, or an id not above the head's, raises. The other
    // triggers refuse every update, delete and truncate on both tables.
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

QString RecordSchema::signaturesTable(bool ifNotExists)
{
    // Hashes as on the records: 64 lower-case hex digits. signed_at, the hashes and the link are
    // the server's (signatureChain); signer is the login, never the client's word.
    const QString hex = QStringLiteral("text NOT NULL CHECK (%1 ~ '^[0-9a-f]{64}$')");
    // QString::arg fills the lowest placeholders first: the first call sets %1 and %2, the second
    // sets %3 to the comment limit, and the third sets %4 to %6. prev_sha256 UNIQUE means no two
    // signatures can name the same predecessor. A rejection needs a comment that is not blank.
    // signed_at is NOT NULL, but signatures_link fills it before the constraint is checked.
    return QStringLiteral(
               "CREATE TABLE %1signatures (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
               "record_id bigint NOT NULL REFERENCES records (id), record_sha256 %2, meaning text "
               "NOT NULL CHECK (meaning IN ('reviewed', 'approved', 'rejected')), comment text NOT "
               "NULL DEFAULT '' CHECK (char_length(comment) <= %3), signer text NOT NULL DEFAULT "
               "session_user, signed_at timestamptz NOT NULL, content_sha256 %4, prev_sha256 %5 "
               "UNIQUE, sha256 %6, CHECK (meaning <> 'rejected' OR btrim(comment) <> ''))")
        .arg(ifNot(ifNotExists), hex.arg(QStringLiteral("record_sha256")))
        .arg(RecordSignature::kMaxComment)
        .arg(hex.arg(QStringLiteral("content_sha256")), hex.arg(QStringLiteral("prev_sha256")),
             hex.arg(QStringLiteral("sha256")));
}

QString RecordSchema::signaturesIndex(bool ifNotExists)
{
    // A record's signatures, oldest first.
    return QStringLiteral("CREATE INDEX %1signatures_record ON signatures (record_id, id)")
        .arg(ifNot(ifNotExists));
}

QString RecordSchema::signatureContent(const QString &row)
{
    // RecordSignature::canonicalContent: name=length:value and a line feed, the length in
    // UTF-8 bytes.
    const std::pair<const char *, QString> fields[] = {
        {"record_id", row + QStringLiteral(".record_id::text")},
        {"record_sha256", row + QStringLiteral(".record_sha256")},
        {"meaning", row + QStringLiteral(".meaning")},
        {"comment", row + QStringLiteral(".comment")},
        {"signer", row + QStringLiteral(".signer")},
        {"signed_at", QStringLiteral("to_char(%1.signed_at AT TIME ZONE 'UTC', "
                                     "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')")
                          .arg(row)},
    };
    QStringList parts;
    // %2 appears twice, once for the value's byte length and once for the value itself. For
    // example, a meaning of approved gives "meaning=8:approved" and a line feed, and a two-byte
    // UTF-8 letter counts as 2. Any difference from RecordSignature::canonicalContent would get a
    // client's content_sha256 refused.
    for (const auto &[name, value] : fields)
        parts << QStringLiteral(
                     "'%1=' || octet_length(convert_to(%2, 'UTF8')) || ':' || %2 || "
                     "E'\\n'")
                     .arg(QLatin1String(name), value);
    // The six parts are concatenated with || into one SQL expression: the content before hashing.
    return parts.join(QStringLiteral(" || "));
}

QStringList RecordSchema::signatureChain()
{
    // In order, signatures_link checks that the record exists with a sha256, that record_sha256
    // equals it, that signer is the session user, and that no signed_at was given. It then sets
    // signed_at from now(), hashes the content built by signatureContent over NEW, and links to
    // the signature with the highest id under kSignatureLock, as records_link does for records.
    // The first arg fills %1 with the lock key and the second fills %2 with the content
    // expression; the bare % signs in the messages are not placeholders.
    return {
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION signatures_link() RETURNS trigger LANGUAGE plpgsql AS $$ "
            "DECLARE head signatures%ROWTYPE; signed text; prev text; content text; BEGIN "
            "PERFORM pg_advisory_xact_lock(%1); "
            "SELECT sha256 INTO signed FROM records WHERE id = NEW.record_id; "
            "IF signed IS NULL THEN RAISE EXCEPTION 'no record %', NEW.record_id; END IF; "
            "IF NEW.record_sha256 IS DISTINCT FROM signed THEN RAISE EXCEPTION 'record_sha256 is "
            "not the sha256 of record %', NEW.record_id; END IF; "
            "IF NEW.signer IS DISTINCT FROM session_user THEN RAISE EXCEPTION 'signer is not the "
            "login that signs'; END IF; "
            "IF NEW.signed_at IS NOT NULL THEN RAISE EXCEPTION 'signed_at is the server''s "
            "clock'; END IF; "
            "NEW.signed_at := date_trunc('milliseconds', now()); "
            "SELECT * INTO head FROM signatures ORDER BY id DESC LIMIT 1; "
            "prev := coalesce(head.sha256, repeat('0', 64)); "
            "IF head.id IS NOT NULL AND NEW.id <= head.id THEN RAISE EXCEPTION 'signature % "
            "comes after signature %: take the signature lock before the insert', NEW.id, "
            "head.id; END IF; "
            "content := encode(sha256(convert_to(%2, 'UTF8')), 'hex'); "
            "IF NEW.content_sha256 IS NOT NULL AND NEW.content_sha256 <> content THEN RAISE "
            "EXCEPTION 'content_sha256 does not follow from the signature''s fields'; END IF; "
            "NEW.content_sha256 := content; "
            "IF NEW.prev_sha256 IS NOT NULL AND NEW.prev_sha256 <> prev THEN RAISE EXCEPTION "
            "'prev_sha256 is not the hash of the last signature'; END IF; "
            "NEW.prev_sha256 := prev; "
            "IF NEW.sha256 IS NOT NULL AND NEW.sha256 <> encode(sha256(convert_to(prev || "
            "content, 'UTF8')), 'hex') THEN RAISE EXCEPTION 'sha256 does not follow from "
            "prev_sha256 and content_sha256'; END IF; "
            "NEW.sha256 := encode(sha256(convert_to(prev || content, 'UTF8')), 'hex'); "
            "RETURN NEW; END $$")
            .arg(kSignatureLock)
            .arg(signatureContent(QStringLiteral("NEW"))),
        QStringLiteral("CREATE TRIGGER signatures_link BEFORE INSERT ON signatures FOR EACH ROW "
                       "EXECUTE FUNCTION signatures_link()"),
        QStringLiteral("CREATE TRIGGER signatures_no_change BEFORE UPDATE OR DELETE ON signatures "
                       "FOR EACH ROW EXECUTE FUNCTION records_refuse_change()"),
        QStringLiteral("CREATE TRIGGER signatures_no_truncate BEFORE TRUNCATE ON signatures FOR "
                       "EACH STATEMENT EXECUTE FUNCTION records_refuse_change()"),
    };
}

QString RecordSchema::signatureGrants()
{
    // The groups that exist get their rights: the console reads signatures, a reviewer reads
    // the records and adds signatures, and nothing else.
    return QStringLiteral(
        "DO $$ BEGIN REVOKE ALL ON signatures FROM PUBLIC; "
        "IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kurvix_console') THEN "
        "REVOKE ALL ON signatures FROM kurvix_console; "
        "GRANT SELECT ON signatures TO kurvix_console; END IF; "
        "IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kurvix_reviewer') THEN "
        "REVOKE ALL ON schema_version, records, record_items, signatures FROM kurvix_reviewer; "
        "GRANT SELECT ON schema_version, records, record_items, signatures TO kurvix_reviewer; "
        "GRANT INSERT ON signatures TO kurvix_reviewer; END IF; END $$");
}

QStringList RecordSchema::addSignatures() const
{
    // The table comes before the function, whose signatures%ROWTYPE needs it. The grants follow
    // once everything exists, and the version number is set last.
    QStringList steps{signaturesTable(), signaturesIndex()};
    steps += signatureChain();
    steps << signatureGrants()
          << QStringLiteral("UPDATE schema_version SET version = %1").arg(kServerVersion);
    return steps;
}

QStringList RecordSchema::create(Dialect dialect)
{
    // schema_version holds one row. It starts at currentVersion, which is 2 on SQLite and 3 on
    // PostgreSQL.
    QStringList steps{
        QStringLiteral("CREATE TABLE schema_version (version integer NOT NULL)"),
        QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)")
            .arg(currentVersion(dialect)),
        recordsTable(dialect),
        itemsTable(dialect),
    };
    steps += indexes(dialect);
    // On PostgreSQL a fresh database gets the item count check, the server chain and the
    // signatures at once, so it skips the 2-to-3 step.
    if (dialect == Dialect::PostgreSQL) {
        steps += itemCountCheck() + serverChain();
        steps << signaturesTable() << signaturesIndex();
        steps += signatureChain();
        steps << signatureGrants();
    }
    return steps;
}

RecordSchema::RecordSchema(QSqlDatabase db, Dialect dialect)
    : m_db(std::move(db)),
      m_dialect(dialect)
{
}

int RecordSchema::version() const
{
    // A failed query, as in a database without schema_version, counts as version 0, as does a
    // result with no row.
    QSqlQuery q(m_db);
    if (q.exec(QStringLiteral("SELECT max(version) FROM schema_version")) && q.next())
        return q.value(0).toInt();
    return 0;
}

bool RecordSchema::addMissingIndexes()
{
    QSqlQuery q(m_db);
    // records_line_job is taken as the mark of the full set. If it exists nothing is done;
    // otherwise every index is made with IF NOT EXISTS, so the ones the file has stay as they are.
    // Reading sqlite_master makes this SQLite only.
    if (!q.exec(QStringLiteral(
            "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'records_line_job'"))) {
        m_error = q.lastError().text();
        return false;
    }
    if (q.next())
        return true;
    // Releases the lookup's result before the statements run on the same connection.
    q.finish();
    return run(indexes(m_dialect, true));
}

bool RecordSchema::run(const QStringList &steps)
{
    // A fresh query runs each step. On a failure the remaining steps are not run, and the steps
    // already done are left to the transaction the store holds.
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
    // kVersion is 2, and only PostgreSQL has a step beyond it.
    if (from == 0)
        return run(create(m_dialect));
    const bool pg = m_dialect == Dialect::PostgreSQL;
    if (from == kVersion)
        return pg && run(addSignatures());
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
    // The new tables' unique indexes (uuid, prev_sha256) take their keys in no order: with
    // SQLite's small default page cache a large file's upgrade would wait on the disk for
    // each record.
    if (!pg)
        before << QStringLiteral("PRAGMA cache_size = -%1").arg(kUpgradeCacheKiB);
    if (!run(before) || !carryVersion1())
        return false;
    // These steps run only once every record and item is in place, so the checks and triggers made
    // here never judge the carried rows.
    QStringList after;
    if (pg) {
        // Only now: the items carried over are all 50 a record by the way they were made, and
        // the check row by row at the commit would count them again fifty times each.
        after += itemCountCheck();
        // The carried ids were given explicitly, which leaves the sequence where it started.
        // setval moves it to the largest id, so the next insert gets max + 1. With no records,
        // HAVING yields no row and the sequence is left as it is.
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
    // The table is dropped only after the sqlite_sequence copy above has read records_v1's entry.
    after << QStringLiteral("DROP TABLE records_v1");
    // Only now: the records carried over keep the links they had, broken or not.
    if (pg)
        after += serverChain();
    // The indexes are built once over all carried rows instead of being kept up on each insert.
    after += indexes(m_dialect);
    after << QStringLiteral("UPDATE schema_version SET version = %1").arg(kVersion);
    // On PostgreSQL addSignatures follows in the same run, so its version 3 overwrites the 2 just
    // set.
    if (!pg)
        after << QStringLiteral("PRAGMA cache_size = %1").arg(kDefaultCachePages);
    else
        after += addSignatures();
    return run(after);
}

bool RecordSchema::carryVersion1()
{
    // The total is read first only for the progress lines; finish frees it before the long read.
    QSqlQuery total(m_db);
    if (!total.exec(QStringLiteral("SELECT count(*) FROM records_v1")) || !total.next()) {
        m_error = total.lastError().text();
        return false;
    }
    const qint64 records = total.value(0).toLongLong();
    total.finish();
    m_clock.start();
    QSqlQuery old(m_db);
    // SQLite reads it as it goes; a PostgreSQL connection runs one statement at a time.
    old.setForwardOnly(m_dialect == Dialect::SQLite);
    if (!old.exec(QStringLiteral("SELECT * FROM records_v1 ORDER BY id"))) {
        m_error = old.lastError().text();
        return false;
    }
    QSqlQuery insert(m_db);
    QSqlQuery packed(m_db);
    const bool pg = m_dialect == Dialect::PostgreSQL;
    // A temporary table holds each record's packed items by id until the single statement that
    // cuts them into record_items. insert takes the record's named columns with carried set, so
    // each row keeps its own id.
    if (!run({QStringLiteral("CREATE TEMP TABLE records_v1_items (id %1 PRIMARY KEY, items %2 NOT "
                             "NULL)")
                  .arg(pg ? QStringLiteral("bigint") : QStringLiteral("INTEGER"),
                       pg ? QStringLiteral("bytea") : QStringLiteral("BLOB"))}) ||
        !insert.prepare(RecordRowMapping::insertRecord(m_dialect, true)) ||
        !packed.prepare(QStringLiteral("INSERT INTO records_v1_items (id, items) VALUES (?, ?)"))) {
        m_error += insert.lastError().text() + packed.lastError().text();
        return false;
    }
    // The version-1 row's columns are found by name once, and RecordRowMapping reads them as it
    // would a current row.
    const RecordRowMapping mapping(old.record());
    // The item columns of version 1, found once.
    QHash<QString, int> at;
    for (const char *name : {"id", "item_expected", "item_read", "item_write_verdicts",
                             "item_read_verdicts", "item_codes", "as_found"})
        at.insert(QString::fromLatin1(name), old.record().indexOf(QString::fromLatin1(name)));
    qint64 done = 0;
    // Each record is read and checked here, its row written and its items set aside as one
    // text of fixed-width fields; the item rows of all follow in one statement
    // (itemsFromVersion1), which cuts those texts.
    while (old.next()) {
        JobRecord r;
        const auto text = [&old, &at](const char *name) {
            return old.value(at.value(QString::fromLatin1(name))).toString();
        };
        // A record counts as readable only if its row reads and its six item texts are accepted.
        // itemValues then gives 50 rows, none, or nothing when the items cannot be kept.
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
        // values() carries no id, but the carried insert needs the record's own.
        values.insert(QStringLiteral("id"), r.id);
        RecordRowMapping::bind(insert, values);
        if (!insert.exec()) {
            m_error = QStringLiteral("record %1: %2").arg(r.id).arg(insert.lastError().text());
            return false;
        }
        // A record with no items gets no packed row, so itemsFromVersion1, which joins over the
        // packed rows, makes no item rows for it.
        if (!items->isEmpty()) {
            packed.addBindValue(r.id);
            packed.addBindValue(packedItems(*items));
            if (!packed.exec()) {
                m_error = packed.lastError().text();
                return false;
            }
        }
        // Reports every kProgressStep records: with 50000, at 50000, 100000 and so on.
        if (++done % kProgressStep == 0)
            progress(done, records);
    }
    old.finish();
    // The negative counts are markers that progress prints as the start and the end of the item
    // statement.
    progress(kItemsStarting, records);
    QSqlQuery items(m_db);
    if (!items.exec(itemsFromVersion1(m_dialect))) {
        m_error = QStringLiteral("items: %1").arg(items.lastError().text());
        return false;
    }
    progress(kItemsDone, records);
    return run({QStringLiteral("DROP TABLE records_v1_items")});
}

void RecordSchema::progress(qint64 done, qint64 total) const
{
    // A table of fewer than kProgressStep records prints nothing at all, the markers included.
    if (total < kProgressStep)
        return;
    const double seconds = m_clock.elapsed() / 1000.0;
    if (done == kItemsStarting)
        std::fprintf(stderr, "records upgrade: %.0f s, the items of %lld records, one statement\n",
                     seconds, static_cast<long long>(total));
    else if (done == kItemsDone)
        std::fprintf(stderr, "records upgrade: %.0f s, the items carried\n", seconds);
    else
        std::fprintf(stderr, "records upgrade: %.0f s, %lld of %lld records (%d%%)\n", seconds,
                     static_cast<long long>(done), static_cast<long long>(total),
                     int(done * 100 / total));
}

QByteArray RecordSchema::packedItems(const QList<QVariantHash> &rows)
{
    // A number is right-aligned in kPackedNumber bytes, or all blanks for null: 42 gives four
    // blanks then 42. itemsFromVersion1 trims the blanks and casts, and an all-blank field becomes
    // NULL.
    const auto number = [](const QVariant &v) {
        return v.isNull() ? QByteArray(kPackedNumber, ' ')
                          : QByteArray::number(v.toInt()).rightJustified(kPackedNumber);
    };
    // A code as "1" and its character's four hex digits, or "0" and blanks for none.
    const auto code = [](const QVariant &v) {
        // An empty code string still counts as present and packs as 0000. The hex digits are lower
        // case, as the SQLite decoding expects; for example A, code point 65, packs as 10041.
        if (v.isNull())
            return QByteArray("0") + QByteArray(kPackedCode, ' ');
        const QString c = v.toString();
        return QByteArray("1") + QByteArray::number(c.isEmpty() ? 0 : c.at(0).unicode(), 16)
                                     .rightJustified(kPackedCode, '0');
    };
    QByteArray bytes;
    // Each item takes kPackedItem bytes, which is 30 with these constants: 6 + 6 + 6 for the
    // numbers, 2 verdict letters, then 5 for each code. Item k therefore starts at byte (k - 1) *
    // 30 + 1.
    bytes.reserve(int(rows.size()) * kPackedItem);
    for (const QVariantHash &row : rows) {
        bytes += number(row.value(QStringLiteral("expected"))) +
                 number(row.value(QStringLiteral("as_found"))) +
                 number(row.value(QStringLiteral("read"))) +
                 row.value(QStringLiteral("write_verdict")).toString().toLatin1() +
                 row.value(QStringLiteral("read_verdict")).toString().toLatin1() +
                 code(row.value(QStringLiteral("write_code"))) +
                 code(row.value(QStringLiteral("read_code")));
    }
    return bytes;
}

QString RecordSchema::itemsFromVersion1(Dialect dialect)
{
    const bool pg = dialect == Dialect::PostgreSQL;
    // Field `at` (1-based, of `width` bytes) of item n.k's part of the packed bytes, as text;
    // bytes, so that finding a field costs the same wherever it is.
    const auto field = [pg](int at, int width) {
        // For example, item 2's read field at 13 begins at (2 - 1) * 30 + 13, byte 43 of the
        // packed value.
        const QString from = QStringLiteral("(n.k - 1) * %1 + %2").arg(kPackedItem).arg(at);
        // Both substrings count bytes of the blob or bytea, and the result is then turned into
        // text for the casts and comparisons.
        return pg ? QStringLiteral("convert_from(substring(p.items from %1 for %2), 'UTF8')")
                        .arg(from)
                        .arg(width)
                  : QStringLiteral("CAST(substr(p.items, %1, %2) AS TEXT)").arg(from).arg(width);
    };
    const auto number = [&field, pg](int at) {
        // An all-blank field trims to '', which NULLIF turns into NULL, so a missing number comes
        // back as NULL rather than as a cast of an empty text.
        return QStringLiteral("CAST(NULLIF(trim(%1), '') AS %2)")
            .arg(field(at, kPackedNumber),
                 pg ? QStringLiteral("smallint") : QStringLiteral("INTEGER"));
    };
    // A code's character from its hex digits.
    const auto code = [&field, pg](int at) {
        const QString hex = field(at + 1, kPackedCode);
        QString character;
        if (pg) {
            // On PostgreSQL the four hex digits are padded to eight, read as a 32-bit value and
            // turned into their character: 0041 gives 65, which is A.
            character = QStringLiteral("chr(('x' || lpad(%1, 8, '0'))::bit(32)::int)").arg(hex);
        } else {
            QStringList digits;
            // Each digit's place in '0123456789abcdef', less one, is multiplied by its weight: the
            // last digit weighs 1 and the first 4096. For example, 0041 gives 4 * 16 + 1 = 65, and
            // char(65) is A.
            for (int i = 1, weight = 1; i <= kPackedCode; ++i, weight *= 16)
                digits << QStringLiteral("(instr('0123456789abcdef', substr(%1, %2, 1)) - 1) * %3")
                              .arg(hex)
                              .arg(kPackedCode + 1 - i)
                              .arg(weight);
            character = QStringLiteral("char(%1)").arg(digits.join(QStringLiteral(" + ")));
        }
        // Only a flag of 1 yields a character. A 0 flag leaves the CASE at NULL, so the blank
        // digits after it are never decoded.
        return QStringLiteral("CASE WHEN %1 = '1' THEN %2 END").arg(field(at, 1), character);
    };
    // With kPackedNumber at 6, verdicts is 19. The write verdict sits there and the read verdict
    // at 20. The write code's flag is at 21 with digits 22 to 25, and the read code's flag at 26
    // with digits 27 to 30. The select lists them in the insert's column order after p.id and n.k.
    const int verdicts = 1 + 3 * kPackedNumber;
    // Each packed row is crossed with item numbers 1 to PointTable::kLastItem, giving one row per
    // record and item. The numbers come from generate_series on PostgreSQL and from the recursive
    // n on SQLite.
    const QString select =
        QStringLiteral(
            "SELECT p.id, n.k, %1, %2, %3, %4, %5, %6, %7 FROM records_v1_items p "
            "CROSS JOIN %8")
            .arg(number(1), number(1 + kPackedNumber), number(1 + 2 * kPackedNumber),
                 field(verdicts, 1), code(verdicts + 2), field(verdicts + 1, 1),
                 code(verdicts + 3 + kPackedCode),
                 pg ? QStringLiteral("generate_series(1, %1) AS n(k)").arg(PointTable::kLastItem)
                    : QStringLiteral("n"));
    const QString insert = QStringLiteral(
        "INSERT INTO record_items (record_id, item, expected, as_found, read, write_verdict, "
        "write_code, read_verdict, read_code) ");
    // SQLite needs the WITH clause ahead of the INSERT to define n; PostgreSQL's generate_series
    // needs none.
    if (pg)
        return insert + select;
    // The packed rows first (CROSS JOIN: SQLite keeps that order), each record's items in a row.
    return QStringLiteral(
               "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k "
               "< %1) ")
               .arg(PointTable::kLastItem) +
           insert + select;
}
