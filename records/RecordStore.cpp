/*
 * Keeps job records, and on the PostgreSQL server also reviewer signatures, as hash chains over
 * one Qt SQL connection per instance, on either a local SQLite file or the shared server. Opening
 * runs openSqlite or openServer, then finishOpen and ensureSchema, which builds or upgrades the
 * schema in a locked transaction and decides whether signatures are kept and readable. Appends
 * take the chain lock, read the head hash and link each new record to the one before it, and a
 * busy SQLite answer retries the whole transaction. Reads page through records by id, attach item
 * rows and signatures, and mark rows that cannot be mapped as unreadable. Failures leave m_error,
 * m_errorCode and m_lastBusy for the caller.
 */
#include "records/RecordStore.h"

#include "records/ChainWalk.h"
#include "records/RecordColumns.h"
#include "records/RecordRowMapping.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <algorithm>

namespace {

// How long an appender waits for others before it gives up: SQLite's busy handler first, then
// whole retries of the transaction.
constexpr int kBusyTimeoutMs = 10000;
// Bounds the WAL switch, the begin retries of ensureSchema and whole append retries. backoffMs
// gives 10 ms at attempt 0 and 15 ms more per attempt, capped at attempt 20, so twenty pauses add
// up to about 3 s on top of each statement's busy timeout.
constexpr int kBusyRetries = 20;
constexpr int kConnectTimeoutSeconds = 5;

// Gives each RecordStore its own connection name, since QSqlDatabase keeps connections in a
// process-wide registry by name; relaxed ordering suffices because only uniqueness matters.
QAtomicInteger<quint64> g_connections;

// Growing pauses between whole retries, so processes that collided do not collide again.
unsigned long backoffMs(int attempt) { return 10ul + 15ul * std::min(attempt, 20); }

// Only these errors make appendAll and the WAL loop try again; any other error ends them at once.
bool isBusy(const QSqlError &e)
{
    // SQLITE_BUSY and SQLITE_LOCKED
    return e.nativeErrorCode() == QLatin1String("5") || e.nativeErrorCode() == QLatin1String("6") ||
           e.databaseText().contains(QLatin1String("database is locked"));
}

}  // namespace

RecordStore::RecordStore()
    : m_name(QStringLiteral("kurvix-records-%1").arg(g_connections.fetchAndAddRelaxed(1)))
{
}

// Closing here finalizes the prepared queries and removes the named connection from Qt's registry.
RecordStore::~RecordStore() { close(); }

void RecordStore::close()
{
    // The prepared append queries hold m_db, so they go before the connection is closed and
    // removed.
    m_appendQueries.reset();
    m_signatures = false;
    m_signaturesReadable = false;
    if (m_db.isValid()) {
        m_db.close();
        // The handle is emptied before removeDatabase, so no QSqlDatabase copy still uses the
        // connection when it is removed.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    m_open = false;
}

bool RecordStore::execText(const QString &sql)
{
    QSqlQuery q(m_db);
    if (q.exec(sql))
        return true;
    m_error = q.lastError().text();
    m_errorCode = q.lastError().nativeErrorCode();
    m_lastBusy = isBusy(q.lastError());
    return false;
}

// Like execText, but the message is prefixed with what was being done, e.g. "insert: …".
bool RecordStore::exec(QSqlQuery &query, const QString &what)
{
    if (query.exec())
        return true;
    m_error = QStringLiteral("%1: %2").arg(what, query.lastError().text());
    m_errorCode = query.lastError().nativeErrorCode();
    m_lastBusy = isBusy(query.lastError());
    return false;
}

// A maxPages of 0 or less leaves the file's size uncapped.
bool RecordStore::openSqlite(const QString &path, int maxPages)
{
    // Reopening drops any earlier connection and its cached queries first.
    close();
    m_dialect = RecordSchema::Dialect::SQLite;
    const QFileInfo info(path);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(info.absolutePath())) {
        m_error = QStringLiteral("cannot make the folder %1").arg(info.absolutePath());
        return false;
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    if (!m_db.isValid()) {
        m_error = QStringLiteral("the Qt SQLite driver is not installed (libqt6sql6-sqlite)");
        return false;
    }
    m_db.setDatabaseName(path);
    // The driver's busy handler makes each statement wait up to kBusyTimeoutMs for another writer
    // before it answers busy.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!m_db.open()) {
        m_error = m_db.lastError().text();
        // Closing removes the registered name, so a later open can add the connection again.
        close();
        return false;
    }
    // Many processes append at once: readers never wait for the writer in WAL, and a writer
    // waits for another rather than failing. FULL: a record committed survives a power cut.
    // The switch to WAL needs the file to itself: while another process has it open, SQLite
    // may answer busy or simply keep the old mode, without its busy handler. Wait and ask again.
    QSqlQuery q(m_db);
    bool walOk = false;
    for (int attempt = 0; attempt < kBusyRetries && !walOk; ++attempt) {
        if (attempt > 0)
            QThread::msleep(backoffMs(attempt));
        if (q.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
            walOk = q.next() &&
                    q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
            q.finish();
            if (!walOk)
                m_error = QStringLiteral("the records database stays out of WAL mode");
        } else {
            m_error = q.lastError().text();
            // A non-busy error leaves walOk false and ends the loop with its message in m_error.
            if (!isBusy(q.lastError()))
                break;
        }
    }
    // WAL first, then FULL sync, then the optional page cap. Any failure closes the store with the
    // cause in m_error.
    if (!walOk || !execText(QStringLiteral("PRAGMA synchronous=FULL")) ||
        (maxPages > 0 && !execText(QStringLiteral("PRAGMA max_page_count=%1").arg(maxPages)))) {
        close();
        return false;
    }
    return finishOpen();
}

