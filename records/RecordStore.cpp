#include "records/RecordStore.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>

namespace {

// How long an appender waits for others before it gives up: SQLite's busy handler first, then
// whole retries of the transaction.
constexpr int kBusyTimeoutMs = 10000;
constexpr int kBusyRetries = 20;
constexpr int kConnectTimeoutSeconds = 5;

QAtomicInteger<quint64> g_connections;

// Growing pauses between whole retries, so processes that collided do not collide again.
unsigned long backoffMs(int attempt) { return 10ul + 15ul * std::min(attempt, 20); }

bool isBusy(const QSqlError &e)
{
    // SQLITE_BUSY and SQLITE_LOCKED
    return e.nativeErrorCode() == QLatin1String("5") || e.nativeErrorCode() == QLatin1String("6") ||
           e.databaseText().contains(QLatin1String("database is locked"));
}

// A null QString binds as SQL NULL; the text columns hold "" for nothing.
QVariant text(const QString &s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

QVariant textOrNull(bool has, const QString &text)
{
    return has ? QVariant(text) : QVariant(QMetaType(QMetaType::QString));
}

}  // namespace

RecordStore::RecordStore()
    : m_name(QStringLiteral("kurvix-records-%1").arg(g_connections.fetchAndAddRelaxed(1)))
{
}

RecordStore::~RecordStore() { close(); }

void RecordStore::close()
{
    if (m_db.isValid()) {
        m_db.close();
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
    m_lastBusy = isBusy(q.lastError());
    return false;
}

bool RecordStore::exec(QSqlQuery &query, const QString &what)
{
    if (query.exec())
        return true;
    m_error = QStringLiteral("%1: %2").arg(what, query.lastError().text());
    m_lastBusy = isBusy(query.lastError());
    return false;
}

bool RecordStore::openSqlite(const QString &path, int maxPages)
{
    close();
    m_dialect = RecordSchema::Dialect::SQLite;
    const QFileInfo info(path);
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
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!m_db.open()) {
        m_error = m_db.lastError().text();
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
            if (!isBusy(q.lastError()))
                break;
        }
    }
    if (!walOk || !execText(QStringLiteral("PRAGMA synchronous=FULL")) ||
        (maxPages > 0 && !execText(QStringLiteral("PRAGMA max_page_count=%1").arg(maxPages)))) {
        close();
        return false;
    }
    return finishOpen();
}

bool RecordStore::openServer(const RecordConfig::Server &server)
{
    close();
    m_dialect = RecordSchema::Dialect::PostgreSQL;
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    if (!m_db.isValid()) {
        m_error = QStringLiteral("the Qt PostgreSQL driver is not installed (libqt6sql6-psql)");
        return false;
    }
    m_db.setHostName(server.host);
    m_db.setPort(server.port);
    m_db.setDatabaseName(server.database);
    m_db.setUserName(server.user);
    // No password here: libpq reads ~/.pgpass or PGPASSWORD. TLS as the setting asks.
    m_db.setConnectOptions(server.connectOptions(kConnectTimeoutSeconds));
    if (!m_db.open()) {
        m_error = m_db.lastError().text();
        close();
        return false;
    }
    return finishOpen();
}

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
    return execText(m_dialect == RecordSchema::Dialect::SQLite ? QStringLiteral("BEGIN IMMEDIATE")
                                                               : QStringLiteral("BEGIN"));
}

bool RecordStore::commit() { return execText(QStringLiteral("COMMIT")); }

void RecordStore::rollback()
{
    const QString error = m_error;
    const bool busy = m_lastBusy;
    execText(QStringLiteral("ROLLBACK"));
    m_error = error;
    m_lastBusy = busy;
}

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

