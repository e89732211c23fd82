/*
 * Maps JobRecord to and from rows of the records and record_items tables, for SQLite and
 * PostgreSQL. For writing, values gives the named bindings for a records row and insertRecord
 * builds the matching INSERT; itemValues, insertItems and bindItems produce one item row per
 * point-table item. For reading, an instance is built from a result's columns and indexes them by
 * name. read fills the record's own fields, readItem fills one item per row and counts its
 * as-found values, and itemsComplete checks those counts. unreadable shrinks a record that failed
 * down to its id and uuid. Hashes are blobs in SQLite and hex text in PostgreSQL.
 */
#include "records/RecordRowMapping.h"

#include "records/RecordColumns.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// A null QString binds as SQL NULL; the text columns hold "" for nothing.
QVariant text(const QString &s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

// This is a typed null, so it binds as a text NULL; text() instead turns a null string into "".
QVariant nullText() { return QVariant(QMetaType(QMetaType::QString)); }

QVariant number(const std::optional<qint16> &v)
{
    return v ? QVariant(int(*v)) : QVariant(QMetaType(QMetaType::Int));
}

// A null QChar means no code and binds as NULL; any other code becomes one-character text.
QVariant code(QChar c) { return c.isNull() ? nullText() : QVariant(QString(c)); }

// An integer column that holds an integer, not a text or a real that SQLite let in.
std::optional<qint64> integer(const QVariant &v)
{
    // toLongLong also succeeds on the string "12" and on the real 1.5, so the type check rejects
    // those and lets only real integers through.
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok || v.typeId() == QMetaType::QString || v.typeId() == QMetaType::Double)
        return std::nullopt;
    return n;
}

// NULL gives nullopt and leaves *ok alone; any value that is not exactly one character clears *ok.
// *ok is only ever set to false, so several calls can share one flag.
std::optional<QChar> oneChar(const QVariant &v, bool *ok)
{
    if (v.isNull())
        return std::nullopt;
    const QString s = v.toString();
    if (s.size() != 1) {
        *ok = false;
        return std::nullopt;
    }
    return s.at(0);
}

}  // namespace

QVariant RecordRowMapping::hashValue(const QString &hex, SqlDialect dialect)
{
    // PostgreSQL gets the hex text as it is; SQLite gets the decoded bytes, so 64 hex digits
    // become a 32-byte blob.
    if (dialect == SqlDialect::PostgreSQL)
        return text(hex);
    QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    if (bytes.isNull())
        bytes = QByteArray("");  // an empty blob, not NULL
    return bytes;
}

QString RecordRowMapping::hashText(const QVariant &value)
{
    // An SQLite blob turns back into lowercase hex; text from PostgreSQL is returned unchanged.
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(value.toByteArray().toHex());
    return value.toString();
}

QVariantHash RecordRowMapping::values(const JobRecord &r, SqlDialect dialect)
{
    QVariantHash v;
    // The keys are column names without the colon; bind() and insertRecord both add ':' + name, so
    // each key meets its placeholder.
    v.insert(QStringLiteral("uuid"), text(r.uuid));
    // SQLite: epoch milliseconds. PostgreSQL: the UTC text, which the column takes as its time.
    v.insert(QStringLiteral("recorded_at"), dialect == SqlDialect::SQLite
                                                ? QVariant(r.time.toMSecsSinceEpoch())
                                                : QVariant(JobRecord::timeText(r.time)));
    v.insert(QStringLiteral("computer"), text(r.computer));
    v.insert(QStringLiteral("os_user"), text(r.osUser));
    v.insert(QStringLiteral("program"), text(r.program));
    v.insert(QStringLiteral("program_version"), text(r.programVersion));
    v.insert(QStringLiteral("origin"), text(JobRecord::word(r.origin)));
    v.insert(QStringLiteral("operation"), text(JobRecord::word(r.operation)));
    v.insert(QStringLiteral("port"), text(r.port));
    v.insert(QStringLiteral("device"), text(r.device));
    v.insert(QStringLiteral("connected"), r.connected);
    v.insert(QStringLiteral("port_error"), text(r.portError));
    v.insert(QStringLiteral("model_code"),
             r.modelCode ? QVariant(*r.modelCode) : QVariant(QMetaType(QMetaType::Int)));
    v.insert(QStringLiteral("station"), r.station ? QVariant(QString(*r.station)) : nullText());
    v.insert(QStringLiteral("tag"), text(r.tag));
    v.insert(QStringLiteral("note"), text(r.note));
    v.insert(QStringLiteral("outcome"), text(JobRecord::word(r.outcome)));
    v.insert(QStringLiteral("verified"), r.verified);
    v.insert(QStringLiteral("duration_ms"), r.durationMs);
    v.insert(QStringLiteral("file_name"), text(r.fileName));
    v.insert(QStringLiteral("file_sha256"), hashValue(r.fileSha256, dialect));
    v.insert(QStringLiteral("fit_worst_deviation"), r.fitWorstDeviation
                                                        ? QVariant(*r.fitWorstDeviation)
                                                        : QVariant(QMetaType(QMetaType::Double)));
    v.insert(QStringLiteral("corrects"), text(r.corrects));
    v.insert(QStringLiteral("content_sha256"), hashValue(r.contentSha256, dialect));
    v.insert(QStringLiteral("prev_sha256"), hashValue(r.prevSha256, dialect));
    v.insert(QStringLiteral("sha256"), hashValue(r.sha256, dialect));
    return v;
}