bool RecordStore::openServer(const RecordConfig::Server &server, const QString &password)
{
    close();
    m_dialect = RecordSchema::Dialect::PostgreSQL;
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    if (!m_db.isValid()) {
        m_error = QStringLiteral("the Qt PostgreSQL driver is not installed (libqt6sql6-psql)");
        return false;
    }
    m_db.setHostName(server.host);
    // Several ports go in the connect options, as one list.
    if (server.ports.isEmpty())
        m_db.setPort(server.port);
    m_db.setDatabaseName(server.database);
    m_db.setUserName(server.user);
    // No password from the settings: libpq reads ~/.pgpass or PGPASSWORD, unless the caller
    // has one typed for this connection. TLS as the setting asks.
    if (!password.isEmpty())
        m_db.setPassword(password);
    // The connect options carry the TLS settings, the port list when several ports are set, and
    // the connect timeout.
    m_db.setConnectOptions(server.connectOptions(kConnectTimeoutSeconds));
    const bool opened = m_db.open();
    // Not kept beyond the connection it opened.
    m_db.setPassword(QString());
    if (!opened) {
        m_error = m_db.lastError().text();
        // The native code is kept as well as the text, so callers can match a server error code as
        // well as words.
        m_errorCode = m_db.lastError().nativeErrorCode();
        close();
        return false;
    }
    return finishOpen();
}

// A failed schema step closes the connection. The store is then either open with a usable schema
// or fully closed, never half-open.
bool RecordStore::finishOpen()
{
    m_open = true;
    if (!ensureSchema()) {
        close();
        return false;
    }
    return true;
}

bool RecordStore::begin()
{
    // BEGIN IMMEDIATE takes SQLite's write lock at the start, so a busy answer comes here rather
    // than halfway through. PostgreSQL's plain BEGIN relies on lockChain to order writers.
    return execText(m_dialect == RecordSchema::Dialect::SQLite ? QStringLiteral("BEGIN IMMEDIATE")
                                                               : QStringLiteral("BEGIN"));
}

bool RecordStore::commit() { return execText(QStringLiteral("COMMIT")); }

// The error and busy flag of the failure that led here are restored after ROLLBACK, so its own
// outcome never hides the cause.
void RecordStore::rollback()
{
    const QString error = m_error;
    const bool busy = m_lastBusy;
    execText(QStringLiteral("ROLLBACK"));
    m_error = error;
    m_lastBusy = busy;
}

// One advisory lock id, kChainLock, orders appenders and schema builders across every client of
// the server; COMMIT or ROLLBACK releases it.
bool RecordStore::lockChain()
{
    if (m_dialect != RecordSchema::Dialect::PostgreSQL)
        return true;  // BEGIN IMMEDIATE already holds the only write lock
    // Held to the transaction's end; the console's role may call it, it changes no table.
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?)"));
    q.addBindValue(RecordSchema::kChainLock);
    return exec(q, QStringLiteral("chain lock"));
}

