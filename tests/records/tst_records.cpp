// The job records against SQLite and PostgreSQL: the same cases on both, from the record's hash
// to the chain check, the spool, the server's rights and a full disk.
#include "PgHandshakeProbe.h"
#include "PgTestServer.h"
#include "records/JobRecord.h"
#include "records/RecordColumns.h"
#include "records/RecordKeeper.h"
#include "records/RecordRowMapping.h"
#include "records/RecordSchema.h"
#include "records/RecordStore.h"
#include "records/RecordWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <memory>

// A PostgreSQL row skips, saying why, when no test cluster runs.
#define SKIP_WITHOUT(backend)                                                       \
    do {                                                                            \
        if ((backend) == QLatin1String("postgresql") && !PgTestServer::available()) \
            QSKIP(qPrintable(PgTestServer::skipReason()));                          \
    } while (false)

// Most cases take a backend column and run once on SQLite and once on PostgreSQL; the PostgreSQL
// rows skip through SKIP_WITHOUT when no test cluster is configured. m_dir holds every SQLite
// file, spool and dump the cases make, and m_files numbers them so no two cases share a file.
class tst_records : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void parseServer_data();
    void parseServer();
    void hostList_data();
    void hostList();
    void backupRestore();
    // Only the backend column, as in the other cases that use addBackends.
    void countLineRuns_data() { addBackends(); }
    void countLineRuns();
    void tlsSettings_data();
    void tlsSettings();
    void tlsModeReachesTheServer_data();
    void tlsModeReachesTheServer();
    void contentHashCoversEachField_data();
    void contentHashCoversEachField();
    void outcomeOfReport_data();
    void outcomeOfReport();
    void writeWithoutReply_data();
    void writeWithoutReply();
    void writeWithoutReadBackDiffersNowhere();
    void shippedSchemaIsTheColumnList();
    void mappingCoversEveryColumn();
    void schemaOneFixture_data();
    void schemaOneFixture();
    void roundTrip_data();
    void roundTrip();
    void filters_data();
    void filters();
    void listEachReadsInPages_data();
    void listEachReadsInPages();
    void tamperIsNamed_data();
    void tamperIsNamed();
    void databaseRefusesWhatNoProgramWrites_data();
    void databaseRefusesWhatNoProgramWrites();
    void serverKeepsTheChain_data();
    void serverKeepsTheChain();
    void consoleRoleCannotChange_data();
    void consoleRoleCannotChange();
    void schemaVersion_data();
    void schemaVersion();
    void spoolThenPushOnce_data();
    void spoolThenPushOnce();
    void fullDisk();
    void writerOffTheCallersThread_data();
    void writerOffTheCallersThread();
    void manyConnectionsOnAFreshFile();

private:
    static void addBackends();
    // On PostgreSQL even the owner changes a record only after switching off the triggers that
    // refuse it: what a forger must do first, to show the chain check still names the record.
    static bool ownerUnlocks(const QString &backend, const RecordConfig &config);
    // A fresh, empty database of the backend; nothing (with error) when it cannot be made.
    std::optional<RecordConfig> freshConfig(const QString &backend, QString *error);
    // Opens the server when the configuration names one, and the SQLite file otherwise.
    static bool open(RecordStore &store, const RecordConfig &config);
    // Tampering as the database's owner would, behind the program's back.
    static bool ownerExec(const QString &backend, const RecordConfig &config, const QString &sql,
                          QString *error);

    static JobReport report(JobReport::Job job, JobReport::End end = JobReport::End::Completed);
    static JobRecord::Context context(JobRecord::Operation operation, const QString &tag = {});
    static PointTable sample(int offset = 0);
    static JobRecord sampleRecord(const QString &kind);

    QTemporaryDir m_dir;
    int m_files = 0;
};

// A missing SQLite driver fails the whole run, while a missing PostgreSQL cluster only warns, so
// the SQLite rows still run.
void tst_records::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")),
             "the Qt SQLite driver is missing (libqt6sql6-sqlite)");
    if (!PgTestServer::available())
        qWarning("PostgreSQL cases skip: %s", qPrintable(PgTestServer::skipReason()));
}

// ALTER TABLE ... DISABLE TRIGGER USER switches off the tables' own triggers but keeps constraint
// triggers, so checks and keys still hold afterwards. SQLite needs nothing switched off and
// returns true at once; a failure on either table is logged and returns false.
bool tst_records::ownerUnlocks(const QString &backend, const RecordConfig &config)
{
    if (backend != QLatin1String("postgresql"))
        return true;
    for (const char *table : {"records", "record_items"}) {
        QString error;
        if (!ownerExec(
                backend, config,
                QStringLiteral("ALTER TABLE %1 DISABLE TRIGGER USER").arg(QLatin1String(table)),
                &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
    }
    return true;
}

// Row names equal the backend values, which SKIP_WITHOUT, freshConfig and ownerExec compare
// against.
void tst_records::addBackends()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// Both SQLite paths are set even for PostgreSQL, since the spool is a SQLite file either way; the
// fourth call uses records-4.sqlite and spool-4.sqlite. For PostgreSQL a new database is made as
// well, and a failure there returns nothing with error set.
std::optional<RecordConfig> tst_records::freshConfig(const QString &backend, QString *error)
{
    RecordConfig c;
    const int n = ++m_files;
    c.sqlitePath = m_dir.filePath(QStringLiteral("records-%1.sqlite").arg(n));
    c.spoolPath = m_dir.filePath(QStringLiteral("spool-%1.sqlite").arg(n));
    if (backend == QLatin1String("postgresql")) {
        c.server = PgTestServer::createDatabase(error);
        if (!c.server)
            return std::nullopt;
    }
    return c;
}

bool tst_records::open(RecordStore &store, const RecordConfig &config)
{
    return config.server ? store.openServer(*config.server) : store.openSqlite(config.sqlitePath);
}

// PostgreSQL runs as the superuser through PgTestServer. SQLite opens the file directly under the
// fixed connection name "owner", so two calls must not overlap; when the file will not open, error
// is left untouched and the result is false.
bool tst_records::ownerExec(const QString &backend, const RecordConfig &config, const QString &sql,
                            QString *error)
{
    if (backend == QLatin1String("postgresql"))
        return PgTestServer::exec(config.server->database,
                                  qEnvironmentVariable("KURVIX_TEST_PG_ADMIN"), sql, error);
    bool ok = false;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("owner"));
        db.setDatabaseName(config.sqlitePath);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok && error)
                *error = q.lastError().text();
        }
        // The scope ends the handle before removeDatabase, as Qt requires.
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("owner"));
    return ok;
}

// Item k holds -100 + 23k + offset: item 1 is -77 and item 50 is 1050 with offset 0; offset 7
// shifts every value by 7, which gives the as-found table its own values.
PointTable tst_records::sample(int offset)
{
    PointTable t;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        t.setValue(k, qint16(-100 + 23 * k + offset));
    return t;
}

// Every item Done with the sample's values and a fixed 1234 ms; a download is also marked verified
// with every read-back item Done, so by default a written record reads back exactly as written.
JobReport tst_records::report(JobReport::Job job, JobReport::End end)
{
    JobReport r;
    r.job = job;
    r.end = end;
    r.duration = std::chrono::milliseconds(1234);
    const PointTable t = sample();
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        r.items.at(std::size_t(k)) = JobReport::Item::Done;
        r.values.at(std::size_t(k)) = t.value(k);
    }
    if (job == JobReport::Job::Download) {
        r.verified = true;
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
            r.readItems.at(std::size_t(k)) = JobReport::Item::Done;
    }
    return r;
}

// Only writes and verifies carry the expected table, file name and file bytes; a read has none of
// them.
JobRecord::Context tst_records::context(JobRecord::Operation operation, const QString &tag)
{
    JobRecord::Context c;
    c.operation = operation;
    c.program = QStringLiteral("kurvix7-cli");
    c.programVersion = QStringLiteral("1.0.4");
    c.port = QStringLiteral("COM3");
    c.device = QStringLiteral("/dev/ttyUSB2");
    c.connected = true;
    c.modelCode = 1428;
    c.station = QLatin1Char('1');
    c.tag = tag;
    if (operation != JobRecord::Operation::Read) {
        c.expected = sample();
        c.fileName = QStringLiteral("/line/table.dat");
        c.fileBytes = QByteArrayLiteral("file bytes");
    }
    return c;
}

// Any kind not named below yields the "everything" record.
JobRecord tst_records::sampleRecord(const QString &kind)
{
    if (kind == QLatin1String("write, verified")) {
        return JobRecord::fromReport(report(JobReport::Job::Download),
                                     context(JobRecord::Operation::Write, QStringLiteral("SN-1")));
    }
    if (kind == QLatin1String("read, refused and lost")) {
        // Item 7 is refused with code '5' and holds no value; items 40 to 50, eleven in all, lost
        // the port and hold none either.
        JobReport r = report(JobReport::Job::Upload);
        r.items.at(7) = JobReport::Item::Refused;
        r.codes.at(7) = QLatin1Char('5');
        r.values.at(7).reset();
        for (int k = 40; k <= 50; ++k) {
            r.items.at(std::size_t(k)) = JobReport::Item::PortLost;
            r.values.at(std::size_t(k)).reset();
        }
        return JobRecord::fromReport(r,
                                     context(JobRecord::Operation::Read, QStringLiteral("SN-2")));
    }
    // No report at all: the port failed to open, so there is no model, no station and only the
    // port's error.
    if (kind == QLatin1String("no connection")) {
        JobRecord::Context c = context(JobRecord::Operation::Verify);
        c.connected = false;
        c.modelCode = 0;
        c.station.reset();
        c.portError = QStringLiteral("No such file or directory");
        return JobRecord::withoutReport(JobRecord::Outcome::NoConnection, c);
    }
    // Everything optional set, texts that need care in SQL and JSON.
    JobRecord::Context c =
        context(JobRecord::Operation::Write, QStringLiteral("Ö'; DROP TABLE records; --"));
    c.note = QStringLiteral("line \"3\"\nsecond line, 日本語");
    c.fitWorstDeviation = 0.123456789012345;
    c.asFound = sample(7);
    c.corrects = QStringLiteral("4f1c7a2e-0000-4000-8000-000000000001");
    JobReport r = report(JobReport::Job::Download);
    // -32768, the lowest qint16, checks that the extreme value survives storage and the canonical
    // form.
    r.values.at(30) = qint16(-32768);
    // The read-back of item 12 got no reply: no value, and ',' as its read code.
    r.readItems.at(12) = JobReport::Item::NoReply;
    r.values.at(12).reset();
    r.readCodes.at(12) = QLatin1Char(',');
    // Writes without a valid reply: one read back as written, one not.
    r.written = sample();
    r.items.at(5) = JobReport::Item::Unconfirmed;
    r.items.at(6) = JobReport::Item::Unconfirmed;
    // Item 6's read value is one above what was written, while item 5's equals it.
    r.values.at(6) = qint16(*r.values.at(6) + 1);
    return JobRecord::fromReport(r, c);
}