bool RecordStore::ensureSchema()
{
    std::optional<int> version;
    {
        QSqlQuery q(m_db);
        if (q.exec(QStringLiteral("SELECT max(version) FROM schema_version")) && q.next())
            version = q.value(0).toInt();
    }
    if (version == RecordSchema::kVersion)
        return true;
    if (version && *version > RecordSchema::kVersion) {
        m_error = QStringLiteral(
                      "the records database has schema version %1; this program knows "
                      "up to %2")
                      .arg(*version)
                      .arg(RecordSchema::kVersion);
        return false;
    }
    // Made or brought up to date by one process at a time.
    for (int attempt = 0;; ++attempt) {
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
    int current = 0;
    {
        QSqlQuery q(m_db);
        if (q.exec(QStringLiteral("SELECT max(version) FROM schema_version")) && q.next())
            current = q.value(0).toInt();
    }
    if (current == 0 && m_dialect == RecordSchema::Dialect::PostgreSQL) {
        // The failed SELECT ended the transaction on the server: start again before creating.
        rollback();
        if (!begin() || !lockChain()) {
            rollback();
            return false;
        }
    }
    QStringList steps;
    if (current == 0) {
        steps = RecordSchema::create(m_dialect);
    } else {
        for (int v = current; v < RecordSchema::kVersion; ++v)
            steps += RecordSchema::upgrade(m_dialect, v);
        steps
            << QStringLiteral("UPDATE schema_version SET version = %1").arg(RecordSchema::kVersion);
    }
    for (const QString &step : std::as_const(steps)) {
        if (!execText(step)) {
            m_error = QStringLiteral("the records schema cannot be made (%1)%2")
                          .arg(m_error,
                               m_dialect == RecordSchema::Dialect::PostgreSQL
                                   ? QStringLiteral("; install postgres-schema.sql on the server")
                                   : QString());
            rollback();
            return false;
        }
    }
    if (!commit()) {
        rollback();
        return false;
    }
    return true;
}

QString RecordStore::selectList()
{
    return QStringLiteral("SELECT %1 FROM records")
        .arg(RecordSchema::columns().join(QStringLiteral(", ")));
}

std::optional<QString> RecordStore::head()
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT sha256 FROM records ORDER BY id DESC LIMIT 1"));
    if (!exec(q, QStringLiteral("chain head")))
        return std::nullopt;
    return q.next() ? q.value(0).toString() : JobRecord::genesisSha256();
}

bool RecordStore::append(JobRecord &record)
{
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
    for (JobRecord &r : records)
        r.contentSha256 = r.computeContentSha256();
    // Another process may hold SQLite's write lock at any step, and some steps answer busy
    // without waiting: the whole transaction is tried again, on a fresh chain head.
    for (int attempt = 0;; ++attempt) {
        if (appendOnce(records))
            return true;
        if (m_dialect != RecordSchema::Dialect::SQLite || attempt >= kBusyRetries || !m_lastBusy)
            return false;
        QThread::msleep(backoffMs(attempt));
    }
}