// Four cases. At the target version, only SQLite adds missing indexes. A newer version is refused.
// A server at kVersion whose login does not own the tables is used as it is. Anything else is
// built or upgraded under the lock.
bool RecordStore::ensureSchema()
{
    RecordSchema schema(m_db, m_dialect);
    const bool pg = m_dialect == RecordSchema::Dialect::PostgreSQL;
    const int target = RecordSchema::currentVersion(m_dialect);
    if (const int version = schema.version(); version == target) {
        // A file made before the station's count had its index gets it now (once).
        if (!pg && !schema.addMissingIndexes()) {
            m_error = QStringLiteral("the records indexes cannot be made (%1)").arg(schema.error());
            return false;
        }
        // Signatures exist only on PostgreSQL. Reading them also needs SELECT on the table, and
        // without it withSignatures skips them rather than failing.
        m_signatures = pg;
        m_signaturesReadable = pg && signaturesReadable();
        return true;
    } else if (version > target) {
        m_error = QStringLiteral(
                      "the records database has schema version %1; this program knows "
                      "up to %2")
                      .arg(version)
                      .arg(target);
        return false;
    } else if (pg && version == RecordSchema::kVersion && !mayUpgrade()) {
        // The records as they are; signatures wait for the administrator's upgrade.
        return true;
    }
    // Made or brought up to date by one process at a time.
    for (int attempt = 0;; ++attempt) {
        // Up to kBusyRetries + 1 begins with growing pauses; after the last one the store fails
        // with begin's error in m_error.
        if (begin())
            break;
        if (attempt >= kBusyRetries) {
            return false;
        }
        QThread::msleep(backoffMs(attempt));
    }
    if (!lockChain()) {
        rollback();
        return false;
    }
    // Read again under the lock: another process may have built the schema since the first read.
    // If it now matches the target, build is skipped and the empty transaction just commits.
    const int current = schema.version();
    if (current == 0 && m_dialect == RecordSchema::Dialect::PostgreSQL) {
        // The failed SELECT ended the transaction on the server: start again before creating.
        rollback();
        if (!begin() || !lockChain()) {
            rollback();
            return false;
        }
    }
    // build starts from the version actually found, so an older schema is brought forward rather
    // than made anew.
    if (current != target && !schema.build(current)) {
        m_error = QStringLiteral("the records schema cannot be made (%1)%2")
                      .arg(schema.error(),
                           m_dialect == RecordSchema::Dialect::PostgreSQL
                               ? QStringLiteral("; install postgres-schema.sql on the server")
                               : QString());
        rollback();
        return false;
    }
    // A failed commit is rolled back and leaves the store at its old version.
    if (!commit()) {
        rollback();
        return false;
    }
    m_signatures = pg;
    m_signaturesReadable = pg && signaturesReadable();
    return true;
}

// Any failure of this query counts as not readable and records no error.
bool RecordStore::signaturesReadable()
{
    QSqlQuery q(m_db);
    return q.exec(QStringLiteral("SELECT has_table_privilege('signatures', 'SELECT')")) &&
           q.next() && q.value(0).toBool();
}

// pg_has_role with USAGE is true for the owner role, its members and superusers. A missing records
// table makes to_regclass NULL, so no row comes back and the answer is false.
bool RecordStore::mayUpgrade()
{
    // Only the tables' owner (or a superuser) adds to them: a console's or reviewer's login
    // uses the records as they are.
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral(
        "SELECT pg_has_role(current_user, c.relowner, 'USAGE') FROM pg_class c WHERE c.oid = "
        "to_regclass('records')"));
    return exec(q, QStringLiteral("owner")) && q.next() && q.value(0).toBool();
}

QString RecordStore::selectList() const
{
    return QStringLiteral("SELECT %1 FROM records")
        .arg(RecordColumns::selectList(RecordColumns::records(), m_dialect));
}

// nullopt on failure. An empty table gives the genesis hash, so the first record links to it.
std::optional<QString> RecordStore::head()
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT sha256 FROM records ORDER BY id DESC LIMIT 1"));
    if (!exec(q, QStringLiteral("chain head")))
        return std::nullopt;
    return q.next() ? RecordRowMapping::hashText(q.value(0)) : JobRecord::genesisSha256();
}

bool RecordStore::append(JobRecord &record)
{
    // The record is copied back even on failure, so the content hash and any ids already set stay
    // with the caller.
    QList<JobRecord> one{record};
    const bool ok = appendAll(one);
    record = one.constFirst();
    return ok;
}

bool RecordStore::appendAll(QList<JobRecord> &records)
{
    m_error.clear();
    if (!m_open) {
        m_error = QStringLiteral("the records database is not open");
        return false;
    }
    // Computed once, outside the retries, since the content hash does not depend on the record's
    // place in the chain.
    for (JobRecord &r : records)
        r.contentSha256 = r.computeContentSha256();
    // Another process may hold SQLite's write lock at any step, and some steps answer busy
    // without waiting: the whole transaction is tried again, on a fresh chain head.
    for (int attempt = 0;; ++attempt) {
        if (appendOnce(records))
            return true;
        // PostgreSQL failures and non-busy SQLite failures return after one attempt. A busy SQLite
        // failure is tried at most kBusyRetries + 1 times in all.
        if (m_dialect != RecordSchema::Dialect::SQLite || attempt >= kBusyRetries || !m_lastBusy)
            return false;
        QThread::msleep(backoffMs(attempt));
    }
}