// errorHas must appear in the refusal message; an empty errorHas, as for the unclosed quote, only
// checks that the text is refused.
void tst_records::parseServer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("errorHas");
    QTest::newRow("all keys") << "host=db1 port=5433 dbname=kurvix user=line" << true << "db1"
                              << 5433 << "kurvix"
                              << "";
    // Without a port key the default 5432 is used; quoted values keep their spaces.
    QTest::newRow("default port, quoted")
        << "host='/run/my sockets' dbname='a b'" << true << "/run/my sockets" << 5432 << "a b"
        << "";
    // Password keys are refused with a message that points to a pgpass file, and the test also
    // checks the message never repeats the secret.
    QTest::newRow("password refused")
        << "host=db1 dbname=k password=secret" << false << "" << 0 << ""
        << "pgpass";
    QTest::newRow("unknown key") << "host=db1 dbname=k options='-c search_path=x'" << false << ""
                                 << 0 << ""
                                 << "unknown key options";
    QTest::newRow("ssl password refused")
        << "host=db1 dbname=k sslpassword=secret" << false << "" << 0 << ""
        << "pgpass";
    QTest::newRow("no dbname") << "host=db1 user=u" << false << "" << 0 << ""
                               << "dbname";
    QTest::newRow("bad port") << "host=db1 port=99999 dbname=k" << false << "" << 0 << ""
                              << "port";
    QTest::newRow("unclosed quote") << "host='db1 dbname=k" << false << "" << 0 << ""
                                    << "";
}

// For accepted text the server's own text() must parse again to the same host and database.
void tst_records::parseServer()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, database);
    QFETCH(QString, errorHas);
    QString error;
    const auto server = RecordConfig::parseServer(text, &error);
    QCOMPARE(server.has_value(), ok);
    if (!ok) {
        QVERIFY2(error.contains(errorHas), qPrintable(error));
        // A refused password must not leak into the error shown to the user.
        QVERIFY(!error.contains(QLatin1String("secret")));
        return;
    }
    QCOMPARE(server->host, host);
    QCOMPARE(server->port, port);
    QCOMPARE(server->database, database);
    // What the program would hand back out parses to the same.
    const auto again = RecordConfig::parseServer(server->text());
    QVERIFY(again);
    QCOMPARE(again->host, host);
    QCOMPARE(again->database, database);
}

// options is connectOptions(5), ending in the tail; an empty options marks a refused text.
void tst_records::hostList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("options");  // the connect options, or empty when refused
    QTest::addColumn<QString>("errorHas");
    const QString tail = QStringLiteral(";connect_timeout=5;application_name=kurvix7");
    // One port for all hosts is not written into the options, while a port per host appears below
    // as one quoted list.
    QTest::newRow("a primary and a standby, one port")
        << "host=db1,db2 port=5432 dbname=k target_session_attrs=read-write"
        << "sslmode=prefer;target_session_attrs=read-write" + tail << "";
    QTest::newRow("a port each")
        << "host=db1,db2 port=5432,5433 dbname=k target_session_attrs=read-write"
        << "sslmode=prefer;port='5432,5433';target_session_attrs=read-write" + tail << "";
    QTest::newRow("addresses and sockets") << "host=10.0.0.1,/run/postgresql dbname=k"
                                           << "sslmode=prefer" + tail << "";
    QTest::newRow("ports not one each") << "host=db1,db2,db3 port=5432,5433 dbname=k"
                                        << ""
                                        << "2 ports for 3 hosts";
    QTest::newRow("empty host in the list") << "host=db1,,db2 dbname=k"
                                            << ""
                                            << "empty";
    QTest::newRow("a port that is not a number") << "host=db1,db2 port=5432,x dbname=k"
                                                 << ""
                                                 << "port";
    QTest::newRow("a port with a sign") << "host=db1 port=+5432 dbname=k"
                                        << ""
                                        << "port";
    QTest::newRow("unknown session kind") << "host=db1,db2 dbname=k target_session_attrs=write"
                                          << ""
                                          << "target_session_attrs write is not one of";
    // Quoting lets a host hold a space, but a value that would add another key to the connect
    // options is refused, as is a semicolon.
    QTest::newRow("a key smuggled in a host") << "host='db1 sslmode=disable' dbname=k"
                                              << ""
                                              << "must not hold";
    QTest::newRow("a key smuggled in a port") << "host=db1 port='5432 options=x' dbname=k"
                                              << ""
                                              << "port";
    QTest::newRow("a semicolon in a host") << "host='db1;x' dbname=k"
                                           << ""
                                           << "must not hold";
}

// Accepted text must give the expected options, and its written-back form must give the same
// hosts, ports and options again.
void tst_records::hostList()
{
    QFETCH(QString, text);
    QFETCH(QString, options);
    QFETCH(QString, errorHas);
    QString error;
    const auto server = RecordConfig::parseServer(text, &error);
    QCOMPARE(server.has_value(), !options.isEmpty());
    if (!server) {
        QVERIFY2(error.contains(errorHas), qPrintable(error));
        return;
    }
    QCOMPARE(server->connectOptions(5), options);
    // Written back, it parses to the same hosts, ports and session kind.
    const auto again = RecordConfig::parseServer(server->text(), &error);
    QVERIFY2(again, qPrintable(error));
    QCOMPARE(again->host, server->host);
    QCOMPARE(again->ports, server->ports);
    QCOMPARE(again->port, server->port);
    QCOMPARE(again->connectOptions(5), options);
}

void tst_records::backupRestore()
{
    // pg_dump of the records, restored into another database: the same chain, the same
    // verdict, and the next record follows the last one restored.
    SKIP_WITHOUT(QStringLiteral("postgresql"));
    // The loop keeps the last version folder in the listing that holds pg_restore, and pg_dump is
    // taken from the same folder.
    const QStringList bins =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QString bin;
    for (const QString &version : bins) {
        if (QFileInfo::exists(QStringLiteral("/usr/lib/postgresql/%1/bin/pg_restore").arg(version)))
            bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(version);
    }
    if (bin.isEmpty())
        QSKIP("pg_dump and pg_restore are not installed");
    QString error;
    const auto config = freshConfig(QStringLiteral("postgresql"), &error);
    QVERIFY2(config, qPrintable(error));
    QStringList hashes;
    {
        RecordStore store;
        QVERIFY2(open(store, *config), qPrintable(store.lastError()));
        for (const char *kind : {"write, verified", "read, refused and lost", "everything"}) {
            JobRecord r = sampleRecord(QLatin1String(kind));
            QVERIFY2(store.append(r), qPrintable(store.lastError()));
            hashes << r.sha256;
        }
    }
    const QString admin = qEnvironmentVariable("KURVIX_TEST_PG_ADMIN");
    const QStringList where{QStringLiteral("-h"), config->server->host,
                            QStringLiteral("-p"), QString::number(config->server->port),
                            QStringLiteral("-U"), admin};
    const QString dump = m_dir.filePath(QStringLiteral("records-%1.dump").arg(++m_files));
    QProcess p;
    p.start(bin + QStringLiteral("pg_dump"),
            where + QStringList{QStringLiteral("-Fc"), QStringLiteral("-f"), dump,
                                config->server->database});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    const QString copy = config->server->database + QStringLiteral("_restored");
    QVERIFY2(PgTestServer::exec(QStringLiteral("postgres"), admin,
                                QStringLiteral("CREATE DATABASE %1").arg(copy), &error),
             qPrintable(error));
    // --disable-triggers turns the tables' triggers off while the data loads, so the rows go in as
    // dumped.
    p.start(bin + QStringLiteral("pg_restore"),
            where + QStringList{QStringLiteral("--disable-triggers"), QStringLiteral("-d"), copy,
                                dump});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    RecordConfig::Server restored = *config->server;
    restored.database = copy;
    RecordStore store;
    QVERIFY2(store.openServer(restored), qPrintable(store.lastError()));
    const ChainCheck check = store.check();
    QVERIFY(check.ok());
    QCOMPARE(check.checked, qint64(3));
    QStringList back;
    // Ids 1 to 3 hold because the source database was fresh and the restore keeps the ids.
    for (qint64 id = 1; id <= 3; ++id)
        back << store.find(id)->sha256;
    QCOMPARE(back, hashes);
    // The server still keeps the chain on the copy: the next record links to the last.
    JobRecord next = sampleRecord(QStringLiteral("write, verified"));
    QVERIFY2(store.append(next), qPrintable(store.lastError()));
    QCOMPARE(next.prevSha256, hashes.constLast());
    // After the restore the copy's triggers are active again: even the superuser's UPDATE is
    // refused.
    QVERIFY(!PgTestServer::exec(copy, admin, QStringLiteral("UPDATE records SET tag = 'x'")));
    QCOMPARE(store.check().checked, qint64(4));
}