bool RecordStore::appendOnce(QList<JobRecord> &records)
{
    m_lastBusy = false;
    if (!begin())
        return false;
    if (!lockChain()) {
        rollback();
        return false;
    }
    std::optional<QString> prev = head();
    if (!prev) {
        rollback();
        return false;
    }
    const bool pg = m_dialect == RecordSchema::Dialect::PostgreSQL;
    QSqlQuery known(m_db);
    known.prepare(QStringLiteral("SELECT id, prev_sha256, sha256 FROM records WHERE uuid = ?"));
    QStringList columns = RecordSchema::columns();
    columns.removeFirst();  // id: the database's
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT INTO records (%1) VALUES (%2) ON CONFLICT (uuid) DO NOTHING%3")
                  .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")),
                       pg ? QStringLiteral(" RETURNING id") : QString()));
    for (JobRecord &record : records) {
        known.addBindValue(record.uuid);
        if (!exec(known, QStringLiteral("uuid look-up"))) {
            rollback();
            return false;
        }
        if (known.next()) {
            // Pushed before, its spool copy not yet deleted: once is enough.
            record.id = known.value(0).toLongLong();
            record.prevSha256 = known.value(1).toString();
            record.sha256 = known.value(2).toString();
            known.finish();
            continue;
        }
        known.finish();
        record.prevSha256 = *prev;
        record.sha256 = JobRecord::chainSha256(record.prevSha256, record.contentSha256);
        const JobRecord &r = record;
        q.addBindValue(text(r.uuid));
        q.addBindValue(text(JobRecord::timeText(r.time)));
        q.addBindValue(text(r.computer));
        q.addBindValue(text(r.osUser));
        q.addBindValue(text(r.program));
        q.addBindValue(text(r.programVersion));
        q.addBindValue(text(JobRecord::word(r.origin)));
        q.addBindValue(text(JobRecord::word(r.operation)));
        q.addBindValue(text(r.port));
        q.addBindValue(text(r.device));
        q.addBindValue(r.connected);
        q.addBindValue(text(r.portError));
        q.addBindValue(r.modelCode ? QVariant(*r.modelCode) : QVariant(QMetaType(QMetaType::Int)));
        q.addBindValue(textOrNull(r.station.has_value(), QString(r.station.value_or(QChar()))));
        q.addBindValue(text(r.tag));
        q.addBindValue(text(r.note));
        q.addBindValue(text(JobRecord::word(r.outcome)));
        q.addBindValue(r.verified);
        q.addBindValue(r.durationMs);
        q.addBindValue(text(r.fileName));
        q.addBindValue(text(r.fileSha256));
        q.addBindValue(r.fitWorstDeviation ? QVariant(*r.fitWorstDeviation)
                                           : QVariant(QMetaType(QMetaType::Double)));
        q.addBindValue(text(r.corrects));
        q.addBindValue(text(r.expectedColumn()));
        q.addBindValue(text(r.readColumn()));
        q.addBindValue(text(r.writeVerdictColumn()));
        q.addBindValue(text(r.readVerdictColumn()));
        q.addBindValue(text(r.codeColumn()));
        q.addBindValue(text(r.asFoundColumn()));
        q.addBindValue(r.contentSha256);
        q.addBindValue(r.prevSha256);
        q.addBindValue(r.sha256);
        if (!exec(q, QStringLiteral("insert"))) {
            rollback();
            return false;
        }
        if (pg) {
            if (q.next())
                record.id = q.value(0).toLongLong();
        } else {
            record.id = q.lastInsertId().toLongLong();
        }
        q.finish();
        prev = record.sha256;
    }
    if (!commit()) {
        rollback();
        return false;
    }
    return true;
}

bool RecordStore::readRow(const QSqlQuery &q, JobRecord &r) const
{
    bool ok = true;
    int c = 0;
    const auto next = [&q, &c] { return q.value(c++); };
    r.id = next().toLongLong();
    r.uuid = next().toString();
    r.time = QDateTime::fromString(next().toString(), Qt::ISODateWithMs);
    ok = ok && r.time.isValid();
    r.computer = next().toString();
    r.osUser = next().toString();
    r.program = next().toString();
    r.programVersion = next().toString();
    const auto origin = JobRecord::originFrom(next().toString());
    const auto operation = JobRecord::operationFrom(next().toString());
    ok = ok && origin && operation;
    r.origin = origin.value_or(JobRecord::Origin::CommandLine);
    r.operation = operation.value_or(JobRecord::Operation::Read);
    r.port = next().toString();
    r.device = next().toString();
    r.connected = next().toBool();
    r.portError = next().toString();
    const QVariant model = next();
    r.modelCode = model.isNull() ? std::nullopt : std::optional<int>(model.toInt());
    const QVariant station = next();
    r.station.reset();
    if (!station.isNull()) {
        const QString s = station.toString();
        ok = ok && s.size() == 1;
        if (!s.isEmpty())
            r.station = s.at(0);
    }
    r.tag = next().toString();
    r.note = next().toString();
    const auto outcome = JobRecord::outcomeFrom(next().toString());
    ok = ok && outcome;
    r.outcome = outcome.value_or(JobRecord::Outcome::Ok);
    r.verified = next().toBool();
    r.durationMs = next().toLongLong();
    r.fileName = next().toString();
    r.fileSha256 = next().toString();
    const QVariant fit = next();
    r.fitWorstDeviation = fit.isNull() ? std::nullopt : std::optional<double>(fit.toDouble());
    r.corrects = next().toString();
    const QString expected = next().toString();
    const QString read = next().toString();
    const QString writeVerdicts = next().toString();
    const QString readVerdicts = next().toString();
    const QString codes = next().toString();
    const QString asFound = next().toString();
    ok = r.setItemColumns(expected, read, writeVerdicts, readVerdicts, codes, asFound) && ok;
    r.contentSha256 = next().toString();
    r.prevSha256 = next().toString();
    r.sha256 = next().toString();
    return ok;
}