bool RecordStore::appendOnce(QList<JobRecord> &records)
{
    // Reset so that a failure not raised by exec, such as a bad item code or a failed prepare, is
    // never taken for a busy answer and retried.
    m_lastBusy = false;
    if (!begin())
        return false;
    if (!lockChain()) {
        rollback();
        return false;
    }
    // The head is read only after the lock, so no other writer can move it before this batch
    // commits.
    std::optional<QString> prev = head();
    if (!prev) {
        rollback();
        return false;
    }
    const bool pg = m_dialect == RecordSchema::Dialect::PostgreSQL;
    // Prepared once per connection and kept in m_appendQueries across calls until close.
    if (!m_appendQueries && !prepareAppend()) {
        rollback();
        return false;
    }
    QSqlQuery &known = m_appendQueries->known;
    QSqlQuery &q = m_appendQueries->record;
    QSqlQuery &item = m_appendQueries->items;
    // A record whose uuid is already stored takes its stored id and hashes and leaves prev alone.
    // With [A already stored, B new], B links to the chain head and not to A.
    for (JobRecord &record : records) {
        known.addBindValue(record.uuid);
        if (!exec(known, QStringLiteral("uuid look-up"))) {
            rollback();
            return false;
        }
        if (known.next()) {
            // Pushed before, its spool copy not yet deleted: once is enough.
            record.id = known.value(0).toLongLong();
            record.prevSha256 = RecordRowMapping::hashText(known.value(1));
            record.sha256 = RecordRowMapping::hashText(known.value(2));
            known.finish();
            continue;
        }
        known.finish();
        // nullopt marks a record whose codes contradict each other; false means it has no item
        // rows to write.
        const std::optional<bool> items = RecordRowMapping::hasItemRows(record);
        if (!items) {
            m_error = QStringLiteral(
                          "the record %1 holds a read-back code for a job that wrote "
                          "nothing")
                          .arg(record.uuid);
            rollback();
            return false;
        }
        record.prevSha256 = *prev;
        // The new link is the hash of the previous head's sha256 and this record's content hash.
        record.sha256 = JobRecord::chainSha256(record.prevSha256, record.contentSha256);
        RecordRowMapping::bind(q, RecordRowMapping::values(record, m_dialect));
        if (!exec(q, QStringLiteral("insert"))) {
            rollback();
            return false;
        }
        // If the server returns no row, the locally computed id, link and hash stay as they are.
        if (pg) {
            // The server linked it: its link and hash are the ones stored.
            if (q.next()) {
                record.id = q.value(0).toLongLong();
                record.prevSha256 = q.value(1).toString();
                record.sha256 = q.value(2).toString();
            }
        } else {
            // SQLite reports the new row id through the driver, not through the statement.
            record.id = q.lastInsertId().toLongLong();
        }
        // Releases the result so the same prepared query can be bound again for the next record.
        q.finish();
        // The 50 item rows in one statement.
        // All 50 or none, by the way they are bound (PostgreSQL also checks at its commit).
        if (*items) {
            RecordRowMapping::bindItems(item, record.id, record);
            if (!exec(item, QStringLiteral("insert of the items"))) {
                rollback();
                return false;
            }
        }
        // The next new record in this batch links to this one.
        prev = record.sha256;
    }
    // A busy commit on SQLite sends appendAll back to retry the whole batch on a fresh head; every
    // new record's link is computed again.
    if (!commit()) {
        rollback();
        return false;
    }
    return true;
}

// All three queries are prepared or none is kept. The message joins all three error texts, and
// those that prepared give empty text.
bool RecordStore::prepareAppend()
{
    auto queries = std::make_unique<AppendQueries>(m_db);
    if (!queries->known.prepare(
            QStringLiteral("SELECT id, prev_sha256, sha256 FROM records WHERE uuid = ?")) ||
        !queries->record.prepare(RecordRowMapping::insertRecord(m_dialect)) ||
        !queries->items.prepare(RecordRowMapping::insertItems(m_dialect))) {
        m_error = QStringLiteral("prepare: %1%2%3")
                      .arg(queries->known.lastError().text(), queries->record.lastError().text(),
                           queries->items.lastError().text());
        return false;
    }
    m_appendQueries = std::move(queries);
    return true;
}

// One query fetches the item rows of every readable record. `at` maps a record id to its index in
// the list, and unreadable records are not asked for. readable[i] turns false when a row fails to
// map or when itemsComplete rejects the count found.
bool RecordStore::withItems(QList<JobRecord> &records, QList<bool> &readable)
{
    QHash<qint64, int> at;
    QStringList marks;
    for (int i = 0; i < records.size(); ++i) {
        if (!readable.at(i))
            continue;
        at.insert(records.at(i).id, i);
        marks << QStringLiteral("?");
    }
    if (at.isEmpty())
        return true;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM record_items WHERE record_id IN (%2) ORDER BY "
                             "record_id, item")
                  .arg(RecordColumns::selectList(RecordColumns::items(), m_dialect),
                       marks.join(QStringLiteral(", "))));
    for (int i = 0; i < records.size(); ++i) {
        if (readable.at(i))
            q.addBindValue(records.at(i).id);
    }
    if (!exec(q, QStringLiteral("items")))
        return false;
    QList<int> items(records.size());
    QList<int> asFound(records.size());
    const RecordRowMapping mapping(q.record());
    const int recordId = q.record().indexOf(QStringLiteral("record_id"));
    while (q.next()) {
        // Rows whose id is not in `at` are skipped; so are further rows of a record already marked
        // unreadable.
        const int i = at.value(q.value(recordId).toLongLong(), -1);
        if (i < 0 || !readable.at(i))
            continue;
        ++items[i];
        if (!mapping.readItem(q, records[i], &asFound[i]))
            readable[i] = false;
    }
    for (int i = 0; i < records.size(); ++i) {
        if (readable.at(i) &&
            !RecordRowMapping::itemsComplete(items.at(i), asFound.at(i), records[i]))
            readable[i] = false;
    }
    return true;
}