std::optional<bool> RecordRowMapping::hasItemRows(const JobRecord &r)
{
    const bool write = r.operation == JobRecord::Operation::Write;
    // Returns nullopt when a job that is not a write carries a read-back code. It returns false
    // when there are no as-found values and every item is empty in all its fields, meaning no item
    // rows are written. Otherwise it returns true.
    bool empty = !r.asFound;
    for (const JobRecord::Item &item : r.items) {
        // A job that wrote nothing has no read-back, so no read-back code.
        if (!write && !item.readBackCode.isNull())
            return std::nullopt;
        empty = empty && !item.expected && !item.read &&
                item.write == JobRecord::Verdict::NotAttempted &&
                item.readVerdict == JobRecord::Verdict::NotAttempted && item.code.isNull();
    }
    return !empty;
}

RecordRowMapping::ItemRow RecordRowMapping::itemRow(const JobRecord &r, int k)
{
    const bool write = r.operation == JobRecord::Operation::Write;
    // k counts from 1, and items and asFound are indexed at k - 1. A write job stores code as
    // write_code and readBackCode as read_code; any other job has write_code NULL and its code in
    // read_code. readItem reverses this mapping.
    const JobRecord::Item &item = r.items.at(std::size_t(k - 1));
    // In the order of RecordColumns::items, after record_id. A write's code is its write's, and
    // its read-back's apart; other jobs only read.
    return {
        k,
        number(item.expected),
        number(r.asFound ? std::optional<qint16>(r.asFound->at(std::size_t(k - 1))) : std::nullopt),
        number(item.read),
        QString(JobRecord::letter(item.write)),
        write ? code(item.code) : nullText(),
        QString(JobRecord::letter(item.readVerdict)),
        code(write ? item.readBackCode : item.code)};
}

std::optional<QList<QVariantHash>> RecordRowMapping::itemValues(const JobRecord &r)
{
    const std::optional<bool> has = hasItemRows(r);
    if (!has)
        return std::nullopt;
    QList<QVariantHash> rows;
    // An empty list means the record is stored without item rows; nullopt means it cannot be
    // stored as it is.
    if (!*has)
        return rows;
    // The names are built once: the SQLite item columns without record_id, in ItemRow order, so
    // row element c goes under names[c].
    static const QStringList names = [] {
        QStringList list = RecordColumns::names(RecordColumns::items(), SqlDialect::SQLite);
        list.removeFirst();  // record_id
        return list;
    }();
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        const ItemRow row = itemRow(r, k);
        QVariantHash v;
        for (std::size_t c = 0; c < row.size(); ++c)
            v.insert(names.at(qsizetype(c)), row.at(c));
        rows << v;
    }
    return rows;
}