void tst_records::countLineRuns()
{
    // The station's count of a job's runs, in the database: only the line station's writes of
    // the job's file with the job's fifty values, and only those after the last count.
    QFETCH(QString, backend);
    SKIP_WITHOUT(backend);
    QString error;
    const auto config = freshConfig(backend, &error);
    QVERIFY2(config, qPrintable(error));
    RecordStore store;
    QVERIFY2(open(store, *config), qPrintable(store.lastError()));
    // The base record is a verified write from the line station, the only kind the count includes.
    const JobRecord job = [] {
        JobRecord r = sampleRecord(QStringLiteral("write, verified"));
        r.origin = JobRecord::Origin::LineStation;
        return r;
    }();
    PointTable table;
    // Record items are zero-based, so item k's expected value sits at k - 1.
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        table.setValue(k, *job.items.at(std::size_t(k - 1)).expected);
    // Each copy gets a new uuid, since appending a record whose uuid is stored already adds
    // nothing.
    const auto add = [&store](JobRecord r) {
        r.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        return store.append(r);
    };
    QVERIFY(add(job));
    JobRecord failed = job;
    failed.outcome = JobRecord::Outcome::ItemsFailed;
    QVERIFY(add(failed));
    JobRecord window = job;
    window.origin = JobRecord::Origin::Window;
    QVERIFY(add(window));
    JobRecord otherFile = job;
    // 64 'c's: a well-formed hash of some other file.
    otherFile.fileSha256 = QString(64, QLatin1Char('c'));
    QVERIFY(add(otherFile));
    JobRecord otherValue = job;
    // Index 6 is item 7: one expected value off, so the run no longer matches the table.
    otherValue.items.at(6).expected = qint16(*otherValue.items.at(6).expected + 1);
    QVERIFY(add(otherValue));
    const std::optional<RecordStore::LineRuns> first =
        store.countLineRuns(job.fileSha256.toUpper(), table, 0);
    QVERIFY2(first, qPrintable(store.lastError()));
    QCOMPARE(first->passed, qint64(1));
    QCOMPARE(first->failed, qint64(1));
    // Of the five records only the job (passed) and the failed copy count, yet topId is 5, the
    // highest record seen, so the next count starts after all of them.
    QCOMPARE(first->topId, qint64(5));
    // Only what came after.
    QVERIFY(add(job));
    const std::optional<RecordStore::LineRuns> next =
        store.countLineRuns(job.fileSha256, table, first->topId);
    QVERIFY2(next, qPrintable(store.lastError()));
    QCOMPARE(next->passed, qint64(1));
    QCOMPARE(next->failed, qint64(0));
    QCOMPARE(next->topId, qint64(6));
    const std::optional<RecordStore::LineRuns> none =
        store.countLineRuns(job.fileSha256, table, next->topId);
    QVERIFY(none);
    QCOMPARE(none->passed + none->failed, qint64(0));
}