// tail is SQL appended after the select list, with values bound in order. Each row's mapping
// result goes into readable, then items are attached.
bool RecordStore::select(const QString &tail, const QVariantList &values, QList<JobRecord> &records,
                         QList<bool> &readable)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(selectList() + tail);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!exec(q, QStringLiteral("records")))
        return false;
    const RecordRowMapping mapping(q.record());
    while (q.next()) {
        JobRecord r;
        readable << mapping.read(q, r);
        records << r;
    }
    q.finish();
    return withItems(records, readable);
}

// Each filter field adds one condition and its value in the same order, so the placeholders and
// bindings line up. LIMIT goes last.
QList<JobRecord> RecordStore::list(const RecordFilter &filter)
{
    QList<JobRecord> records;
    m_error.clear();
    if (!m_open) {
        m_error = QStringLiteral("the records database is not open");
        return records;
    }
    const bool pg = m_dialect == RecordSchema::Dialect::PostgreSQL;
    QStringList where;
    QVariantList values;
    if (!filter.tag.isEmpty()) {
        where << QStringLiteral("tag = ?");
        values << filter.tag;
    }
    if (!filter.port.isEmpty()) {
        where << QStringLiteral("port = ?");
        values << filter.port;
    }
    if (filter.since.isValid()) {
        // The ids of a range of the time index, not a walk down the ids that tests each time.
        where << QStringLiteral("id IN (SELECT id FROM records WHERE recorded_at >= ?)");
        // PostgreSQL compares recorded_at with the timeText string, SQLite with milliseconds since
        // the epoch.
        values << (pg ? QVariant(JobRecord::timeText(filter.since))
                      : QVariant(filter.since.toMSecsSinceEpoch()));
    }
    if (filter.outcome) {
        where << QStringLiteral("outcome = ?");
        values << JobRecord::word(*filter.outcome);
        // Said in so many words, so the index of the outcomes other than ok serves it.
        if (*filter.outcome != JobRecord::Outcome::Ok)
            where << QStringLiteral("outcome <> 'ok'");
    }
    if (filter.origin) {
        where << QStringLiteral("origin = ?");
        values << JobRecord::word(*filter.origin);
    }
    if (!filter.lineJob.isEmpty()) {
        // Said as the partial index of the line station's writes has it, so that index serves.
        where << QStringLiteral("file_sha256 = ?") << RecordSchema::lineJobCondition();
        // The job hash is lowercased, then shaped by hashValue for the dialect.
        values << RecordRowMapping::hashValue(filter.lineJob.toLower(), m_dialect);
    }
    if (filter.beforeId > 0) {
        // A keyset page: each page is one indexed range, however deep the list is read.
        where << QStringLiteral("id < ?");
        values << filter.beforeId;
    }
    QString tail;
    if (!where.isEmpty())
        tail += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    tail += QStringLiteral(" ORDER BY id DESC");
    // A limit of 0 or less leaves the list unbounded.
    if (filter.limit > 0) {
        tail += QStringLiteral(" LIMIT ?");
        values << filter.limit;
    }
    QList<bool> readable;
    // A failure returns an empty list with m_error set; an empty result leaves m_error empty.
    if (!select(tail, values, records, readable))
        return {};
    for (int i = 0; i < records.size(); ++i) {
        if (!readable.at(i))
            records[i] = RecordRowMapping::unreadable(records.at(i));
    }
    // A failed signature read discards the whole list.
    if (!withSignatures(records))
        return {};
    return records;
}