// With carried set, the row keeps its own id and the database's columns are written as NULL;
// OVERRIDING SYSTEM VALUE lets PostgreSQL take an explicit id. Without it, a duplicate uuid
// inserts nothing, and on PostgreSQL the new row's id, prev_sha256 and sha256 come back.
QString RecordRowMapping::insertRecord(SqlDialect dialect, bool carried)
{
    QStringList columns = RecordColumns::written(RecordColumns::records(), dialect);
    if (carried)
        columns.prepend(QStringLiteral("id"));
    QStringList marks;
    for (const QString &name : std::as_const(columns))
        marks << QLatin1Char(':') + name;
    const bool pg = dialect == SqlDialect::PostgreSQL;
    QString sql =
        QStringLiteral("INSERT INTO records (%1)").arg(columns.join(QStringLiteral(", ")));
    if (carried) {
        // Its own number; the database's clock and user were not kept then.
        if (pg)
            sql += QStringLiteral(" OVERRIDING SYSTEM VALUE");
        sql += QStringLiteral(" VALUES (%1)").arg(marks.join(QStringLiteral(", ")));
        // Both replacements add columns at the front. For example, in SQLite, INSERT INTO records
        // (id, uuid, …) VALUES (:id, :uuid, …) becomes INSERT INTO records (inserted_at, id, uuid,
        // …) VALUES (NULL, :id, :uuid, …).
        sql.replace(
            QStringLiteral("INSERT INTO records ("),
            pg ? QStringLiteral("INSERT INTO records (inserted_at, server_user, client_addr, ")
               : QStringLiteral("INSERT INTO records (inserted_at, "));
        sql.replace(QStringLiteral(" VALUES ("), pg ? QStringLiteral(" VALUES (NULL, NULL, NULL, ")
                                                    : QStringLiteral(" VALUES (NULL, "));
        return sql;
    }
    return sql + QStringLiteral(" VALUES (%1) ON CONFLICT (uuid) DO NOTHING%2")
                     .arg(marks.join(QStringLiteral(", ")),
                          pg ? QStringLiteral(" RETURNING id, prev_sha256, sha256") : QString());
}

// Builds one multi-row INSERT with positional marks: one bracketed group of written-column marks
// per item, so C columns and N items give C×N marks for bindItems to fill in order.
QString RecordRowMapping::insertItems(SqlDialect dialect)
{
    const QStringList columns = RecordColumns::written(RecordColumns::items(), dialect);
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString row = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList rows;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        rows << row;
    return QStringLiteral("INSERT INTO record_items (%1) VALUES %2")
        .arg(columns.join(QStringLiteral(", ")), rows.join(QStringLiteral(", ")));
}

void RecordRowMapping::bindItems(QSqlQuery &query, qint64 recordId, const JobRecord &record)
{
    // at runs across all the groups; for each item it binds record_id first and then ItemRow's
    // values, so the written item columns must follow that same order.
    int at = 0;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        query.bindValue(at++, recordId);
        for (const QVariant &v : itemRow(record, k))
            query.bindValue(at++, v);
    }
}

void RecordRowMapping::bind(QSqlQuery &query, const QVariantHash &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        query.bindValue(QLatin1Char(':') + it.key(), it.value());
}

// Maps each column name to its position; value() then returns an invalid QVariant for a column
// this result lacks, which reads as empty or null below.
RecordRowMapping::RecordRowMapping(const QSqlRecord &columns)
{
    for (int i = 0; i < columns.count(); ++i)
        m_index.insert(columns.fieldName(i), i);
}

QVariant RecordRowMapping::value(const QSqlQuery &query, const QString &name) const
{
    const int at = m_index.value(name, -1);
    return at < 0 ? QVariant() : query.value(at);
}

// Sets ok to false for a bad recorded_at time, an unknown origin, operation or outcome word, or a
// station that is not one character, yet still fills every field with fallbacks. It clears items
// and asFound, ready for readItem.
bool RecordRowMapping::read(const QSqlQuery &q, JobRecord &r) const
{
    const auto column = [this, &q](const char *name) {
        return value(q, QString::fromLatin1(name));
    };
    const auto time = [](const QVariant &v) {
        // SQLite: epoch milliseconds; PostgreSQL (and schema 1): the UTC text.
        if (v.typeId() == QMetaType::QString)
            return QDateTime::fromString(v.toString(), Qt::ISODateWithMs).toUTC();
        const std::optional<qint64> ms = integer(v);
        return ms ? QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC) : QDateTime();
    };
    bool ok = true;
    r.id = column("id").toLongLong();
    r.uuid = column("uuid").toString();
    r.time = time(column("recorded_at"));
    ok = ok && r.time.isValid();
    const QVariant inserted = column("inserted_at");
    // A NULL inserted_at, as in a carried row, leaves the time invalid; the CSV export then writes
    // an empty cell.
    r.insertedAt = inserted.isNull() ? QDateTime() : time(inserted);
    r.serverUser = column("server_user").toString();
    r.clientAddress = column("client_addr").toString();
    r.computer = column("computer").toString();
    r.osUser = column("os_user").toString();
    r.program = column("program").toString();
    r.programVersion = column("program_version").toString();
    const auto origin = JobRecord::originFrom(column("origin").toString());
    const auto operation = JobRecord::operationFrom(column("operation").toString());
    ok = ok && origin && operation;
    r.origin = origin.value_or(JobRecord::Origin::CommandLine);
    r.operation = operation.value_or(JobRecord::Operation::Read);
    r.port = column("port").toString();
    r.device = column("device").toString();
    r.connected = column("connected").toBool();
    r.portError = column("port_error").toString();
    const QVariant model = column("model_code");
    r.modelCode = model.isNull() ? std::nullopt : std::optional<int>(model.toInt());
    r.station = oneChar(column("station"), &ok);
    r.tag = column("tag").toString();
    r.note = column("note").toString();
    const auto outcome = JobRecord::outcomeFrom(column("outcome").toString());
    ok = ok && outcome;
    r.outcome = outcome.value_or(JobRecord::Outcome::Ok);
    r.verified = column("verified").toBool();
    r.durationMs = column("duration_ms").toLongLong();
    r.fileName = column("file_name").toString();
    r.fileSha256 = hashText(column("file_sha256"));
    const QVariant fit = column("fit_worst_deviation");
    r.fitWorstDeviation = fit.isNull() ? std::nullopt : std::optional<double>(fit.toDouble());
    r.corrects = column("corrects").toString();
    r.contentSha256 = hashText(column("content_sha256"));
    r.prevSha256 = hashText(column("prev_sha256"));
    r.sha256 = hashText(column("sha256"));
    r.items = {};
    r.asFound.reset();
    return ok;
}

