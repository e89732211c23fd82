/*
 * Measures the records schema three ways and returns each result as a JSON object of named
 * figures. writers() has several PostgreSQL logins append at the same moment from threads of their
 * own. It then checks the chain and that each record names its login, and tries a forged link and
 * an UPDATE as the admin login. upgrade() fills a copy of the schema-1 fixture with chained rows,
 * then times RecordStore opening that file and checking its chain. append() loads the same records
 * into a schema-1 file through handwritten SQL and into a schema-2 file through RecordStore, and
 * times both. sample() builds every record these use.
 */
#include "bench/records/SchemaBench.h"

#include "PgTestServer.h"
#include "records/JobRecord.h"
#include "records/RecordStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <memory>
#include <vector>

namespace {

// Builds a completed, verified download report with every item done and read back, and turns it
// into a record with JobRecord::fromReport. The number varies the fields. For n = 120 it gives
// port COM1 (120 % 8 = 0, plus 1), device /dev/ttyUSB0 and tag LOT-2 (120 / 50). The table values
// are -99 + 23k, since 120 % 7 = 1. So every run of 50 consecutive numbers shares a tag.
JobRecord sample(int n)
{
    JobRecord::Context c;
    c.operation = JobRecord::Operation::Write;
    c.program = QStringLiteral("kurvix-records-trust-bench");
    c.programVersion = QStringLiteral("1");
    c.port = QStringLiteral("COM%1").arg(1 + n % 8);
    c.device = QStringLiteral("/dev/ttyUSB%1").arg(n % 8);
    c.connected = true;
    c.modelCode = 1428;
    c.station = QLatin1Char('1');
    c.tag = QStringLiteral("LOT-%1").arg(n / 50);
    PointTable t;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        t.setValue(k, qint16(-100 + 23 * k + n % 7));
    c.expected = t;
    c.fileName = QStringLiteral("/line/type-A.dat");
    c.fileBytes = QByteArrayLiteral("file bytes");
    JobReport report;
    report.job = JobReport::Job::Download;
    report.end = JobReport::End::Completed;
    report.verified = true;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        report.items.at(std::size_t(k)) = JobReport::Item::Done;
        report.readItems.at(std::size_t(k)) = JobReport::Item::Done;
        report.values.at(std::size_t(k)) = t.value(k);
    }
    return JobRecord::fromReport(report, c);
}

// The insert of a record as the program of schema version 1 wrote it: one row, its items as texts.
QString version1Insert()
{
    return QStringLiteral(
        "INSERT INTO records (uuid, recorded_at, computer, os_user, program, program_version, "
        "origin, operation, port, device, connected, port_error, model_code, station, tag, "
        "note, outcome, verified, duration_ms, file_name, file_sha256, fit_worst_deviation, "
        "corrects, item_expected, item_read, item_write_verdicts, item_read_verdicts, "
        "item_codes, as_found, content_sha256, prev_sha256, sha256) VALUES (?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
}

// Binds the 32 values by position, in the column order of version1Insert(), so the two lists must
// change together. An absent model code or station binds a typed null. fit_worst_deviation is
// always a null Double. Any null QString is bound as an empty string, so text columns get ''
// rather than SQL NULL. The function returns true in every case, so the caller's exec() is what
// reports a failed insert.
bool bindVersion1(QSqlQuery &insert, const JobRecord &r)
{
    const QVariantList values{
        r.uuid,
        JobRecord::timeText(r.time),
        r.computer,
        r.osUser,
        r.program,
        r.programVersion,
        JobRecord::word(r.origin),
        JobRecord::word(r.operation),
        r.port,
        r.device,
        r.connected,
        r.portError,
        r.modelCode ? QVariant(*r.modelCode) : QVariant(QMetaType(QMetaType::Int)),
        r.station ? QVariant(QString(*r.station)) : QVariant(QMetaType(QMetaType::QString)),
        r.tag,
        r.note,
        JobRecord::word(r.outcome),
        r.verified,
        r.durationMs,
        r.fileName,
        r.fileSha256,
        QVariant(QMetaType(QMetaType::Double)),
        r.corrects,
        r.expectedColumn(),
        r.readColumn(),
        r.writeVerdictColumn(),
        r.readVerdictColumn(),
        r.codeColumn(),
        r.asFoundColumn(),
        r.contentSha256,
        r.prevSha256,
        r.sha256};
    int at = 0;
    for (const QVariant &v : values)
        insert.bindValue(at++, v.typeId() == QMetaType::QString && v.toString().isNull()
                                   ? QVariant(QStringLiteral(""))
                                   : v);
    return true;
}

// An empty SQLite file of schema version 1, in WAL with FULL sync as the program kept it.
bool emptyVersion1(const QString &path, QString *error)
{
    // QFile::copy returns false when the target already exists, so any earlier file is removed
    // first. The owner permissions then make the copy writable whatever mode the fixture file has.
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(KURVIX_RECORD_FIXTURES "/schema1.sqlite"), path) ||
        !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner)) {
        *error = QStringLiteral("cannot copy the schema-1 fixture");
        return false;
    }
    return true;
}

}  // namespace