void tst_records::tlsSettings_data()
{
    // Appended after the fixed "host=db1 dbname=k" before parsing.
    QTest::addColumn<QString>("keys");     // after "host=db1 dbname=k"
    QTest::addColumn<QString>("options");  // the connect options, or empty when refused
    QTest::addColumn<QString>("errorHas");
    const QString tail = QStringLiteral(";connect_timeout=5;application_name=kurvix7");
    QTest::newRow("default prefer") << ""
                                    << "sslmode=prefer" + tail << "";
    // Every mode listed passes to the options unchanged; without an sslmode key the options carry
    // prefer.
    for (const char *mode : {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"})
        QTest::addRow("sslmode=%s", mode)
            << QStringLiteral("sslmode=%1").arg(QLatin1String(mode))
            << QStringLiteral("sslmode=%1").arg(QLatin1String(mode)) + tail << "";
    // File paths reach the options in single quotes.
    QTest::newRow("files")
        << "sslmode=verify-full sslrootcert=/etc/ssl/plant-ca.pem "
           "sslcert=/home/op/.postgresql/op.crt sslkey=/home/op/.postgresql/op.key"
        << "sslmode=verify-full;sslrootcert='/etc/ssl/plant-ca.pem';"
           "sslcert='/home/op/.postgresql/op.crt';"
           "sslkey='/home/op/.postgresql/op.key'" +
               tail
        << "";
    QTest::newRow("a space in a quoted path")
        << "sslrootcert='/etc/ssl/plant certs/ca.pem'"
        << "sslmode=prefer;sslrootcert='/etc/ssl/plant certs/ca.pem'" + tail << "";
    QTest::newRow("unknown mode") << "sslmode=always"
                                  << ""
                                  << "sslmode always is not one of";
    QTest::newRow("mode in capitals") << "sslmode=REQUIRE"
                                      << ""
                                      << "sslmode REQUIRE";
    QTest::newRow("relative file") << "sslrootcert=ca.pem"
                                   << ""
                                   << "absolute path";
    QTest::newRow("empty file") << "sslkey=''"
                                << ""
                                << "sslkey is empty";
    QTest::newRow("semicolon") << "sslcert='/tmp/a;sslmode=disable'"
                               << ""
                               << "sslcert must not hold";
    // The C++ text is '/tmp/a\'b': an escaped quote inside the value, refused like a semicolon,
    // backslash or control character.
    QTest::newRow("quote") << "sslkey='/tmp/a\\'b'"
                           << ""
                           << "sslkey must not hold";
    QTest::newRow("backslash") << "sslrootcert='/tmp/a\\\\b'"
                               << ""
                               << "sslrootcert must not hold";
    QTest::newRow("control character") << "sslrootcert='/tmp/a\tb'"
                                       << ""
                                       << "sslrootcert must not hold";
    QTest::newRow("password beside TLS") << "sslmode=verify-full password=secret"
                                         << ""
                                         << "pgpass";
}

void tst_records::tlsSettings()
{
    QFETCH(QString, keys);
    QFETCH(QString, options);
    QFETCH(QString, errorHas);
    QString error;
    const auto server = RecordConfig::parseServer("host=db1 dbname=k " + keys, &error);
    QCOMPARE(server.has_value(), !options.isEmpty());
    if (!server) {
        QVERIFY2(error.contains(errorHas), qPrintable(error));
        QVERIFY(!error.contains(QLatin1String("secret")));
        return;
    }
    QCOMPARE(server->connectOptions(5), options);
    // The settings the program writes back parse to the same connection.
    const auto again = RecordConfig::parseServer(server->text(), &error);
    QVERIFY2(again, qPrintable(error));
    QCOMPARE(again->connectOptions(5), options);
}

void tst_records::tlsModeReachesTheServer_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QChar>("answer");  // the listener's answer to a TLS request
    QTest::addColumn<bool>("tlsRequested");
    QTest::addColumn<bool>("plainStartup");  // went on without TLS
    QTest::addColumn<QString>("errorHas");
    // The probe answers 'N'. With require, the client asks for TLS, refuses to go on without it,
    // and sends no plain start-up.
    QTest::newRow("require, server without TLS: refused")
        << "sslmode=require" << QChar('N') << true << false << "does not support SSL";
    // With prefer and an 'N', the client asks for TLS, then goes on in plain.
    QTest::newRow("prefer, server without TLS: goes on in plain")
        << "" << QChar('N') << true << true << "";
    // The probe answers 'S', so the client must read the CA file; its error quotes the whole path,
    // space included, showing the quoted value reached the client unsplit.
    QTest::newRow("verify-full: the CA file is read, its path whole")
        << "sslmode=verify-full sslrootcert='/nonexistent plant/ca.pem'" << QChar('S') << true
        << false << "\"/nonexistent plant/ca.pem\" does not exist";
    // With disable the client never asks for TLS and starts in plain.
    QTest::newRow("disable: no TLS asked")
        << "sslmode=disable" << QChar('N') << false << true << "";
}

void tst_records::tlsModeReachesTheServer()
{
    QFETCH(QString, keys);
    QFETCH(QChar, answer);
    QFETCH(bool, tlsRequested);
    QFETCH(bool, plainStartup);
    QFETCH(QString, errorHas);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        QSKIP("the Qt PostgreSQL driver is not installed");
    PgHandshakeProbe probe(char(answer.unicode()));
    QVERIFY(probe.listening());
    QString error;
    const auto server = RecordConfig::parseServer(
        QStringLiteral("host=127.0.0.1 port=%1 dbname=k user=u %2").arg(probe.port()).arg(keys),
        &error);
    QVERIFY2(server, qPrintable(error));
    RecordStore store;
    // The listener never finishes the start-up: every mode ends in a failed open.
    QVERIFY(!store.openServer(*server));
    QVERIFY2(store.lastError().contains(errorHas), qPrintable(store.lastError()));
    // Read only after openServer has returned, when the client is done with the probe.
    QCOMPARE(probe.tlsRequested(), tlsRequested);
    QCOMPARE(probe.plainStartup(), plainStartup);
}

void tst_records::contentHashCoversEachField_data()
{
    // Each row's index picks one case of the switch in contentHashCoversEachField, so the names
    // must stay in the same order as those cases.
    QTest::addColumn<int>("field");
    const char *names[] = {"uuid",          "time",         "computer",  "user",     "program",
                           "version",       "origin",       "operation", "port",     "device",
                           "connected",     "port error",   "model",     "station",  "tag",
                           "note",          "outcome",      "verified",  "duration", "file",
                           "file hash",     "fit",          "corrects",  "expected", "read",
                           "write verdict", "read verdict", "code",      "as found"};
    for (int i = 0; i < int(std::size(names)); ++i)
        QTest::newRow(names[i]) << i;
}

void tst_records::contentHashCoversEachField()
{
    QFETCH(int, field);
    // Every case changes exactly one field of the "everything" record, and both its canonical
    // content and its content hash must change.
    const JobRecord original = sampleRecord(QStringLiteral("everything"));
    JobRecord r = original;
    JobRecord::Item &item = r.items.at(20);
    switch (field) {
    case 0:
        // Swapping the first character between 'a' and 'b' changes the uuid whatever it starts
        // with.
        r.uuid[0] = r.uuid.at(0) == QLatin1Char('a') ? QLatin1Char('b') : QLatin1Char('a');
        break;
    case 1:
        r.time = r.time.addMSecs(1);
        break;
    case 2:
        r.computer += QLatin1Char('x');
        break;
    case 3:
        r.osUser += QLatin1Char('x');
        break;
    case 4:
        r.program += QLatin1Char('x');
        break;
    case 5:
        r.programVersion += QLatin1Char('x');
        break;
    case 6:
        r.origin = JobRecord::Origin::Window;
        break;
    case 7:
        r.operation = JobRecord::Operation::Verify;
        break;
    case 8:
        r.port += QLatin1Char('x');
        break;
    case 9:
        r.device += QLatin1Char('x');
        break;
    case 10:
        r.connected = !r.connected;
        break;
    case 11:
        r.portError += QLatin1Char('x');
        break;
    case 12:
        r.modelCode = 1429;
        break;
    case 13:
        r.station = QLatin1Char('2');
        break;
    case 14:
        r.tag += QLatin1Char('x');
        break;
    case 15:
        r.note += QLatin1Char('x');
        break;
    case 16:
        r.outcome = JobRecord::Outcome::Differences;
        break;
    case 17:
        r.verified = !r.verified;
        break;
    case 18:
        r.durationMs += 1;
        break;
    case 19:
        r.fileName += QLatin1Char('x');
        break;
    case 20:
        r.fileSha256[0] = QLatin1Char('z');
        break;
    case 21:
        *r.fitWorstDeviation += 1e-9;
        break;
    case 22:
        r.corrects += QLatin1Char('x');
        break;
    case 23:
        // Index 20 is item 21, which has an expected and a read value in the "everything" record.
        item.expected = qint16(*item.expected + 1);
        break;
    case 24:
        item.read = qint16(*item.read + 1);
        break;
    case 25:
        item.write = JobRecord::Verdict::NoReply;
        break;
    case 26:
        item.readVerdict = JobRecord::Verdict::Unconfirmed;
        break;
    case 27:
        item.code = QLatin1Char('7');
        break;
    case 28:
        // A change of one unit in one as-found value.
        r.asFound->at(3) += 1;
        break;
    }
    QVERIFY(r.canonicalContent() != original.canonicalContent());
    QVERIFY(r.computeContentSha256() != original.computeContentSha256());
}

void tst_records::outcomeOfReport_data()
{
    QTest::addColumn<int>("job");
    QTest::addColumn<int>("end");
    // failItem and wrongItem are item numbers used directly as report indexes, so 9 means item 9.
    QTest::addColumn<int>("failItem");   // 0: none
    QTest::addColumn<int>("wrongItem");  // 0: every value read is the expected one
    QTest::addColumn<bool>("withExpected");
    QTest::addColumn<QString>("outcome");
    const int up = int(JobReport::Job::Upload);
    const int down = int(JobReport::Job::Download);
    const int back = int(JobReport::Job::ReadBack);
    const int done = int(JobReport::End::Completed);
    QTest::newRow("read, all") << up << done << 0 << 0 << false << "ok";
    QTest::newRow("read, one failed") << up << done << 9 << 0 << false << "items-failed";
    // A read-back whose one value differs from the expected table gives differences, not
    // items-failed.
    QTest::newRow("verify, one differs") << back << done << 0 << 9 << true << "differences";
    QTest::newRow("write, read back differs") << down << done << 0 << 44 << true << "differences";
    QTest::newRow("write, keys at probe")
        << down << int(JobReport::End::KeysAtProbe) << 0 << 0 << true << "keys-in-use";
    QTest::newRow("write, keys during")
        << down << int(JobReport::End::KeysDuringWrite) << 0 << 0 << true << "keys-during-write";
    QTest::newRow("cancelled") << up << int(JobReport::End::Cancelled) << 0 << 0 << false
                               << "cancelled";
}

void tst_records::outcomeOfReport()
{
    QFETCH(int, job);
    QFETCH(int, end);
    QFETCH(int, failItem);
    QFETCH(int, wrongItem);
    QFETCH(bool, withExpected);
    QFETCH(QString, outcome);
    // The report starts with every item done and every value equal to the sample table.
    JobReport r = report(JobReport::Job(job), JobReport::End(end));
    if (failItem) {
        r.items.at(std::size_t(failItem)) = JobReport::Item::NoReply;
        r.values.at(std::size_t(failItem)).reset();
    }
    // The value read becomes one above the expected one.
    if (wrongItem)
        r.values.at(std::size_t(wrongItem)) = qint16(*r.values.at(std::size_t(wrongItem)) + 1);
    // Reads are judged without an expected table; the other rows compare against the sample.
    const std::optional<PointTable> expected =
        withExpected ? std::optional<PointTable>(sample()) : std::nullopt;
    QCOMPARE(JobRecord::word(JobRecord::outcomeOf(r, expected)), outcome);
    // Built with a verify context carrying the sample as expected, the record must name exactly
    // the one item that differs.
    if (wrongItem) {
        JobRecord::Context c = context(JobRecord::Operation::Verify);
        QCOMPARE(JobRecord::fromReport(r, c).differences(), QList<int>{wrongItem});
    }
}

void tst_records::writeWithoutReply_data()
{
    QTest::addColumn<bool>("verified");
    // 0 keeps item 9's read-back equal to the written value, 1 makes it one higher, and 2 leaves
    // it unanswered with no value.
    QTest::addColumn<int>("readBack");  // 0: as written, 1: another value, 2: no reply
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("read back as written") << true << 0 << "confirmed"
                                          << "ok"
                                          << "ok";
    QTest::newRow("read back otherwise") << true << 1 << "unconfirmed"
                                         << "differs"
                                         << "items-failed";
    QTest::newRow("not read back") << true << 2 << "unconfirmed"
                                   << "unconfirmed"
                                   << "items-failed";
    QTest::newRow("no read-back") << false << 0 << "unconfirmed"
                                  << "unconfirmed"
                                  << "items-failed";
}

// Item 9 was written without a valid reply; only a verified read-back equal to what was written
// turns the write into "confirmed", and every other row leaves it unconfirmed and the outcome
// items-failed.
void tst_records::writeWithoutReply()
{
    QFETCH(bool, verified);
    QFETCH(int, readBack);
    QFETCH(QString, write);
    QFETCH(QString, verdict);
    QFETCH(QString, outcome);
    constexpr int kItem = 9;
    const auto i = std::size_t(kItem);
    JobReport r = report(JobReport::Job::Download);
    r.written = sample();
    r.verified = verified;
    r.items.at(i) = JobReport::Item::Unconfirmed;
    if (readBack == 1)
        r.values.at(i) = qint16(*r.values.at(i) + 1);
    if (readBack == 2) {
        r.readItems.at(i) = JobReport::Item::NoReply;
        r.values.at(i).reset();
    }
    // The record counts as written what the report does.
    QCOMPARE(r.itemDone(kItem), write == QLatin1String("confirmed"));
    const JobRecord record = JobRecord::fromReport(r, context(JobRecord::Operation::Write));
    // Record items are zero-based, so item 9 sits at index 8, while itemWord takes the item number
    // itself.
    QCOMPARE(JobRecord::verdictWord(record.items.at(i - 1).write), write);
    QCOMPARE(record.itemWord(kItem), verdict);
    QCOMPARE(JobRecord::word(record.outcome), outcome);
    // The item after it stays ok: only item 9 is affected.
    QCOMPARE(record.itemWord(kItem + 1), QStringLiteral("ok"));
    // The verdict letters survive the database's columns.
    JobRecord back;
    // Rebuilding a record from the six column strings must give back the same write verdict for
    // item 9.
    QVERIFY(back.setItemColumns(record.expectedColumn(), record.readColumn(),
                                record.writeVerdictColumn(), record.readVerdictColumn(),
                                record.codeColumn(), record.asFoundColumn()));
    QCOMPARE(back.items.at(i - 1).write, record.items.at(i - 1).write);
}

void tst_records::writeWithoutReadBackDiffersNowhere()
{
    // Nothing was read: no item can differ, whatever the CSV or the certificate count.
    JobReport r = report(JobReport::Job::Download);
    r.verified = false;
    // With verified false and every value cleared, no item has anything to compare, so the outcome
    // stays Ok.
    for (auto &v : r.values)
        v.reset();
    const JobRecord record = JobRecord::fromReport(r, context(JobRecord::Operation::Write));
    QCOMPARE(record.outcome, JobRecord::Outcome::Ok);
    QCOMPARE(record.differences(), QList<int>{});
    for (int k = 1; k <= PointTable::kLastItem; ++k)
        QCOMPARE(record.itemWord(k), QStringLiteral("ok"));
}

void tst_records::shippedSchemaIsTheColumnList()
{
    QFile file(QStringLiteral(KURVIX_PG_SCHEMA));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    // The statements as the server parses them: no comments, one space between words.
    QString sql;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
        sql += line.left(line.indexOf(QLatin1String("--"))) + QLatin1Char(' ');
    // simplified() collapses all whitespace to single spaces; the two replaces drop spaces inside
    // parentheses, so the file's text matches the generated statements word for word.
    sql = sql.simplified()
              .replace(QStringLiteral("( "), QStringLiteral("("))
              .replace(QStringLiteral(" )"), QStringLiteral(")"));
    const auto pg = RecordSchema::Dialect::PostgreSQL;
    QStringList statements{RecordSchema::recordsTable(pg, true),
                           RecordSchema::itemsTable(pg, true)};
    statements += RecordSchema::indexes(pg, true);
    statements += RecordSchema::itemCountCheck();
    statements += RecordSchema::serverChain();
    statements << RecordSchema::signaturesTable(true) << RecordSchema::signaturesIndex(true);
    statements += RecordSchema::signatureChain();
    statements << RecordSchema::signatureGrants();
    // Each generated statement must appear in the file followed by its semicolon.
    for (const QString &statement : std::as_const(statements))
        QVERIFY2(sql.contains(statement + QLatin1Char(';')),
                 qPrintable(QStringLiteral("the shipped SQL does not hold\n%1").arg(statement)));
    // The file holds one CREATE INDEX more than indexes(pg) lists, the signatures index added to
    // the statements above.
    QCOMPARE(sql.count(QLatin1String("CREATE INDEX")), RecordSchema::indexes(pg).size() + 1);
    // With schema_version and the signatures.
    QCOMPARE(sql.count(QLatin1String("CREATE TABLE")), 4);
}

void tst_records::mappingCoversEveryColumn()
{
    const JobRecord r = sampleRecord(QStringLiteral("everything"));
    for (auto dialect : {RecordSchema::Dialect::SQLite, RecordSchema::Dialect::PostgreSQL}) {
        // The keys the row mapping writes must be exactly the columns listed as written, for both
        // dialects.
        QStringList mapped = RecordRowMapping::values(r, dialect).keys();
        mapped.sort();
        QStringList written = RecordColumns::written(RecordColumns::records(), dialect);
        written.sort();
        QCOMPARE(mapped, written);
        const auto items = RecordRowMapping::itemValues(r);
        QVERIFY(items);
        // One item map per item, 50 in all.
        QCOMPARE(items->size(), PointTable::kLastItem);
        QStringList itemColumns = items->constFirst().keys();
        // The item maps leave record_id out, so it is added before comparing with the written item
        // columns.
        itemColumns << QStringLiteral("record_id");
        itemColumns.sort();
        written = RecordColumns::written(RecordColumns::items(), dialect);
        written.sort();
        QCOMPARE(itemColumns, written);
    }
    // The database's own columns are never the client's to write.
    QVERIFY(!RecordColumns::written(RecordColumns::records(), RecordSchema::Dialect::PostgreSQL)
                 .contains(QStringLiteral("server_user")));
    QVERIFY(!RecordColumns::written(RecordColumns::records(), RecordSchema::Dialect::SQLite)
                 .contains(QStringLiteral("inserted_at")));
}

void tst_records::schemaOneFixture_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("before");  // SQL on the version-1 database before the upgrade
    QTest::addColumn<int>("fault");
    for (const char *backend : {"sqlite", "postgresql"}) {
        // The fault is stored as an int in the data table and compared as one.
        QTest::addRow("%s: as made", backend) << backend << "" << int(ChainCheck::Fault::None);
        QTest::addRow("%s: a tag changed before", backend)
            << backend << "UPDATE records SET tag = 'SN-X' WHERE id = 5"
            << int(ChainCheck::Fault::ContentChanged);
        // Replacing the first letter of record 7's packed write verdicts with 'Z' gives a letter
        // no program writes, which must stop the upgrade.
        QTest::addRow("%s: a verdict made up before", backend)
            << backend
            << "UPDATE records SET item_write_verdicts = 'Z' || substr(item_write_verdicts, 2) "
               "WHERE id = 7"
            << int(ChainCheck::Fault::Unreadable);
    }
}