// Reads in keyset pages of 500. A limit of 1200 gives pages of 500, 500 and 200. It stops when the
// callback returns false, on an empty or short page, or when the limit is used up.
bool RecordStore::listEach(const RecordFilter &filter,
                           const std::function<bool(const JobRecord &)> &each)
{
    constexpr int kPage = 500;
    RecordFilter page = filter;
    qint64 left = filter.limit > 0 ? filter.limit : -1;
    for (;;) {
        page.limit = left < 0 ? kPage : int(std::min<qint64>(left, kPage));
        const QList<JobRecord> records = list(page);
        // An empty page counts as success only when list recorded no error.
        if (records.isEmpty())
            return m_error.isEmpty();
        for (const JobRecord &r : records) {
            if (!each(r))
                return true;
        }
        if (left > 0 && (left -= records.size()) <= 0)
            return true;
        // A page shorter than asked means no older rows remain.
        if (records.size() < page.limit)
            return true;
        // A keyset page: the next starts below the last id shown.
        page.beforeId = records.constLast().id;
    }
}

// where is SQL text and only value is bound.
std::optional<JobRecord> RecordStore::one(const QString &where, const QVariant &value)
{
    m_error.clear();
    if (!m_open) {
        m_error = QStringLiteral("the records database is not open");
        return std::nullopt;
    }
    QList<JobRecord> records;
    QList<bool> readable;
    if (!select(QStringLiteral(" WHERE ") + where, {value}, records, readable) || records.isEmpty())
        return std::nullopt;
    if (!readable.constFirst())
        return RecordRowMapping::unreadable(records.constFirst());
    if (!withSignatures(records))
        return std::nullopt;
    return records.constFirst();
}

std::optional<JobRecord> RecordStore::find(qint64 id) { return one(QStringLiteral("id = ?"), id); }

std::optional<JobRecord> RecordStore::findUuid(const QString &uuid)
{
    return one(QStringLiteral("uuid = ?"), uuid);
}

// Records come oldest first with their items but without signatures. The callback gets the raw row
// and its readable flag rather than a substituted record, and returning false stops the walk with
// true.
bool RecordStore::forEach(const std::function<bool(const JobRecord &, bool)> &each)
{
    if (!m_open) {
        m_error = QStringLiteral("the records database is not open");
        return false;
    }
    // A page of records with their items at a time, oldest first.
    constexpr int kPage = 500;
    qint64 after = 0;
    for (;;) {
        QList<JobRecord> records;
        QList<bool> readable;
        if (!select(QStringLiteral(" WHERE id > ? ORDER BY id ASC LIMIT %1").arg(kPage), {after},
                    records, readable))
            return false;
        for (int i = 0; i < records.size(); ++i) {
            if (!each(records.at(i), readable.at(i)))
                return true;
        }
        if (records.size() < kPage)
            return true;
        after = records.constLast().id;
    }
}

// The items go before the record, both in one transaction. An unknown uuid deletes nothing and
// still returns true.
bool RecordStore::remove(const QString &uuid)
{
    if (!begin())
        return false;
    QSqlQuery items(m_db);
    items.prepare(QStringLiteral(
        "DELETE FROM record_items WHERE record_id IN (SELECT id FROM records WHERE uuid = ?)"));
    items.addBindValue(uuid);
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM records WHERE uuid = ?"));
    q.addBindValue(uuid);
    if (!exec(items, QStringLiteral("delete")) || !exec(q, QStringLiteral("delete")) || !commit()) {
        rollback();
        return false;
    }
    return true;
}

// nullopt when the query fails.
std::optional<qint64> RecordStore::count()
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT count(*) FROM records"));
    if (!exec(q, QStringLiteral("count")) || !q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

// topId is fixed first, so the counts cover ids in (afterId, topId] and topId can be the next
// call's afterId. When no newer record exists, including an empty table whose max is NULL and
// reads as 0, zero counts come back with topId = afterId.
std::optional<RecordStore::LineRuns> RecordStore::countLineRuns(const QString &fileSha256,
                                                                const PointTable &table,
                                                                qint64 afterId)
{
    m_error.clear();
    if (!m_open) {
        m_error = QStringLiteral("the records database is not open");
        return std::nullopt;
    }
    LineRuns runs;
    QSqlQuery top(m_db);
    top.prepare(QStringLiteral("SELECT max(id) FROM records"));
    if (!exec(top, QStringLiteral("newest record")) || !top.next())
        return std::nullopt;
    runs.topId = std::max(afterId, top.value(0).toLongLong());
    top.finish();
    if (runs.topId == afterId)
        return runs;
    // The origin and operation as words in the statement, so the partial index of the line
    // station's writes (RecordSchema::indexes) serves it; a run wrote all fifty values.
    // Passed as JobVerdict::passes() has it for a write: outcome ok and read back; a write
    // without read-back is never counted as passed.
    QStringList cases;
    // The CASE maps each item number to the table's bound value for it. A record counts only when
    // the number of its items matching that value equals kLastItem. The bindings follow the
    // placeholders' order: hash, afterId, topId, then one value per item.
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        cases << QStringLiteral("WHEN %1 THEN CAST(? AS integer)").arg(k);
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral(
                  "SELECT coalesce(sum(CASE WHEN r.outcome = '%1' AND r.verified THEN 1 ELSE 0 "
                  "END), 0), coalesce(sum(CASE WHEN r.outcome = '%1' AND r.verified THEN 0 "
                  "ELSE 1 END), 0) FROM "
                  "records r WHERE %2 AND r.file_sha256 = ? AND r.id > ? AND r.id <= ? "
                  "AND (SELECT count(*) FROM record_items i WHERE i.record_id = r.id "
                  "AND i.expected = CASE i.item %3 END) = %4")
                  .arg(JobRecord::word(JobRecord::Outcome::Ok), RecordSchema::lineJobCondition(),
                       cases.join(QLatin1Char(' ')))
                  .arg(PointTable::kLastItem));
    q.addBindValue(RecordRowMapping::hashValue(fileSha256.toLower(), m_dialect));
    q.addBindValue(afterId);
    q.addBindValue(runs.topId);
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        q.addBindValue(int(table.value(k)));
    // coalesce turns the sums of an empty range into 0. Outcome ok and verified counts as passed,
    // and every other counted record as failed.
    if (!exec(q, QStringLiteral("line job count")) || !q.next())
        return std::nullopt;
    runs.passed = q.value(0).toLongLong();
    runs.failed = q.value(1).toLongLong();
    return runs;
}