JobRecord RecordStore::rowRecord(const QSqlQuery &q) const
{
    JobRecord r;
    if (readRow(q, r))
        return r;
    // Never the defaults a failed column left behind (outcome ok, operation read).
    JobRecord bare;
    bare.id = r.id;
    bare.uuid = r.uuid;
    bare.unreadable = true;
    return bare;
}

QList<JobRecord> RecordStore::list(const RecordFilter &filter)
{
    QList<JobRecord> records;
    m_error.clear();
    if (!m_open) {
        m_error = QStringLiteral("the records database is not open");
        return records;
    }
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
        // The stored times are UTC texts of one fixed form, so text order is time order.
        where << QStringLiteral("recorded_at >= ?");
        values << JobRecord::timeText(filter.since);
    }
    if (filter.outcome) {
        where << QStringLiteral("outcome = ?");
        values << JobRecord::word(*filter.outcome);
    }
    if (filter.beforeId > 0) {
        // A keyset page: each page is one indexed range, however deep the list is read.
        where << QStringLiteral("id < ?");
        values << filter.beforeId;
    }
    QString sql = selectList();
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY id DESC");
    if (filter.limit > 0) {
        sql += QStringLiteral(" LIMIT ?");
        values << filter.limit;
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant &v : std::as_const(values))
        q.addBindValue(v);
    if (!exec(q, QStringLiteral("history")))
        return records;
    while (q.next())
        records << rowRecord(q);
    return records;
}

std::optional<JobRecord> RecordStore::one(const QString &where, const QVariant &value)
{
    m_error.clear();
    if (!m_open) {
        m_error = QStringLiteral("the records database is not open");
        return std::nullopt;
    }
    QSqlQuery q(m_db);
    q.prepare(selectList() + QStringLiteral(" WHERE ") + where);
    q.addBindValue(value);
    if (!exec(q, QStringLiteral("record")) || !q.next())
        return std::nullopt;
    return rowRecord(q);
}

std::optional<JobRecord> RecordStore::find(qint64 id) { return one(QStringLiteral("id = ?"), id); }

std::optional<JobRecord> RecordStore::findUuid(const QString &uuid)
{
    return one(QStringLiteral("uuid = ?"), uuid);
}

bool RecordStore::forEach(const std::function<bool(const JobRecord &, bool)> &each)
{
    if (!m_open) {
        m_error = QStringLiteral("the records database is not open");
        return false;
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(selectList() + QStringLiteral(" ORDER BY id ASC"));
    if (!exec(q, QStringLiteral("records")))
        return false;
    while (q.next()) {
        JobRecord r;
        const bool readable = readRow(q, r);
        if (!each(r, readable))
            break;
    }
    return true;
}

bool RecordStore::remove(const QString &uuid)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM records WHERE uuid = ?"));
    q.addBindValue(uuid);
    return exec(q, QStringLiteral("delete"));
}

std::optional<qint64> RecordStore::count()
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT count(*) FROM records"));
    if (!exec(q, QStringLiteral("count")) || !q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

ChainCheck RecordStore::check()
{
    ChainCheck result;
    QString previous = JobRecord::genesisSha256();
    const bool walked = forEach([&](const JobRecord &r, bool readable) {
        ChainCheck::Fault fault = ChainCheck::Fault::None;
        if (!readable)
            fault = ChainCheck::Fault::Unreadable;
        else if (r.computeContentSha256() != r.contentSha256)
            fault = ChainCheck::Fault::ContentChanged;
        else if (r.prevSha256 != previous)
            fault = ChainCheck::Fault::LinkBroken;
        else if (JobRecord::chainSha256(r.prevSha256, r.contentSha256) != r.sha256)
            fault = ChainCheck::Fault::HashChanged;
        if (fault != ChainCheck::Fault::None) {
            result.fault = fault;
            result.recordId = r.id;
            result.uuid = r.uuid;
            return false;
        }
        previous = r.sha256;
        ++result.checked;
        return true;
    });
    if (!walked) {
        result.fault = ChainCheck::Fault::DatabaseError;
        result.error = m_error;
    }
    return result;
}