// Returns only a "skipped" reason when no test server is configured, or an "error" when a fresh
// database cannot be made or reopened. Otherwise it returns the timing, the read-back checks and
// the two tamper results.
QJsonObject SchemaBench::writers(int writers)
{
    QJsonObject o;
    if (!PgTestServer::available()) {
        o.insert(QStringLiteral("skipped"), PgTestServer::skipReason());
        return o;
    }
    QString error;
    const auto server = PgTestServer::createDatabase(&error);
    if (!server) {
        o.insert(QStringLiteral("error"), error);
        return o;
    }
    // The admin login from the environment sets up the roles and makes both tamper attempts at the
    // end.
    const QString admin = qEnvironmentVariable("KURVIX_TEST_PG_ADMIN");
    QStringList roles;
    for (int i = 1; i <= writers; ++i) {
        const QString role = QStringLiteral("kurvix_bench_line%1").arg(i);
        roles << role;
        // The DO block creates kurvix_bench_lineN only when it is missing, so a rerun on the same
        // cluster does not fail here. Each role can log in and is a member of kurvix_console.
        PgTestServer::exec(server->database, admin,
                           QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE "
                                          "rolname = '%1') THEN CREATE ROLE %1 LOGIN IN ROLE "
                                          "kurvix_console; END IF; END $$")
                               .arg(role));
    }
    // Every writer connected first, then all append at the same moment.
    QSemaphore ready;
    QSemaphore go;
    QAtomicInt failed;
    std::vector<std::unique_ptr<QThread>> threads;
    QElapsedTimer clock;
    for (const QString &role : std::as_const(roles)) {
        // Each thread copies the server settings with its own role as user, so every writer has
        // its own connection. The lambda takes role by value and everything else by reference,
        // which works because every thread is waited for before this function reads the results.
        threads.push_back(std::unique_ptr<QThread>(QThread::create([&, role] {
            RecordConfig::Server own = *server;
            own.user = role;
            RecordStore store;
            const bool opened = store.openServer(own);
            // Released whether or not the open succeeded, so ready.acquire(writers) cannot hang on
            // a failed login. A failed open is counted only after go, along with a failed append.
            ready.release();
            go.acquire();
            // The role's place in the list picks the sample, so the writers differ in port, device
            // and values. Up to 50 writers all share the tag LOT-0.
            JobRecord r = sample(int(roles.indexOf(role)));
            if (!opened || !store.append(r)) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(role), qPrintable(store.lastError()));
                failed.fetchAndAddRelaxed(1);
            }
        })));
        threads.back()->start();
    }
    // Blocks until every writer has tried its open, so the clock leaves out connection setup. It
    // measures only the appends, from the release of go until the last thread ends.
    ready.acquire(writers);
    clock.start();
    go.release(writers);
    for (auto &t : threads)
        t->wait();
    o.insert(QStringLiteral("writers_ms"), clock.nsecsElapsed() / 1e6);
    o.insert(QStringLiteral("writers"), writers);
    o.insert(QStringLiteral("writer_failures"), failed.loadRelaxed());

    RecordStore store;
    // Reopens as the settings' own user. The records listed with an empty filter give the count,
    // and their serverUser values give the set of logins.
    if (!store.openServer(*server)) {
        o.insert(QStringLiteral("error"), store.lastError());
        return o;
    }
    QSet<QString> users;
    const QList<JobRecord> all = store.list({});
    for (const JobRecord &r : all)
        users.insert(r.serverUser);
    o.insert(QStringLiteral("records"), all.size());
    o.insert(QStringLiteral("chain_ok"), store.check().ok());
    o.insert(QStringLiteral("server_users"), users.size());
    // True only when the distinct server users equal the role names exactly. With 4 writers that
    // is kurvix_bench_line1 to kurvix_bench_line4. A record under another login, or a role with no
    // record, makes it false.
    o.insert(QStringLiteral("each_names_its_login"),
             users == QSet<QString>(roles.cbegin(), roles.cend()));
    // The owner, even: a forged link and a change are refused by the server.
    const bool forged = PgTestServer::exec(
        server->database, admin,
        QStringLiteral("INSERT INTO records (uuid, recorded_at, computer, os_user, program, "
                       "program_version, origin, operation, port, device, connected, port_error, "
                       "tag, note, outcome, verified, duration_ms, file_name, file_sha256, "
                       "corrects, content_sha256, prev_sha256) SELECT gen_random_uuid()::text, "
                       "recorded_at, computer, os_user, program, program_version, origin, "
                       "operation, port, device, connected, port_error, tag, note, outcome, "
                       "verified, duration_ms, file_name, file_sha256, corrects, content_sha256, "
                       "repeat('a', 64) FROM records ORDER BY id LIMIT 1"),
        &error);
    // The inserted copy of the oldest row carries a prev_sha256 of 64 'a' characters. The figure
    // is true when the server rejects that insert, that is, when exec returns false.
    o.insert(QStringLiteral("forged_link_refused"), !forged);
    const bool updated = PgTestServer::exec(
        server->database, admin, QStringLiteral("UPDATE records SET tag = 'forged'"), &error);
    // Likewise true when the admin's UPDATE of every row's tag fails.
    o.insert(QStringLiteral("owner_update_refused"), !updated);
    return o;
}