ChainCheck RecordStore::check()
{
    ChainWalk walk;
    // A database error part way through is handed to the walk, which reports it in its result.
    if (!forEach([&walk](const JobRecord &r, bool readable) { return walk.step(r, readable); }))
        walk.failed(m_error);
    return walk.result();
}

// to_char yields the same text as timeText, and parsing it back as UTC lets a recomputed content
// hash see exactly what the server hashed. The LEFT JOIN keeps signatures whose record is gone,
// whose r.sha256 then reads as an empty string.
bool RecordStore::selectSignatures(const QString &tail, const QVariantList &values,
                                   QList<RecordSignature> &signatures,
                                   QList<QString> *currentRecordSha256)
{
    // The time as the server hashes it, so that no driver's conversion stands between.
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
                  "SELECT s.id, s.record_id, s.record_sha256, s.meaning, s.comment, s.signer, "
                  "to_char(s.signed_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), "
                  "s.content_sha256, s.prev_sha256, s.sha256, r.sha256 FROM signatures s LEFT "
                  "JOIN records r ON r.id = s.record_id") +
              tail);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!exec(q, QStringLiteral("signatures")))
        return false;
    while (q.next()) {
        RecordSignature sig;
        sig.id = q.value(0).toLongLong();
        sig.recordId = q.value(1).toLongLong();
        sig.recordSha256 = q.value(2).toString();
        // A word no program writes cannot pass the table's CHECK; read as the first meaning
        // it would fail its content hash anyway.
        sig.meaning = RecordSignature::meaningFrom(q.value(3).toString())
                          .value_or(RecordSignature::Meaning::Reviewed);
        sig.comment = q.value(4).toString();
        sig.signer = q.value(5).toString();
        // ISODateWithMs reads the trailing Z as UTC; toUTC keeps the time spec UTC for timeText.
        sig.signedAt = QDateTime::fromString(q.value(6).toString(), Qt::ISODateWithMs);
        sig.signedAt = sig.signedAt.toUTC();
        sig.contentSha256 = q.value(7).toString();
        sig.prevSha256 = q.value(8).toString();
        sig.sha256 = q.value(9).toString();
        signatures << sig;
        // Filled only by checkSignatures, to compare each signature with its record's current
        // hash.
        if (currentRecordSha256)
            *currentRecordSha256 << q.value(10).toString();
    }
    return true;
}

bool RecordStore::withSignatures(QList<JobRecord> &records)
{
    // Logins without SELECT on signatures, and empty lists, skip this.
    if (!m_signaturesReadable || records.isEmpty())
        return true;
    QHash<qint64, int> at;
    QStringList marks;
    QVariantList ids;
    for (int i = 0; i < records.size(); ++i) {
        at.insert(records.at(i).id, i);
        marks << QStringLiteral("?");
        ids << records.at(i).id;
    }
    QList<RecordSignature> signatures;
    if (!selectSignatures(QStringLiteral(" WHERE s.record_id IN (%1) ORDER BY s.record_id, s.id")
                              .arg(marks.join(QStringLiteral(", "))),
                          ids, signatures))
        return false;
    // The rows arrive by record, then id, so each record's signatures keep their signing order.
    for (const RecordSignature &sig : std::as_const(signatures)) {
        if (const int i = at.value(sig.recordId, -1); i >= 0)
            records[i].signatures << sig;
    }
    return true;
}