bool RecordRowMapping::readItem(const QSqlQuery &q, JobRecord &r, int *asFoundCount) const
{
    const auto column = [this, &q](const char *name) {
        return value(q, QString::fromLatin1(name));
    };
    // The item number must be a real integer from 1 to kLastItem; otherwise the whole row is
    // rejected before any field is touched.
    const std::optional<qint64> k = integer(column("item"));
    if (!k || *k < 1 || *k > PointTable::kLastItem)
        return false;
    const auto number = [](const QVariant &v, bool *ok) -> std::optional<qint16> {
        if (v.isNull())
            return std::nullopt;
        const std::optional<qint64> n = integer(v);
        // A value outside the qint16 range, such as 40000, clears ok and reads as no value.
        if (!n || *n < -32768 || *n > 32767) {
            *ok = false;
            return std::nullopt;
        }
        return qint16(*n);
    };
    bool ok = true;
    JobRecord::Item &item = r.items.at(std::size_t(*k - 1));
    item.expected = number(column("expected"), &ok);
    item.read = number(column("read"), &ok);
    const std::optional<qint16> found = number(column("as_found"), &ok);
    // asFound is created at the first row that has a value; the count lets itemsComplete require
    // either all of them or none.
    if (found) {
        if (!r.asFound)
            r.asFound.emplace();
        r.asFound->at(std::size_t(*k - 1)) = *found;
        ++*asFoundCount;
    }
    const QString w = column("write_verdict").toString();
    const QString rv = column("read_verdict").toString();
    const auto write = w.size() == 1 ? JobRecord::verdictFrom(w.at(0)) : std::nullopt;
    const auto read = rv.size() == 1 ? JobRecord::verdictFrom(rv.at(0)) : std::nullopt;
    // Both verdict letters are required; a missing or unknown letter rejects the row at once,
    // before the codes are read.
    if (!write || !read)
        return false;
    item.write = *write;
    item.readVerdict = *read;
    const std::optional<QChar> writeCode = oneChar(column("write_code"), &ok);
    const std::optional<QChar> readCode = oneChar(column("read_code"), &ok);
    // This reverses itemRow: a write job reads both codes, while any other job must have a NULL
    // write_code and takes its code from read_code.
    if (r.operation == JobRecord::Operation::Write) {
        item.code = writeCode.value_or(QChar());
        item.readBackCode = readCode.value_or(QChar());
    } else {
        ok = ok && !writeCode;
        item.code = readCode.value_or(QChar());
        item.readBackCode = QChar();
    }
    return ok;
}

// Accepts either no item rows or all kLastItem of them, and no as-found values or all of them; for
// example, 5 as-found values out of kLastItem fail. asFound is dropped when none arrived.
bool RecordRowMapping::itemsComplete(int items, int asFoundCount, JobRecord &r)
{
    if (asFoundCount == 0)
        r.asFound.reset();
    return (items == 0 || items == PointTable::kLastItem) &&
           (asFoundCount == 0 || asFoundCount == PointTable::kLastItem);
}

JobRecord RecordRowMapping::unreadable(const JobRecord &r)
{
    // Never the defaults a failed column left behind (outcome ok, operation read).
    JobRecord bare;
    // Only the id, uuid and flag survive, so the exports show just these for the record.
    bare.id = r.id;
    bare.uuid = r.uuid;
    bare.unreadable = true;
    return bare;
}