void tst_records::schemaOneFixture()
{
    // Twelve records of real jobs, made by the program of schema version 1, upgraded in place.
    QFETCH(QString, backend);
    QFETCH(QString, before);
    QFETCH(int, fault);
    SKIP_WITHOUT(backend);
    const QDir fixtures(QStringLiteral(KURVIX_RECORD_FIXTURES));
    QString error;
    RecordConfig config;
    config.sqlitePath = m_dir.filePath(QStringLiteral("schema1-%1.sqlite").arg(++m_files));
    if (backend == QLatin1String("postgresql")) {
        config.server = PgTestServer::createDatabase(
            &error, fixtures.filePath(QStringLiteral("schema1-postgres.sql")));
        QVERIFY2(config.server, qPrintable(error));
    } else {
        // The SQLite fixture is copied and then made readable and writable by the owner, so the
        // upgrade can write the copy whatever the fixture's own permissions.
        QVERIFY(
            QFile::copy(fixtures.filePath(QStringLiteral("schema1.sqlite")), config.sqlitePath));
        QVERIFY(QFile::setPermissions(config.sqlitePath, QFile::ReadOwner | QFile::WriteOwner));
    }
    // The tampering runs on the version-1 layout, before the program sees the database.
    if (!before.isEmpty())
        QVERIFY2(ownerExec(backend, config, before, &error), qPrintable(error));
    // The program upgrades a database only as a role that may; the console's may not.
    if (config.server)
        config.server->user = qEnvironmentVariable("KURVIX_TEST_PG_ADMIN");
    RecordStore store;
    // Open must fail naming record 7. Afterwards the version-1 column item_read still answers on
    // record 12 and the record_items table does not exist, so nothing of the upgrade stayed.
    if (fault == int(ChainCheck::Fault::Unreadable)) {
        // A row no program wrote is not dropped on the way: the database stays as it was.
        QVERIFY(!open(store, config));
        QVERIFY2(store.lastError().contains(QLatin1String("record 7")),
                 qPrintable(store.lastError()));
        QVERIFY(ownerExec(backend, config,
                          QStringLiteral("SELECT item_read FROM records WHERE id = 12"), &error));
        QVERIFY(!ownerExec(backend, config, QStringLiteral("SELECT 1 FROM record_items"), &error));
        return;
    }
    QVERIFY2(open(store, config), qPrintable(store.lastError()));
    const ChainCheck check = store.check();
    QCOMPARE(int(check.fault), fault);
    // Untouched, all twelve records check. With record 5's tag changed the check names record 5
    // after four good records.
    if (fault == int(ChainCheck::Fault::None)) {
        QCOMPARE(check.checked, qint64(12));
    } else {
        QCOMPARE(check.recordId, qint64(5));
        QCOMPARE(check.checked, qint64(4));
    }
    // This tag picks a single fixture record, one with a refused item.
    RecordFilter tagged;
    tagged.tag = QStringLiteral("FX-REFUSED-3");
    const QList<JobRecord> refused = store.list(tagged);
    QCOMPARE(refused.size(), 1);
    // X5 refused at its write and at its read-back, each code kept in its own column.
    const JobRecord::Item &x5 = refused.constFirst().items.at(4);
    QCOMPARE(x5.write, JobRecord::Verdict::Refused);
    QCOMPARE(x5.code, QLatin1Char('3'));
    QCOMPARE(x5.readVerdict, JobRecord::Verdict::Refused);
    QCOMPARE(x5.readBackCode, QLatin1Char('3'));
    QCOMPARE(refused.constFirst().computeContentSha256(), refused.constFirst().contentSha256);
    QVERIFY(!refused.constFirst().insertedAt.isValid());  // not known then
    // After the upgrade the two codes live in item 5's own row, as write_code and read_code.
    QVERIFY(ownerExec(backend, config,
                      QStringLiteral("SELECT 1 FROM record_items WHERE record_id = %1 AND item = 5 "
                                     "AND write_code = '3' AND read_code = '3'")
                          .arg(refused.constFirst().id),
                      &error));
    // A record appended after them follows the last, numbered after it.
    JobRecord next = sampleRecord(QStringLiteral("everything"));
    QVERIFY2(store.append(next), qPrintable(store.lastError()));
    // Numbered 13 and linked to record 12, the last of the fixture.
    QCOMPARE(next.id, qint64(13));
    QCOMPARE(next.prevSha256, store.find(12)->sha256);
    const std::optional<JobRecord> back = store.find(13);
    // insertedAt, unknown for the fixture's records, is set for a record appended now.
    QVERIFY(back && back->insertedAt.isValid());
    QCOMPARE(QString::fromUtf8(back->canonicalContent()),
             QString::fromUtf8(next.canonicalContent()));
    // The chain is checked to the end only where no fixture record was changed.
    if (fault == int(ChainCheck::Fault::None))
        QCOMPARE(store.check().checked, qint64(13));
}

void tst_records::roundTrip_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("kind");
    for (const char *backend : {"sqlite", "postgresql"}) {
        // Four kinds on each backend, eight rows in all.
        for (const char *kind :
             {"write, verified", "read, refused and lost", "no connection", "everything"})
            QTest::addRow("%s: %s", backend, kind) << backend << kind;
    }
}

void tst_records::roundTrip()
{
    QFETCH(QString, backend);
    QFETCH(QString, kind);
    SKIP_WITHOUT(backend);
    QString error;
    const auto config = freshConfig(backend, &error);
    QVERIFY2(config, qPrintable(error));
    RecordStore store;
    QVERIFY2(open(store, *config), qPrintable(store.lastError()));

    JobRecord first = sampleRecord(QStringLiteral("write, verified"));
    QVERIFY2(store.append(first), qPrintable(store.lastError()));
    JobRecord r = sampleRecord(kind);
    // The content is taken before the append, so the record read back is compared with what the
    // caller built.
    const QByteArray content = r.canonicalContent();
    QVERIFY2(store.append(r), qPrintable(store.lastError()));
    QVERIFY(r.id > first.id);
    QCOMPARE(r.prevSha256, first.sha256);
    // The first record in an empty store links to the genesis hash, the second to the first.
    QCOMPARE(first.prevSha256, JobRecord::genesisSha256());

    const std::optional<JobRecord> back = store.find(r.id);
    QVERIFY2(back, qPrintable(store.lastError()));
    QCOMPARE(QString::fromUtf8(back->canonicalContent()), QString::fromUtf8(content));
    QCOMPARE(back->contentSha256, r.contentSha256);
    QCOMPARE(back->sha256, r.sha256);
    // Index 20 is item 21; its value read checks the per-item storage separately from the content
    // hash.
    QCOMPARE(back->items.at(20).read, r.items.at(20).read);
    QCOMPARE(store.findUuid(r.uuid)->id, r.id);

    // A second append of the same record (a push repeated) adds nothing.
    JobRecord again = r;
    QVERIFY(store.append(again));
    QCOMPARE(again.id, r.id);
    // The repeated append returned the stored id and the store still holds two records.
    QCOMPARE(store.count().value_or(-1), qint64(2));
    const ChainCheck check = store.check();
    QVERIFY2(check.ok(), qPrintable(QString::number(check.recordId)));
    QCOMPARE(check.checked, qint64(2));
}