// Times three steps on one file: building a version-1 file of the given size directly, opening it
// with RecordStore, and walking its chain. The size per record is taken before the open.
QJsonObject SchemaBench::upgrade(const QString &folder, qint64 records)
{
    QJsonObject o;
    const QString path = folder + QStringLiteral("/schema1-big.sqlite");
    QFile::remove(path);
    // The tables of version 1, from the fixture the program of that version made; emptied.
    if (QString error; !emptyVersion1(path, &error)) {
        o.insert(QStringLiteral("error"), error);
        return o;
    }
    QElapsedTimer clock;
    clock.start();
    {
        // The connection and its queries live inside this block, so they are gone before
        // removeDatabase below, as Qt requires for the connection to be removed cleanly.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v1"));
        db.setDatabaseName(path);
        if (!db.open()) {
            o.insert(QStringLiteral("error"), db.lastError().text());
            return o;
        }
        QSqlQuery q(db);
        // Clears the fixture's rows and its AUTOINCREMENT counter, so the ids of this load start
        // again at 1.
        q.exec(QStringLiteral("DELETE FROM records"));
        q.exec(QStringLiteral("DELETE FROM sqlite_sequence"));
        // One explicit transaction around the whole load, so the rows cost a single commit instead
        // of one each.
        q.exec(QStringLiteral("BEGIN"));
        QSqlQuery insert(db);
        insert.prepare(version1Insert());
        QString prev = JobRecord::genesisSha256();
        const JobRecord base = sample(0);
        for (qint64 n = 0; n < records; ++n) {
            // Only every 50th record is built afresh; the rest copy sample(0). Each record still
            // gets its own uuid, tag, time and hashes. For example, n = 120 copies the base with
            // tag LOT-2 and a time 120 s after the first.
            JobRecord r = n % 50 == 0 ? sample(int(n)) : base;
            r.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
            r.tag = QStringLiteral("LOT-%1").arg(n / 50);
            // Times are one second apart from a fixed start, so the order of ids and the order of
            // times agree.
            r.time = QDateTime::fromMSecsSinceEpoch(1796000000000 + n * 1000, Qt::UTC);
            r.contentSha256 = r.computeContentSha256();
            // Each record links to the previous record's sha256, and the first links to the
            // genesis value; check() walks this chain after the upgrade.
            r.prevSha256 = prev;
            r.sha256 = JobRecord::chainSha256(prev, r.contentSha256);
            prev = r.sha256;
            if (!bindVersion1(insert, r) || !insert.exec()) {
                o.insert(QStringLiteral("error"), insert.lastError().text());
                return o;
            }
        }
        q.exec(QStringLiteral("COMMIT"));
        // VACUUM after the commit rewrites the file compactly, so bytes_per_record_v1 measures the
        // rows rather than free pages left from emptying the fixture.
        q.exec(QStringLiteral("VACUUM"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("v1"));
    o.insert(QStringLiteral("records"), records);
    o.insert(QStringLiteral("make_s"), clock.elapsed() / 1000.0);
    o.insert(QStringLiteral("bytes_per_record_v1"),
             double(QFileInfo(path).size()) / double(records));
    RecordStore store;
    clock.restart();
    // The header describes the file as upgraded by opening it, so this open alone is reported as
    // upgrade_s.
    const bool opened = store.openSqlite(path);
    o.insert(QStringLiteral("upgrade_s"), clock.elapsed() / 1000.0);
    if (!opened) {
        o.insert(QStringLiteral("error"), store.lastError());
        return o;
    }
    clock.restart();
    // check_s times the walk of the whole upgraded chain; checked is the count the check reports.
    const ChainCheck check = store.check();
    o.insert(QStringLiteral("check_s"), clock.elapsed() / 1000.0);
    o.insert(QStringLiteral("chain_ok"), check.ok());
    o.insert(QStringLiteral("checked"), check.checked);
    store.close();
    QFile::remove(path);
    return o;
}

// Both versions get identical records from recordAt, so their times and sizes compare directly. A
// failure in the version-1 part is stored as "error" and the run goes on, while a failure in the
// version-2 part returns at once.
QJsonObject SchemaBench::append(const QString &folder, qint64 records, int batch)
{
    // The same records, in the same batches (one transaction each), into a file of each version;
    // then a few one record a transaction, as the program appends a job's record.
    QJsonObject o;
    o.insert(QStringLiteral("records"), records);
    o.insert(QStringLiteral("batch"), batch);
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(1796000000000, Qt::UTC);
    // For n = 75 this gives sample(75) with tag LOT-1 and a time 75 s after first.
    const auto recordAt = [&first](qint64 n) {
        JobRecord r = sample(int(n));
        r.tag = QStringLiteral("LOT-%1").arg(n / 50);
        r.time = first.addSecs(n);
        return r;
    };
    // The single-record transactions are averaged over this count to give each version's cost per
    // append.
    constexpr int kSingles = 200;
    QElapsedTimer clock;
    {
        const QString path = folder + QStringLiteral("/append-v1.sqlite");
        QString error;
        if (!emptyVersion1(path, &error)) {
            o.insert(QStringLiteral("error"), error);
            return o;
        }
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("append-v1"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("DELETE FROM records"));
        q.exec(QStringLiteral("DELETE FROM sqlite_sequence"));
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.finish();
        q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        QSqlQuery head(db);
        // The newest row's sha256, by id, is the link the next record must carry.
        head.prepare(QStringLiteral("SELECT sha256 FROM records ORDER BY id DESC LIMIT 1"));
        QSqlQuery known(db);
        known.prepare(QStringLiteral("SELECT id FROM records WHERE uuid = ?"));
        QSqlQuery insert(db);
        insert.prepare(version1Insert());
        // Version 1's append: the head once a transaction, a look-up of the uuid and one row
        // a record.
        const auto load = [&](qint64 from, qint64 to, int perTransaction) {
            for (qint64 n = from; n < to;) {
                // BEGIN IMMEDIATE takes the write lock at once, so the head read next cannot
                // change before this transaction's rows are in.
                q.exec(QStringLiteral("BEGIN IMMEDIATE"));
                head.exec();
                // An empty table yields no row, so the first record chains from the genesis value.
                // Within a transaction prev is carried in memory, so the head is read once per
                // transaction: 1000 records at batch 100 read it 10 times.
                QString prev = head.next() ? head.value(0).toString() : JobRecord::genesisSha256();
                head.finish();
                for (int i = 0; i < perTransaction && n < to; ++i, ++n) {
                    JobRecord r = recordAt(n);
                    r.contentSha256 = r.computeContentSha256();
                    // The uuid look-up runs for every record, as version 1's append did, so its
                    // cost is part of v1_s.
                    known.addBindValue(r.uuid);
                    known.exec();
                    known.next();
                    known.finish();
                    r.prevSha256 = prev;
                    r.sha256 = JobRecord::chainSha256(prev, r.contentSha256);
                    prev = r.sha256;
                    bindVersion1(insert, r);
                    // A failed insert stops the load at once; the caller then records the insert's
                    // last error.
                    if (!insert.exec())
                        return false;
                }
                q.exec(QStringLiteral("COMMIT"));
            }
            return true;
        };
        clock.start();
        const bool ok = load(0, records, batch);
        o.insert(QStringLiteral("v1_s"), clock.elapsed() / 1000.0);
        clock.restart();
        const bool singles = load(records, records + kSingles, 1);
        // The average per single append in ms: 200 transactions taking 400 ms in total give 2.0.
        o.insert(QStringLiteral("v1_single_ms"), double(clock.nsecsElapsed()) / 1e6 / kSingles);
        if (!ok || !singles)
            o.insert(QStringLiteral("error"), insert.lastError().text());
        q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        q.finish();
        db.close();
        // Divided by the records plus the singles, since all of them are in the file.
        o.insert(QStringLiteral("v1_bytes_per_record"),
                 double(QFileInfo(path).size()) / double(records + kSingles));
        QFile::remove(path);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("append-v1"));
    {
        const QString path = folder + QStringLiteral("/append-v2.sqlite");
        // Removed first, so the store makes a fresh file rather than opening one left from an
        // earlier run.
        QFile::remove(path);
        RecordStore store;
        if (!store.openSqlite(path)) {
            o.insert(QStringLiteral("error"), store.lastError());
            return o;
        }
        clock.start();
        for (qint64 n = 0; n < records;) {
            QList<JobRecord> list;
            for (int i = 0; i < batch && n < records; ++i, ++n)
                list << recordAt(n);
            // One appendAll call per batch, matching the version-1 transactions of batch records
            // each.
            if (!store.appendAll(list)) {
                o.insert(QStringLiteral("error"), store.lastError());
                return o;
            }
        }
        o.insert(QStringLiteral("v2_s"), clock.elapsed() / 1000.0);
        clock.restart();
        for (qint64 n = records; n < records + kSingles; ++n) {
            JobRecord r = recordAt(n);
            // One append call per record, so v2_single_ms compares with version 1's one-record
            // transactions.
            if (!store.append(r)) {
                o.insert(QStringLiteral("error"), store.lastError());
                return o;
            }
        }
        o.insert(QStringLiteral("v2_single_ms"), double(clock.nsecsElapsed()) / 1e6 / kSingles);
        QSqlQuery q(store.database());
        // The checkpoint runs on the store's own connection before close, so the measured size
        // includes what was still in the WAL.
        q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        q.finish();
        store.close();
        o.insert(QStringLiteral("v2_bytes_per_record"),
                 double(QFileInfo(path).size()) / double(records + kSingles));
        QFile::remove(path);
    }
    // The ratio of the batch-load times: v2_s 3.0 over v1_s 2.0 gives 1.5, so a value above 1
    // means the current schema loaded more slowly.
    o.insert(QStringLiteral("v2_over_v1"), o.value(QStringLiteral("v2_s")).toDouble() /
                                               o.value(QStringLiteral("v1_s")).toDouble());
    return o;
}