std::optional<QList<RecordSignature>> RecordStore::signatures(qint64 recordId)
{
    m_error.clear();
    if (!m_open) {
        m_error = QStringLiteral("the records database is not open");
        return std::nullopt;
    }
    QList<RecordSignature> signatures;
    // Without a signatures table this gives an empty list, not nullopt.
    if (m_signatures && !selectSignatures(QStringLiteral(" WHERE s.record_id = ? ORDER BY s.id"),
                                          {recordId}, signatures))
        return std::nullopt;
    return signatures;
}

bool RecordStore::appendSignature(RecordSignature &signature)
{
    m_error.clear();
    m_errorCode.clear();
    // Only a PostgreSQL schema that reached the signatures version allows this.
    if (!m_open || !m_signatures) {
        m_error = QStringLiteral("the records database keeps no signatures");
        return false;
    }
    if (!begin())
        return false;
    // The server links the signature to the last one: one signer at a time, in id order.
    QSqlQuery lock(m_db);
    lock.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?)"));
    lock.addBindValue(RecordSchema::kSignatureLock);
    QSqlQuery q(m_db);
    // Only record_id, record_sha256, meaning and comment are sent. The server fills in signer,
    // time and the hashes, and RETURNING gives them back.
    q.prepare(QStringLiteral(
        "INSERT INTO signatures (record_id, record_sha256, meaning, comment) VALUES (?, ?, ?, ?) "
        "RETURNING id, signer, to_char(signed_at AT TIME ZONE 'UTC', "
        "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), content_sha256, prev_sha256, sha256"));
    q.addBindValue(signature.recordId);
    q.addBindValue(signature.recordSha256);
    q.addBindValue(RecordSignature::word(signature.meaning));
    // None is an empty text, never NULL.
    q.addBindValue(signature.comment.isNull() ? QStringLiteral("") : signature.comment);
    // The lock is taken before the insert, so the link the server computes cannot be overtaken by
    // another signer.
    if (!exec(lock, QStringLiteral("signature lock")) || !exec(q, QStringLiteral("signature")) ||
        !q.next()) {
        rollback();
        return false;
    }
    signature.id = q.value(0).toLongLong();
    signature.signer = q.value(1).toString();
    signature.signedAt = QDateTime::fromString(q.value(2).toString(), Qt::ISODateWithMs);
    signature.signedAt = signature.signedAt.toUTC();
    signature.contentSha256 = q.value(3).toString();
    signature.prevSha256 = q.value(4).toString();
    signature.sha256 = q.value(5).toString();
    q.finish();
    // The server's hash of the fields must be the one every checker recomputes.
    if (signature.computeContentSha256() != signature.contentSha256) {
        m_error = QStringLiteral(
            "the server's content hash of the signature is not the program's: nothing stored");
        rollback();
        return false;
    }
    if (!commit()) {
        rollback();
        return false;
    }
    return true;
}

// Walks every signature oldest first, starting from the genesis hash. It checks content, link,
// chained hash and then the record's current hash, and stops at the first fault with its signature
// and record ids. checked counts the signatures that passed.
SignatureCheck RecordStore::checkSignatures()
{
    SignatureCheck check;
    if (!m_open) {
        check.fault = SignatureCheck::Fault::DatabaseError;
        check.error = QStringLiteral("the records database is not open");
        return check;
    }
    // A store without signatures returns the check untouched.
    if (!m_signatures)
        return check;
    // A page at a time, oldest first.
    constexpr int kPage = 500;
    QString previous = JobRecord::genesisSha256();
    qint64 after = 0;
    for (;;) {
        QList<RecordSignature> page;
        QList<QString> recordHashes;
        if (!selectSignatures(
                QStringLiteral(" WHERE s.id > ? ORDER BY s.id ASC LIMIT %1").arg(kPage), {after},
                page, &recordHashes)) {
            check.fault = SignatureCheck::Fault::DatabaseError;
            check.error = m_error;
            return check;
        }
        for (int i = 0; i < page.size(); ++i) {
            const RecordSignature &sig = page.at(i);
            SignatureCheck::Fault fault = SignatureCheck::Fault::None;
            if (sig.computeContentSha256() != sig.contentSha256)
                fault = SignatureCheck::Fault::ContentChanged;
            else if (sig.prevSha256 != previous)
                fault = SignatureCheck::Fault::LinkBroken;
            else if (JobRecord::chainSha256(sig.prevSha256, sig.contentSha256) != sig.sha256)
                fault = SignatureCheck::Fault::HashChanged;
            else if (sig.recordSha256 != recordHashes.at(i))
                fault = SignatureCheck::Fault::WrongRecord;
            if (fault != SignatureCheck::Fault::None) {
                check.fault = fault;
                check.signatureId = sig.id;
                check.recordId = sig.recordId;
                return check;
            }
            ++check.checked;
            // The next signature must link to this one's hash.
            previous = sig.sha256;
        }
        if (page.size() < kPage)
            return check;
        // The next page starts after the last id read.
        after = page.constLast().id;
    }
}