void tst_records::filters_data() { addBackends(); }

void tst_records::filters()
{
    QFETCH(QString, backend);
    SKIP_WITHOUT(backend);
    QString error;
    const auto config = freshConfig(backend, &error);
    QVERIFY2(config, qPrintable(error));
    RecordStore store;
    QVERIFY2(open(store, *config), qPrintable(store.lastError()));
    QList<qint64> ids;
    // Six records: tags alternate "even" and "odd" from i = 0, ports COM1 for i < 3 and COM2 from
    // 3, and i = 5 is a no-connection record.
    for (int i = 0; i < 6; ++i) {
        JobRecord::Context c = context(JobRecord::Operation::Write,
                                       i % 2 ? QStringLiteral("odd") : QStringLiteral("even"));
        c.port = i < 3 ? QStringLiteral("COM1") : QStringLiteral("COM2");
        JobRecord r = i == 5 ? JobRecord::withoutReport(JobRecord::Outcome::NoConnection, c)
                             : JobRecord::fromReport(report(JobReport::Job::Download), c);
        // Times step one day per record at 08:00 UTC, so the since filter at midnight of the
        // fourth day takes i = 3, 4 and 5.
        r.time = QDateTime(QDate(2026, 12, 1 + i), QTime(8, 0), Qt::UTC);
        QVERIFY2(store.append(r), qPrintable(store.lastError()));
        ids << r.id;
    }
    const auto idsOf = [](const QList<JobRecord> &list) {
        QList<qint64> out;
        for (const JobRecord &r : list)
            out << r.id;
        return out;
    };
    RecordFilter f;
    // An empty filter lists every record, newest first.
    QCOMPARE(idsOf(store.list(f)), (QList<qint64>{ids[5], ids[4], ids[3], ids[2], ids[1], ids[0]}));
    f.tag = QStringLiteral("odd");
    QCOMPARE(idsOf(store.list(f)), (QList<qint64>{ids[5], ids[3], ids[1]}));
    f.port = QStringLiteral("COM2");
    QCOMPARE(idsOf(store.list(f)), (QList<qint64>{ids[5], ids[3]}));
    f.outcome = JobRecord::Outcome::Ok;
    // i = 5 drops out since a no-connection record is not Ok, leaving i = 3.
    QCOMPARE(idsOf(store.list(f)), (QList<qint64>{ids[3]}));
    RecordFilter since;
    since.since = QDateTime(QDate(2026, 12, 4), QTime(0, 0), Qt::UTC);
    since.limit = 2;
    // The limit keeps the newest two of the three since that day.
    QCOMPARE(idsOf(store.list(since)), (QList<qint64>{ids[5], ids[4]}));
    RecordFilter injection;
    injection.tag = QStringLiteral("odd' OR '1'='1");
    // The quote-laden tag is matched as a literal tag: nothing matches and no SQL error is raised.
    QVERIFY(store.list(injection).isEmpty());
    QVERIFY(store.lastError().isEmpty());
}

void tst_records::listEachReadsInPages_data() { addBackends(); }

void tst_records::listEachReadsInPages()
{
    // More than two pages: the same records, in the same order, as one list gives.
    QFETCH(QString, backend);
    SKIP_WITHOUT(backend);
    QString error;
    const auto config = freshConfig(backend, &error);
    QVERIFY2(config, qPrintable(error));
    RecordStore store;
    QVERIFY2(open(store, *config), qPrintable(store.lastError()));
    QList<JobRecord> batch;
    for (int i = 0; i < 1203; ++i) {
        JobRecord r = sampleRecord(QStringLiteral("no connection"));
        // Tag A for each i divisible by 3 gives 401 records (0 to 1200), and B the other 802.
        r.tag = i % 3 ? QStringLiteral("B") : QStringLiteral("A");
        batch << r;
    }
    // appendAll stores the 1203 records in one call.
    QVERIFY2(store.appendAll(batch), qPrintable(store.lastError()));
    for (const auto &[tag, limit] : {std::pair<QString, int>{QString(), 0},
                                     {QString(), 1001},
                                     {QStringLiteral("A"), 0},
                                     {QStringLiteral("B"), 7}}) {
        RecordFilter f;
        f.tag = tag;
        f.limit = limit;
        QList<qint64> streamed;
        // The callback returns true to ask for the next record.
        QVERIFY(store.listEach(f, [&streamed](const JobRecord &r) {
            streamed << r.id;
            return true;
        }));
        QList<qint64> listed;
        for (const JobRecord &r : store.list(f))
            listed << r.id;
        QCOMPARE(streamed, listed);
        // With a limit the count is the limit; without one it is 1203, 401 for A or 802 for B.
        QCOMPARE(streamed.size(), limit ? limit : tag.isEmpty() ? 1203 : tag == "A" ? 401 : 802);
    }
}

void tst_records::tamperIsNamed_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("sql");
    // The SQL uses %N for the id of the N-th stored record and %h for a forged content hash.
    QTest::addColumn<int>("namedRecord");  // 1-based position in the chain
    QTest::addColumn<int>("fault");
    for (const char *backend : {"sqlite", "postgresql"}) {
        QTest::addRow("%s: a value read changed", backend)
            << backend
            << "UPDATE record_items SET read = read + 1 WHERE record_id = %3 AND item = 1" << 3
            << int(ChainCheck::Fault::ContentChanged);
        // A changed tag alters record 2's content, which no longer matches its stored content
        // hash.
        QTest::addRow("%s: the tag changed", backend)
            << backend << "UPDATE records SET tag = 'SN-X' WHERE id = %2" << 2
            << int(ChainCheck::Fault::ContentChanged);
        // Record 3's content and content hash change together, so its stored chain hash no longer
        // follows from them and the check names record 3 with HashChanged.
        QTest::addRow("%s: content and its hash changed together", backend)
            << backend << "UPDATE records SET outcome = 'ok', content_sha256 = '%h' WHERE id = %3"
            << 3 << int(ChainCheck::Fault::HashChanged);
        // SQLite deletes the record's row alone; PostgreSQL first deletes its item rows. The check
        // then names record 4, whose link no longer matches record 2 before it.
        QTest::addRow("%s: a record removed", backend)
            << backend
            << (QLatin1String(backend) == QLatin1String("sqlite")
                    ? "DELETE FROM records WHERE id = %3"
                    : "DELETE FROM record_items WHERE record_id = %3; DELETE FROM records WHERE id "
                      "= %3")
            << 4 << int(ChainCheck::Fault::LinkBroken);
        // A record missing one of its item rows cannot be rebuilt, which is reported as
        // Unreadable.
        QTest::addRow("%s: an item row removed", backend)
            << backend << "DELETE FROM record_items WHERE record_id = %4 AND item = 7" << 4
            << int(ChainCheck::Fault::Unreadable);
    }
}

void tst_records::tamperIsNamed()
{
    QFETCH(QString, backend);
    QFETCH(QString, sql);
    QFETCH(int, namedRecord);
    QFETCH(int, fault);
    SKIP_WITHOUT(backend);
    QString error;
    const auto config = freshConfig(backend, &error);
    QVERIFY2(config, qPrintable(error));
    QList<JobRecord> stored;
    {
        RecordStore store;
        QVERIFY2(open(store, *config), qPrintable(store.lastError()));
        for (int i = 0; i < 5; ++i) {
            JobRecord r = sampleRecord(QStringLiteral("write, verified"));
            // Stored as Differences, so the forged outcome Ok below gives record 3 content of its
            // own.
            r.outcome = JobRecord::Outcome::Differences;
            QVERIFY2(store.append(r), qPrintable(store.lastError()));
            stored << r;
        }
        QVERIFY(store.check().ok());
    }
    for (int i = 1; i <= 5; ++i)
        sql.replace(QStringLiteral("%%1").arg(i), QString::number(stored.at(i - 1).id));
    // A forger who also recomputes the content hash still breaks the link after it.
    JobRecord forged = stored.at(2);
    forged.outcome = JobRecord::Outcome::Ok;
    // SQLite keeps a hash as its bytes: the forger writes them as a blob.
    sql.replace(
        QStringLiteral("'%h'"),
        (backend == QLatin1String("sqlite") ? QStringLiteral("X'%1'") : QStringLiteral("'%1'"))
            .arg(forged.computeContentSha256()));
    // On PostgreSQL the triggers must be off first, or the server would refuse each of these
    // changes.
    QVERIFY(ownerUnlocks(backend, *config));
    QVERIFY2(ownerExec(backend, *config, sql, &error), qPrintable(error));

    RecordStore store;
    QVERIFY2(open(store, *config), qPrintable(store.lastError()));
    const ChainCheck check = store.check();
    QVERIFY(!check.ok());
    QCOMPARE(int(check.fault), fault);
    QCOMPARE(check.recordId, stored.at(namedRecord - 1).id);
    QCOMPARE(check.uuid, stored.at(namedRecord - 1).uuid);
    // Only a removed record leaves a gap: the check got through records 1 and 2, two in all,
    // before naming record 4; every other row checked the records before the named one.
    QCOMPARE(check.checked, qint64(namedRecord == 4 && fault == int(ChainCheck::Fault::LinkBroken)
                                       ? 2
                                       : namedRecord - 1));
}

void tst_records::databaseRefusesWhatNoProgramWrites_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("sql");
    for (const char *backend : {"sqlite", "postgresql"}) {
        QTest::addRow("%s: a verdict letter made up", backend)
            << backend << "UPDATE record_items SET write_verdict = 'Z' WHERE item = 1";
        QTest::addRow("%s: an outcome word made up", backend)
            << backend << "UPDATE records SET outcome = 'fine'";
        QTest::addRow("%s: a hash not 64 hex digits", backend)
            << backend << "UPDATE records SET sha256 = upper(sha256)";
        // Item numbers stop at 50.
        QTest::addRow("%s: item 51", backend)
            << backend << "UPDATE record_items SET item = 51 WHERE item = 50";
        QTest::addRow("%s: a second record after one", backend)
            << backend << "UPDATE records SET prev_sha256 = sha256";
    }
}

// With the owner's triggers off, only the tables' constraints stand between these changes and the
// data; the refusal must come from one, and the chain must still check whole afterwards.
void tst_records::databaseRefusesWhatNoProgramWrites()
{
    QFETCH(QString, backend);
    QFETCH(QString, sql);
    SKIP_WITHOUT(backend);
    QString error;
    const auto config = freshConfig(backend, &error);
    QVERIFY2(config, qPrintable(error));
    {
        RecordStore store;
        QVERIFY2(open(store, *config), qPrintable(store.lastError()));
        for (int i = 0; i < 2; ++i) {
            JobRecord r = sampleRecord(QStringLiteral("write, verified"));
            QVERIFY2(store.append(r), qPrintable(store.lastError()));
        }
    }
    QVERIFY(ownerUnlocks(backend, *config));
    QVERIFY(!ownerExec(backend, *config, sql, &error));
    QVERIFY2(error.contains(QLatin1String("constraint"), Qt::CaseInsensitive) ||
                 error.contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive),
             qPrintable(error));
    RecordStore store;
    QVERIFY(open(store, *config));
    QVERIFY(store.check().ok());
}

void tst_records::serverKeepsTheChain_data()
{
    // "%copy " is replaced by an INSERT that copies record 1, leaving the link and hash values to
    // the row's own SQL.
    QTest::addColumn<QString>("sql");   // run by the owner; %copy: a copy of record 1 as an INSERT
    QTest::addColumn<QString>("said");  // in the server's refusal
    // A link that is not the last record's hash is refused, and so is a hash that does not follow
    // from the link and content.
    QTest::newRow("a forged link") << "%copy repeat('a', 64), NULL"
                                   << "prev_sha256 is not";
    QTest::newRow("a forged hash") << "%copy NULL, repeat('b', 64)"
                                   << "sha256 does not follow";
    QTest::newRow("UPDATE a record") << "UPDATE records SET tag = 'forged'"
                                     << "UPDATE of records";
    QTest::newRow("DELETE a record") << "DELETE FROM records WHERE id = 2"
                                     << "DELETE of records";
    QTest::newRow("TRUNCATE") << "TRUNCATE records CASCADE"
                              << "TRUNCATE of record";
    QTest::newRow("UPDATE an item") << "UPDATE record_items SET read = 0"
                                    << "UPDATE of record_items";
    QTest::newRow("DELETE an item") << "DELETE FROM record_items"
                                    << "DELETE of record_items";
}

void tst_records::serverKeepsTheChain()
{
    QFETCH(QString, sql);
    QFETCH(QString, said);
    SKIP_WITHOUT(QStringLiteral("postgresql"));
    QString error;
    const auto config = freshConfig(QStringLiteral("postgresql"), &error);
    QVERIFY2(config, qPrintable(error));
    RecordStore store;
    QVERIFY2(store.openServer(*config->server), qPrintable(store.lastError()));
    QList<JobRecord> stored;
    for (int i = 0; i < 2; ++i) {
        JobRecord r = sampleRecord(QStringLiteral("write, verified"));
        QVERIFY2(store.append(r), qPrintable(store.lastError()));
        stored << r;
    }
    // Each names the login that stored it, as the server knows it.
    const JobRecord second = *store.find(stored.at(1).id);
    // serverUser is filled in by the server with the login that stored the record, and the JSON
    // form carries it under "database".
    QCOMPARE(second.serverUser, config->server->user);
    QCOMPARE(second.toJson().value("database").toObject().value("server_user").toString(),
             config->server->user);
    QVERIFY(second.insertedAt.isValid());

    // Record 1's row as a new one: the link and hash columns last, left to the SQL.
    QStringList columns =
        RecordColumns::written(RecordColumns::records(), RecordSchema::Dialect::PostgreSQL);
    columns.removeAll(QStringLiteral("prev_sha256"));
    columns.removeAll(QStringLiteral("sha256"));
    QStringList copied = columns;
    // Only a column named exactly uuid becomes gen_random_uuid()::text, so the copy gets its own
    // uuid.
    copied.replaceInStrings(QRegularExpression(QStringLiteral("^uuid$")),
                            QStringLiteral("gen_random_uuid()::text"));
    const QString copy =
        QStringLiteral("INSERT INTO records (%1, prev_sha256, sha256) SELECT %2, ")
            .arg(columns.join(QStringLiteral(", ")), copied.join(QStringLiteral(", ")));
    const QString from = QStringLiteral(" FROM records WHERE id = %1").arg(stored.at(0).id);
    const QString admin = qEnvironmentVariable("KURVIX_TEST_PG_ADMIN");
    const QString database = config->server->database;
    if (sql.startsWith(QLatin1String("%copy")))
        sql = sql.replace(QStringLiteral("%copy "), copy) + from;
    QVERIFY(!PgTestServer::exec(database, admin, sql, &error));
    QVERIFY2(error.contains(said), qPrintable(error));

    // Without a link of its own, the server links it to the last record: the same hash the
    // program computes.
    QVERIFY2(
        PgTestServer::exec(database, admin, copy + QStringLiteral("NULL, NULL") + from, &error),
        qPrintable(error));
    // The filter yields a single record, the newest, which must be the server-linked copy.
    const QList<JobRecord> last = store.list(RecordFilter{{}, {}, {}, {}, 1, 0});
    QCOMPARE(last.size(), 1);
    QCOMPARE(last.constFirst().prevSha256, stored.at(1).sha256);
    // The server links the copy to record 2 and computes its hash from record 2's hash and record
    // 1's content hash, as chainSha256 does.
    QCOMPARE(last.constFirst().sha256,
             JobRecord::chainSha256(stored.at(1).sha256, stored.at(0).contentSha256));
    // The copy was inserted as the superuser, so that login is the one recorded.
    QCOMPARE(last.constFirst().serverUser, admin);
    QCOMPARE(store.count().value_or(-1), qint64(3));
}

void tst_records::consoleRoleCannotChange_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("UPDATE") << "UPDATE records SET tag = 'forged'";
    QTest::newRow("DELETE") << "DELETE FROM records";
    QTest::newRow("TRUNCATE") << "TRUNCATE records";
    QTest::newRow("DROP") << "DROP TABLE records";
    QTest::newRow("schema version") << "UPDATE schema_version SET version = 2";
    QTest::newRow("new table") << "CREATE TABLE shadow (id integer)";
}

void tst_records::consoleRoleCannotChange()
{
    QFETCH(QString, sql);
    SKIP_WITHOUT(QStringLiteral("postgresql"));
    QString error;
    const auto config = freshConfig(QStringLiteral("postgresql"), &error);
    QVERIFY2(config, qPrintable(error));
    JobRecord r = sampleRecord(QStringLiteral("write, verified"));
    {
        RecordStore store;
        QVERIFY2(store.openServer(*config->server), qPrintable(store.lastError()));
        QVERIFY2(store.append(r), qPrintable(store.lastError()));
    }
    // Run as the login role of the test database, a member of the console's group, not as the
    // owner.
    QVERIFY(!PgTestServer::exec(config->server->database, config->server->user, sql, &error));
    QVERIFY2(error.contains(QLatin1String("permission denied")) ||
                 error.contains(QLatin1String("must be owner")),
             qPrintable(error));
    RecordStore store;
    QVERIFY(store.openServer(*config->server));
    // Nothing changed: still one record with its tag, and a whole chain.
    QCOMPARE(store.count().value_or(-1), qint64(1));
    QCOMPARE(store.find(r.id)->tag, r.tag);
    QVERIFY(store.check().ok());
}

void tst_records::schemaVersion_data() { addBackends(); }

void tst_records::schemaVersion()
{
    QFETCH(QString, backend);
    SKIP_WITHOUT(backend);
    QString error;
    const auto config = freshConfig(backend, &error);
    QVERIFY2(config, qPrintable(error));
    {
        RecordStore store;
        QVERIFY2(open(store, *config), qPrintable(store.lastError()));
        JobRecord r = sampleRecord(QStringLiteral("no connection"));
        QVERIFY(store.append(r));
    }
    // The schema_version table exists and is readable after the first open and append.
    QVERIFY(
        ownerExec(backend, *config, QStringLiteral("SELECT version FROM schema_version"), &error));
    // A database from a newer program is left alone.
    QVERIFY2(ownerExec(backend, *config, QStringLiteral("UPDATE schema_version SET version = 99"),
                       &error),
             qPrintable(error));
    RecordStore store;
    QVERIFY(!open(store, *config));
    // A version above the program's own is refused, and the message names it.
    QVERIFY2(store.lastError().contains(QLatin1String("99")), qPrintable(store.lastError()));

    if (backend == QLatin1String("postgresql")) {
        // The console's role cannot make the tables: it says what to install.
        const QString empty = config->server->database + QStringLiteral("_empty");
        QVERIFY(PgTestServer::exec(QStringLiteral("postgres"),
                                   qEnvironmentVariable("KURVIX_TEST_PG_ADMIN"),
                                   QStringLiteral("CREATE DATABASE %1").arg(empty), &error));
        RecordConfig::Server server = *config->server;
        server.database = empty;
        RecordStore none;
        QVERIFY(!none.openServer(server));
        QVERIFY2(none.lastError().contains(QLatin1String("postgres-schema.sql")),
                 qPrintable(none.lastError()));
    }
}

void tst_records::spoolThenPushOnce_data()
{
    QTest::addColumn<bool>("realServer");
    QTest::newRow("server unreachable, then set right") << false;
    QTest::newRow("postgresql: server stopped mid-run") << true;
}

void tst_records::spoolThenPushOnce()
{
    QFETCH(bool, realServer);
    if (realServer)
        SKIP_WITHOUT(QStringLiteral("postgresql"));
    // Without a real server the records database is a SQLite file, and the server below is one
    // that cannot be reached.
    QString error;
    std::optional<RecordConfig> config =
        freshConfig(realServer ? QStringLiteral("postgresql") : QStringLiteral("sqlite"), &error);
    QVERIFY2(config, qPrintable(error));
    if (!realServer) {
        // A socket folder where no server listens.
        RecordConfig::Server nowhere;
        // A host that starts with a slash names a socket folder; nothing listens in this fresh
        // folder.
        nowhere.host = m_dir.filePath(QStringLiteral("no-server"));
        nowhere.database = QStringLiteral("kurvix_records");
        config->server = nowhere;
    }
    QList<QString> uuids;
    std::unique_ptr<RecordKeeper> keeper = std::make_unique<RecordKeeper>(*config);
    // Stores one verified write, remembers its uuid, and says whether it went where expected.
    const auto job = [&](StoreResult::Place expected) {
        const StoreResult result = keeper->store(sampleRecord(QStringLiteral("write, verified")));
        uuids << result.uuid;
        return result.place == expected;
    };
    // Started again however the spooling part ends, so a failure leaves the cluster up.
    struct Restart {
        // Armed only while the cluster is stopped; its destructor starts the cluster again when a
        // failed check leaves the function early.
        bool armed = false;
        ~Restart()
        {
            if (armed)
                PgTestServer::start();
        }
    } restart;
    if (realServer) {
        // Two records reach the server before it stops, the first two uuids.
        QVERIFY(job(StoreResult::Place::Shared));
        QVERIFY(job(StoreResult::Place::Shared));
        QVERIFY(PgTestServer::stop());
        restart.armed = true;
    }
    for (int i = 0; i < 3; ++i) {
        const StoreResult result = keeper->store(sampleRecord(QStringLiteral("write, verified")));
        uuids << result.uuid;
        QCOMPARE(result.place, StoreResult::Place::Spooled);
        // A spooled record carries the reason the server was not reached.
        QVERIFY(!result.reason.isEmpty());
    }
    QCOMPARE(keeper->spooled(), qint64(3));
    // Not there yet: the push leaves them where they are.
    RecordKeeper::PushResult pushed = keeper->push();
    QCOMPARE(pushed.pushed, 0);
    QCOMPARE(pushed.remaining, 3);
    QVERIFY(!pushed.error.isEmpty());

    if (!realServer)
        return;  // nothing lost, nothing moved while there is no server to move to
    restart.armed = false;
    QVERIFY(PgTestServer::start());
    // A new keeper is built on the same configuration and spool file once the cluster is back.
    keeper = std::make_unique<RecordKeeper>(*config);
    // One record already on the server, as when a push stopped between insert and delete.
    {
        RecordStore spool;
        QVERIFY(spool.openSqlite(config->spoolPath));
        // uuids.at(2) is the first of the three spooled records, put on the server by hand before
        // the push.
        JobRecord first = *spool.findUuid(uuids.at(2));
        RecordStore shared;
        QVERIFY2(shared.openServer(*config->server), qPrintable(shared.lastError()));
        QVERIFY2(shared.append(first), qPrintable(shared.lastError()));
    }
    pushed = keeper->push();
    QVERIFY2(pushed.error.isEmpty(), qPrintable(pushed.error));
    // All three count as pushed, the one already there included, and the spool is empty.
    QCOMPARE(pushed.pushed, 3);
    QCOMPARE(pushed.remaining, 0);
    QCOMPARE(keeper->spooled(), qint64(0));
    pushed = keeper->push();
    QCOMPARE(pushed.pushed, 0);
    QVERIFY(job(StoreResult::Place::Shared));

    // Away once more: the next record stored on the server takes the spooled one there first,
    // with no push asked for.
    QVERIFY(PgTestServer::stop());
    restart.armed = true;
    // Another new keeper while the cluster is stopped: the next job spools.
    keeper = std::make_unique<RecordKeeper>(*config);
    QVERIFY(job(StoreResult::Place::Spooled));
    restart.armed = false;
    QVERIFY(PgTestServer::start());
    // The job after the restart stores on the server and takes the spooled record along, leaving
    // nothing in the spool.
    QVERIFY(job(StoreResult::Place::Shared));
    QCOMPARE(keeper->spooled(), qint64(0));

    RecordStore shared;
    QVERIFY(shared.openServer(*config->server));
    // Eight records in all: two before the stop, three spooled, one after the push, one spooled
    // and one that found the server back.
    QCOMPARE(shared.count().value_or(-1), qint64(uuids.size()));
    for (const QString &uuid : std::as_const(uuids))
        QVERIFY2(shared.findUuid(uuid), qPrintable(uuid));
    // In the jobs' order: the spooled record before the one that found the server back.
    QVERIFY(shared.findUuid(uuids.at(uuids.size() - 2))->id <
            shared.findUuid(uuids.constLast())->id);
    const ChainCheck check = shared.check();
    QVERIFY2(check.ok(), qPrintable(QString::number(check.recordId)));
}

void tst_records::fullDisk()
{
    QString error;
    RecordConfig config = *freshConfig(QStringLiteral("sqlite"), &error);
    // The schema takes a handful of pages; a few more hold some records, then the "disk" is full.
    config.sqliteMaxPages = 24;
    RecordKeeper keeper(config);
    QList<StoreResult> results;
    // Stores until one store fails, at most 200 times.
    for (int i = 0; i < 200; ++i) {
        results << keeper.store(sampleRecord(QStringLiteral("everything")));
        if (!results.last().stored())
            break;
    }
    // At least one record must have been stored before the limit was reached.
    QVERIFY2(results.size() > 1, qPrintable(results.first().reason));
    const StoreResult &full = results.last();
    // The failed record was stored nowhere, and the reason says the disk is full.
    QCOMPARE(full.place, StoreResult::Place::Nowhere);
    QVERIFY2(full.reason.contains(QLatin1String("full")), qPrintable(full.reason));
    // What was stored before stays whole and chained.
    RecordStore store;
    QVERIFY(store.openSqlite(config.sqlitePath));
    // Only the last attempt failed, so the file holds one record fewer than there were attempts.
    QCOMPARE(store.count().value_or(-1), qint64(results.size() - 1));
    QVERIFY(store.check().ok());
    QVERIFY(!store.findUuid(full.uuid));
}

void tst_records::writerOffTheCallersThread_data() { addBackends(); }

void tst_records::writerOffTheCallersThread()
{
    QFETCH(QString, backend);
    SKIP_WITHOUT(backend);
    QString error;
    const auto config = freshConfig(backend, &error);
    QVERIFY2(config, qPrintable(error));
    QList<quint64> tickets;
    QList<quint64> answered;
    QList<StoreResult> results;
    {
        RecordWriter writer(*config);
        // The stored signal arrives on the test's own thread, with the ticket submit returned and
        // the result.
        connect(&writer, &RecordWriter::stored, this,
                [&](quint64 ticket, const StoreResult &result) {
                    QCOMPARE(QThread::currentThread(), thread());
                    answered << ticket;
                    results << result;
                });
        for (int i = 0; i < 5; ++i)
            tickets << writer.submit(sampleRecord(QStringLiteral("write, verified")));
        // submit returns at once: all five are still waiting here.
        QCOMPARE(writer.pending(), 5);
        // QTRY_COMPARE_WITH_TIMEOUT runs the event loop for up to 30 seconds, so the queued
        // signals get delivered.
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 5, 30000);
        // Results arrive in the order the records were submitted.
        QCOMPARE(answered, tickets);
        // Going away with work queued stores it first.
        tickets << writer.submit(sampleRecord(QStringLiteral("no connection")));
    }
    // A server configuration puts each record on the server; otherwise it goes to the local SQLite
    // file.
    const StoreResult::Place place =
        config->server ? StoreResult::Place::Shared : StoreResult::Place::Local;
    for (const StoreResult &r : std::as_const(results))
        QCOMPARE(r.place, place);
    RecordStore store;
    QVERIFY(open(store, *config));
    // Five answered plus the one still queued when the writer was destroyed make six.
    QCOMPARE(store.count().value_or(-1), qint64(6));
    QVERIFY(store.check().ok());
}

void tst_records::manyConnectionsOnAFreshFile()
{
    // Line PCs' processes finish their jobs together: each opens the same new SQLite file (the
    // switch to WAL, the schema) and appends at the same moment. None may be turned away.
    QString error;
    const RecordConfig config = *freshConfig(QStringLiteral("sqlite"), &error);
    constexpr int kConnections = 16;
    constexpr int kEach = 4;
    // Each thread releases ready once its store exists and then waits on go; the test takes all
    // sixteen ready and then releases sixteen go, so every thread opens the new file at the same
    // moment.
    QSemaphore ready;
    QSemaphore go;
    // Guards failures, which every thread may write to.
    QMutex mutex;
    QStringList failures;
    QList<QThread *> threads;
    for (int i = 0; i < kConnections; ++i) {
        threads << QThread::create([&, i] {
            RecordStore store;
            ready.release();
            go.acquire();
            if (!store.openSqlite(config.sqlitePath)) {
                QMutexLocker lock(&mutex);
                failures << QStringLiteral("open %1: %2").arg(i).arg(store.lastError());
                return;
            }
            for (int n = 0; n < kEach; ++n) {
                JobRecord record = sampleRecord(QStringLiteral("write, verified"));
                if (!store.append(record)) {
                    QMutexLocker lock(&mutex);
                    failures << QStringLiteral("append %1: %2").arg(i).arg(store.lastError());
                }
            }
        });
        threads.last()->start();
    }
    ready.acquire(kConnections);
    go.release(kConnections);
    for (QThread *t : std::as_const(threads)) {
        // Up to two minutes per thread; each is deleted once it has finished.
        QVERIFY(t->wait(120000));
        delete t;
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    RecordStore store;
    QVERIFY(store.openSqlite(config.sqlitePath));
    // Sixteen connections with four records each: 64 records, chained whole.
    QCOMPARE(store.count().value_or(-1), qint64(kConnections * kEach));
    QVERIFY(store.check().ok());
}

QTEST_GUILESS_MAIN(tst_records)
#include "tst_records.moc"
