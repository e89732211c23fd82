// kurvix7-cli's job records: every read, write, verify and compare ends in one, against
// simulators, into SQLite and the PostgreSQL test cluster; then history lists, shows, checks and
// pushes them.
#include "CliProcess.h"
#include "model/DataFile.h"
#include "model/PointTable.h"
#include "records/PgTestServer.h"
#include "support/SimProcess.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class tst_cli_records : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void usage_data();
    void usage();
    void everyJobEndsInARecord();
    void jsonLineNamesItsRecord_data();
    void jsonLineNamesItsRecord();
    void writeAsFound();
    void asFoundNotReadWritesNothing();
    void recordVerdictsMatchTheLine_data();
    void recordVerdictsMatchTheLine();
    void recordNotStoredLeavesTheJobAlone();
    void editedRecordIsNamed();
    void concurrentWriters_data();
    void concurrentWriters();
    void serverGoneThenPushed();

private:
    static PointTable tableOf(const SimProcess::Dump &dump);
    static PointTable sample(int offset);
    QString writeFile(const QString &name, const PointTable &table);
    static QList<QJsonObject> records(const CliProcess::Result &r) { return r.json(); }
    static PointTable readValues(const QJsonObject &record);

    QTemporaryDir m_dir;
};

void tst_cli_records::initTestCase()
{
    QVERIFY2(QFileInfo::exists(CliProcess::path()), qPrintable(CliProcess::path()));
    QVERIFY(m_dir.isValid());
}

PointTable tst_cli_records::tableOf(const SimProcess::Dump &dump)
{
    PointTable table;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        table.setValue(k, dump.values.at(std::size_t(k - 1)));
    return table;
}

PointTable tst_cli_records::sample(int offset)
{
    PointTable table;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        table.setValue(k, qint16(-100 + 21 * k + offset));
    return table;
}

QString tst_cli_records::writeFile(const QString &name, const PointTable &table)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(DataFile::format(table)) < 0)
        return {};
    return path;
}

PointTable tst_cli_records::readValues(const QJsonObject &record)
{
    PointTable table;
    for (const QJsonValue &item : record.value(QStringLiteral("items")).toArray())
        table.setValue(item[QStringLiteral("item")].toInt(),
                       qint16(item[QStringLiteral("read")].toInt(-9999)));
    return table;
}

void tst_cli_records::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stderrHas");
    QTest::newRow("--tag on info")
        << QStringList{"info", "--port", "COM1", "--tag", "x"} << 2 << "--tag and --note";
    QTest::newRow("--since on write")
        << QStringList{"write", "--port", "COM1", "x.dat", "--since", "2026-01-01"} << 2
        << "history only";
    QTest::newRow("show without number")
        << QStringList{"history", "show"} << 2 << "one record number";
    QTest::newRow("--json and --csv")
        << QStringList{"history", "--json", "--csv"} << 2 << "not both";
    QTest::newRow("bad date") << QStringList{"history", "--since", "yesterday"} << 2 << "--since";
    QTest::newRow("bad outcome") << QStringList{"history", "--outcome", "fine"} << 2
                                 << "Unknown outcome";
    QTest::newRow("--note on history")
        << QStringList{"history", "--note", "x"} << 2 << "not for history";
    QTest::newRow("filter on check")
        << QStringList{"history", "check", "--tag", "x"} << 2 << "history list only";
    QTest::newRow("unknown subcommand")
        << QStringList{"history", "erase"} << 2 << "Unknown history command";
    QTest::newRow("no such record")
        << QStringList{"history", "show", "999"} << 2 << "No record 999";
    QTest::newRow("push without a server")
        << QStringList{"history", "push"} << 0 << "nothing to push";
    QTest::newRow("check of an empty history") << QStringList{"history", "check"} << 0 << "";
    QTest::newRow("--as-found on read")
        << QStringList{"read", "--port", "COM1", "--as-found"} << 2 << "for write only";
    QTest::newRow("--as-found on history")
        << QStringList{"history", "--as-found"} << 2 << "not for history";
}

void tst_cli_records::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, stderrHas);
    CliProcess cli;
    const CliProcess::Result r = cli.run(arguments);
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.errText().contains(stderrHas), qPrintable(r.errText()));
}

void tst_cli_records::everyJobEndsInARecord()
{
    CliProcess cli;
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    const QString file = writeFile(QStringLiteral("line.dat"), sample(0));
    QFile bytes(file);
    QVERIFY(bytes.open(QIODevice::ReadOnly));
    const QString fileSha = QString::fromLatin1(
        QCryptographicHash::hash(bytes.readAll(), QCryptographicHash::Sha256).toHex());

    CliProcess::Result r = cli.run({"write", "--port", sim.linkPath(), file, "--tag", "SN-0001",
                                    "--note", "first unit, \"A\" side"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    r = cli.run({"read", "--port", sim.linkPath(), "-q", "-o", m_dir.filePath("back.dat")});
    QCOMPARE(r.exitCode, 0);
    r = cli.run({"verify", "--port", m_dir.filePath("no-such-device"), file, "--tag", "SN-0002"});
    QCOMPARE(r.exitCode, 3);

    const std::optional<SimProcess::Dump> dump = sim.dump();
    QVERIFY(dump);
    r = cli.run({"history", "--json"});
    QCOMPARE(r.exitCode, 0);
    const QList<QJsonObject> list = records(r);
    QCOMPARE(list.size(), 3);
    // Newest first.
    QCOMPARE(list.at(0).value("operation").toString(), QStringLiteral("verify"));
    QCOMPARE(list.at(0).value("outcome").toString(), QStringLiteral("no-connection"));
    QCOMPARE(list.at(0).value("connected").toBool(), false);
    QCOMPARE(list.at(1).value("operation").toString(), QStringLiteral("read"));
    QCOMPARE(readValues(list.at(1)), tableOf(*dump));
    const QJsonObject write = list.at(2);
    QCOMPARE(write.value("operation").toString(), QStringLiteral("write"));
    QCOMPARE(write.value("outcome").toString(), QStringLiteral("ok"));
    QCOMPARE(write.value("tag").toString(), QStringLiteral("SN-0001"));
    QCOMPARE(write.value("note").toString(), QStringLiteral("first unit, \"A\" side"));
    QCOMPARE(write.value("origin").toString(), QStringLiteral("command-line"));
    QCOMPARE(write.value("model_code").toInt(), 1428);
    QCOMPARE(write.value("port").toString(), sim.linkPath());
    QCOMPARE(write.value("file_name").toString(), file);
    QCOMPARE(write.value("file_sha256").toString(), fileSha);
    QCOMPARE(write.value("verified").toBool(), true);
    QCOMPARE(readValues(write), tableOf(*dump));
    for (const QJsonValue &item : write.value("items").toArray()) {
        QCOMPARE(item["write"].toString(), QStringLiteral("ok"));
        QCOMPARE(item["read_verdict"].toString(), QStringLiteral("ok"));
        QCOMPARE(item["expected"].toInt(), item["read"].toInt());
    }

    r = cli.run({"history", "--tag", "SN-0001", "--csv"});
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = r.outText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).startsWith(QLatin1String("id,uuid,time_utc,")));
    QVERIFY2(lines.at(1).contains(QLatin1String(",SN-0001,\"first unit, \"\"A\"\" side\",ok,")),
             qPrintable(lines.at(1)));
    r = cli.run({"history", "--outcome", "no-connection"});
    QCOMPARE(r.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2);
    QVERIFY(r.outText().contains(QLatin1String("SN-0002")));
    r = cli.run({"history", "--port", sim.linkPath(), "--since", "2000-01-01", "--limit", "1"});
    QCOMPARE(r.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2);
    QVERIFY(r.outText().contains(QLatin1String(" read ")));

    const QString id = QString::number(write.value("id").toInteger());
    r = cli.run({"history", "show", id});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.outText().contains(QLatin1String("Tag: SN-0001")));
    QVERIFY(r.outText().contains(write.value("sha256").toString()));
    QVERIFY(r.outText().contains(QLatin1String("Y25")));
    r = cli.run({"history", "check"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.outText().contains(QLatin1String("records checked: 3.")), qPrintable(r.outText()));
    // -q: an intact chain says nothing, as a script wants it.
    for (const char *quiet : {"-q", "--quiet"}) {
        r = cli.run({"history", "check", quiet});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.isEmpty(), r.out.constData());
        QVERIFY2(r.err.isEmpty(), r.err.constData());
    }
}

void tst_cli_records::jsonLineNamesItsRecord_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("ports");
    QTest::newRow("write") << QStringLiteral("write") << 1;
    QTest::newRow("read") << QStringLiteral("read") << 1;
    QTest::newRow("verify") << QStringLiteral("verify") << 1;
    QTest::newRow("compare, two ports") << QStringLiteral("compare") << 2;
}

void tst_cli_records::jsonLineNamesItsRecord()
{
    QFETCH(QString, command);
    QFETCH(int, ports);
    CliProcess cli;
    std::vector<std::unique_ptr<SimProcess>> sims;
    QStringList arguments{command, "--json", "--tag", "named"};
    for (int i = 0; i < ports; ++i) {
        sims.push_back(std::make_unique<SimProcess>());
        QVERIFY2(sims.back()->start(), qPrintable(sims.back()->errorString()));
        arguments << "--port" << sims.back()->linkPath();
    }
    if (command != QLatin1String("read"))
        arguments << writeFile(QStringLiteral("named.dat"), sample(5));
    const CliProcess::Result r = cli.run(arguments);
    QVERIFY2(r.finished, r.err.constData());
    const QList<QJsonObject> history = records(cli.run({"history", "--json"}));
    QCOMPARE(history.size(), ports);
    for (const auto &sim : sims) {
        const QJsonObject line = r.jsonFor(sim->linkPath());
        const QJsonObject named = line.value("record").toObject();
        QCOMPARE(named.value("stored").toString(), QStringLiteral("local"));
        const auto it = std::find_if(history.cbegin(), history.cend(), [&](const QJsonObject &h) {
            return h.value("port").toString() == sim->linkPath();
        });
        QVERIFY(it != history.cend());
        // The line names the very record history keeps for that port's job.
        QCOMPARE(named.value("id").toInteger(), it->value("id").toInteger());
        QCOMPARE(named.value("uuid").toString(), it->value("uuid").toString());
        QCOMPARE(named.value("hash").toString(), it->value("sha256").toString());
        QCOMPARE(named.value("hash").toString().size(), 64);
        QCOMPARE(it->value("outcome").toString(), line.value("outcome").toString());
    }
}

void tst_cli_records::writeAsFound()
{
    CliProcess cli;
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QCOMPARE(cli.run({"write", "--port", sim.linkPath(), writeFile("before.dat", sample(2)), "-q"})
                 .exitCode,
             0);
    const std::optional<SimProcess::Dump> before = sim.dump();
    QVERIFY(before);
    const PointTable found = tableOf(*before);
    const PointTable file = sample(9);
    QVERIFY(found != file);

    const CliProcess::Result r = cli.run(
        {"write", "--port", sim.linkPath(), writeFile("after.dat", file), "--as-found", "--json"});
    QCOMPARE(r.exitCode, 0);
    const QJsonObject line = r.jsonFor(sim.linkPath());
    QCOMPARE(line.value("outcome").toString(), QStringLiteral("ok"));
    const std::optional<SimProcess::Dump> after = sim.dump();
    QVERIFY(after);
    QCOMPARE(tableOf(*after), file);
    for (const QJsonValue &item : line.value("items").toArray()) {
        const int k = item["item"].toInt();
        QCOMPARE(item["as_found"].toInt(-9999), int(found.value(k)));
        QCOMPARE(item["value"].toInt(-9999), int(file.value(k)));
    }

    const QList<QJsonObject> history = records(cli.run({"history", "--json", "--limit", "1"}));
    QCOMPARE(history.size(), 1);
    const QJsonObject record = history.at(0);
    QCOMPARE(record.value("id").toInteger(),
             line.value("record").toObject().value("id").toInteger());
    PointTable asFound;
    for (const QJsonValue &item : record.value("items").toArray())
        asFound.setValue(item["item"].toInt(), qint16(item["as_found"].toInt(-9999)));
    // As found: what the simulator held before; as left: the file, read back.
    QCOMPARE(asFound, found);
    QCOMPARE(readValues(record), file);
    QCOMPARE(readValues(record), tableOf(*after));

    // Without the option the record keeps no table as found.
    QCOMPARE(
        cli.run({"write", "--port", sim.linkPath(), writeFile("plain.dat", found), "-q"}).exitCode,
        0);
    const QList<QJsonObject> plain = records(cli.run({"history", "--json", "--limit", "1"}));
    QCOMPARE(plain.size(), 1);
    QVERIFY(!plain.at(0).value("items").toArray().at(0).toObject().contains("as_found"));
}

void tst_cli_records::asFoundNotReadWritesNothing()
{
    CliProcess cli;
    SimProcess sim;
    // X9's read replies spoiled: the table as found cannot be read whole.
    QVERIFY2(sim.start({"--spoil-bcc", "1009:read"}), qPrintable(sim.errorString()));
    const std::optional<SimProcess::Dump> before = sim.dump();
    QVERIFY(before);
    const CliProcess::Result r = cli.run({"write", "--port", sim.linkPath(),
                                          writeFile("nw.dat", sample(4)), "--as-found", "--json"});
    QCOMPARE(r.exitCode, 4);
    const QJsonObject line = r.jsonFor(sim.linkPath());
    QCOMPARE(line.value("outcome").toString(), QStringLiteral("items-failed"));
    QVERIFY2(r.errText().contains(QLatin1String("nothing was written")), qPrintable(r.errText()));
    for (const QJsonValue &item : line.value("items").toArray())
        QCOMPARE(item["write"].toString(), QStringLiteral("not-sent"));
    const std::optional<SimProcess::Dump> after = sim.dump();
    QVERIFY(after);
    QCOMPARE(tableOf(*after), tableOf(*before));
    const QList<QJsonObject> history = records(cli.run({"history", "--json"}));
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.at(0).value("outcome").toString(), QStringLiteral("items-failed"));
    QCOMPARE(history.at(0).value("as_found").toString(), QString());
}

void tst_cli_records::recordVerdictsMatchTheLine_data()
{
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<QString>("lineVerdict");  // X9's, on the command line
    QTest::addColumn<QString>("recordWrite");  // X9's write verdict in the record
    // The converter stored X9; only its acknowledgement was spoiled, and the read-back shows it.
    QTest::newRow("write reply spoiled") << QStringList{"--spoil-bcc", "1009:write"} << true << "ok"
                                         << "confirmed";
    QTest::newRow("write reply spoiled, no read-back")
        << QStringList{"--spoil-bcc", "1009:write"} << false << "unconfirmed"
        << "unconfirmed";
    QTest::newRow("read-back reply spoiled")
        << QStringList{"--spoil-bcc", "1009:read"} << true << "invalid-reply"
        << "ok";
    QTest::newRow("refused") << QStringList{"--refuse", "1009"} << true << "refused:3"
                             << "refused";
    QTest::newRow("no fault") << QStringList{} << true << "ok"
                              << "ok";
}

void tst_cli_records::recordVerdictsMatchTheLine()
{
    QFETCH(QStringList, simOptions);
    QFETCH(bool, verify);
    QFETCH(QString, lineVerdict);
    QFETCH(QString, recordWrite);
    CliProcess cli;
    SimProcess sim;
    QVERIFY2(sim.start(simOptions), qPrintable(sim.errorString()));
    QStringList arguments{"write", "--port", sim.linkPath(), writeFile("v.dat", sample(6)),
                          "--json"};
    if (!verify)
        arguments << "--no-verify";
    const CliProcess::Result r = cli.run(arguments);
    QVERIFY(r.finished);
    const QJsonObject line = r.jsonFor(sim.linkPath());
    const QList<QJsonObject> history = records(cli.run({"history", "--json"}));
    QCOMPARE(history.size(), 1);
    const QJsonObject record = history.at(0);
    QCOMPARE(record.value("outcome").toString(), line.value("outcome").toString());
    const QJsonArray lineItems = line.value("items").toArray();
    const QJsonArray recordItems = record.value("items").toArray();
    QCOMPARE(recordItems.size(), PointTable::kLastItem);
    QCOMPARE(lineItems.size(), PointTable::kLastItem);
    for (int i = 0; i < PointTable::kLastItem; ++i) {
        const QString name = lineItems.at(i)["name"].toString();
        QVERIFY2(recordItems.at(i)["verdict"].toString() == lineItems.at(i)["verdict"].toString(),
                 qPrintable(QStringLiteral("%1: record %2, line %3")
                                .arg(name, recordItems.at(i)["verdict"].toString(),
                                     lineItems.at(i)["verdict"].toString())));
    }
    QCOMPARE(lineItems.at(8)["verdict"].toString(), lineVerdict);
    QCOMPARE(recordItems.at(8)["verdict"].toString(), lineVerdict);
    QCOMPARE(recordItems.at(8)["write"].toString(), recordWrite);
}

void tst_cli_records::recordNotStoredLeavesTheJobAlone()
{
    CliProcess cli;
    // A folder where the database file should be: SQLite cannot open it, as on a full or
    // read-only disk.
    QVERIFY(QDir().mkpath(cli.dataFolder() + QStringLiteral("/records.sqlite")));
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    const PointTable table = sample(3);
    const CliProcess::Result r =
        cli.run({"write", "--port", sim.linkPath(), writeFile("nf.dat", table), "--json"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.jsonFor(sim.linkPath()).value("outcome").toString(), QStringLiteral("ok"));
    const QJsonObject named = r.jsonFor(sim.linkPath()).value("record").toObject();
    QCOMPARE(named.value("stored").toString(), QStringLiteral("none"));
    QVERIFY(!named.contains("id"));
    QVERIFY2(r.errText().contains(QLatin1String("record was not stored")), qPrintable(r.errText()));
    const std::optional<SimProcess::Dump> dump = sim.dump();
    QVERIFY(dump);
    QCOMPARE(tableOf(*dump), table);
    const CliProcess::Result h = cli.run({"history"});
    QCOMPARE(h.exitCode, 3);
    QVERIFY(h.errText().contains(QLatin1String("cannot be read")));
}

void tst_cli_records::editedRecordIsNamed()
{
    CliProcess cli;
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(
            cli.run({"read", "--port", sim.linkPath(), "-q", "--tag", QStringLiteral("T%1").arg(i)})
                .exitCode,
            0);
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit"));
        db.setDatabaseName(cli.dataFolder() + QStringLiteral("/records.sqlite"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("UPDATE records SET tag = 'T9' WHERE tag = 'T1'")));
        QCOMPARE(q.numRowsAffected(), 1);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("edit"));
    const CliProcess::Result r = cli.run({"history", "check"});
    QCOMPARE(r.exitCode, 6);
    QVERIFY2(r.errText().startsWith(QLatin1String("Record 2 (")), qPrintable(r.errText()));
    QVERIFY(r.errText().contains(QLatin1String("content was changed")));
    // -q keeps the error: it drops the summary only.
    const CliProcess::Result quiet = cli.run({"history", "check", "-q"});
    QCOMPARE(quiet.exitCode, 6);
    QCOMPARE(quiet.errText(), r.errText());
}

void tst_cli_records::concurrentWriters_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("one SQLite file") << QStringLiteral("sqlite");
    QTest::newRow("one PostgreSQL database") << QStringLiteral("postgresql");
}

void tst_cli_records::concurrentWriters()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql") && !PgTestServer::available())
        QSKIP(qPrintable(PgTestServer::skipReason()));
    // Processes at once, each against its own simulator, all into one database.
    constexpr int kWriters = 8;
    CliProcess cli;
    if (backend == QLatin1String("postgresql")) {
        QString error;
        const auto server = PgTestServer::createDatabase(&error);
        QVERIFY2(server, qPrintable(error));
        cli.setSetting(QStringLiteral("Records/Database"), server->text());
    }
    std::vector<std::unique_ptr<SimProcess>> sims;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int i = 0; i < kWriters; ++i) {
        sims.push_back(std::make_unique<SimProcess>());
        QVERIFY2(sims.back()->start(), qPrintable(sims.back()->errorString()));
    }
    for (int i = 0; i < kWriters; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(cli.environment());
        p->start(CliProcess::path(), {"write", "--port", sims.at(std::size_t(i))->linkPath(),
                                      writeFile(QStringLiteral("c%1.dat").arg(i), sample(i)), "-q",
                                      "--tag", QStringLiteral("C%1").arg(i)});
        writers.push_back(std::move(p));
    }
    for (int i = 0; i < kWriters; ++i) {
        QProcess &p = *writers.at(std::size_t(i));
        QVERIFY(p.waitForFinished(120000));
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(!err.contains("locked"), err.constData());
        QVERIFY2(err.isEmpty(), err.constData());
        QCOMPARE(p.exitCode(), 0);
    }
    const CliProcess::Result r = cli.run({"history", "--json"});
    QCOMPARE(r.exitCode, 0);
    const QList<QJsonObject> list = records(r);
    QCOMPARE(list.size(), kWriters);
    for (int i = 0; i < kWriters; ++i) {
        const SimProcess &sim = *sims.at(std::size_t(i));
        const auto it = std::find_if(list.cbegin(), list.cend(), [&sim](const QJsonObject &o) {
            return o.value("port").toString() == sim.linkPath();
        });
        QVERIFY2(it != list.cend(), qPrintable(sim.linkPath()));
        QCOMPARE(it->value("tag").toString(), QStringLiteral("C%1").arg(i));
        const std::optional<SimProcess::Dump> dump = sims.at(std::size_t(i))->dump();
        QVERIFY(dump);
        QCOMPARE(readValues(*it), tableOf(*dump));
        QCOMPARE(tableOf(*dump), sample(i));
    }
    const CliProcess::Result check = cli.run({"history", "check"});
    QCOMPARE(check.exitCode, 0);
    QVERIFY2(check.outText().contains(QStringLiteral("records checked: %1.").arg(kWriters)),
             qPrintable(check.outText()));
}

void tst_cli_records::serverGoneThenPushed()
{
    if (!PgTestServer::available())
        QSKIP(qPrintable(PgTestServer::skipReason()));
    QString error;
    const auto server = PgTestServer::createDatabase(&error);
    QVERIFY2(server, qPrintable(error));
    CliProcess cli;
    cli.setSetting(QStringLiteral("Records/Database"), server->text());
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    const auto job = [&](const QString &tag) {
        return cli.run({"read", "--port", sim.linkPath(), "-q", "--json", "--tag", tag});
    };
    const auto stored = [&](const CliProcess::Result &r) {
        return r.jsonFor(sim.linkPath()).value("record").toObject().value("stored").toString();
    };
    CliProcess::Result r = job(QStringLiteral("before"));
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QCOMPARE(stored(r), QStringLiteral("shared"));

    {
        // Started again however this block ends, so a failure here leaves the cluster up.
        struct Restart {
            ~Restart() { PgTestServer::start(); }
        } restart;
        QVERIFY(PgTestServer::stop());
        r = job(QStringLiteral("while away 1"));
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.errText().contains(QLatin1String("local spool")), qPrintable(r.errText()));
        QCOMPARE(stored(r), QStringLiteral("spool"));
        r = job(QStringLiteral("while away 2"));
        QCOMPARE(r.exitCode, 0);
        r = cli.run({"history", "push"});
        QCOMPARE(r.exitCode, 3);
        QVERIFY2(r.outText().contains(QLatin1String("still in the local spool: 2.")),
                 qPrintable(r.outText()));
    }
    r = cli.run({"history", "push"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.outText().contains(QLatin1String("shared database: 2;")), qPrintable(r.outText()));
    r = cli.run({"history", "push"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.outText().contains(QLatin1String("shared database: 0;")));
    r = cli.run({"history", "--json"});
    const QList<QJsonObject> list = records(r);
    QCOMPARE(list.size(), 3);
    QStringList tags;
    for (const QJsonObject &o : list)
        tags << o.value("tag").toString();
    QCOMPARE(tags, (QStringList{"while away 2", "while away 1", "before"}));
    QCOMPARE(cli.run({"history", "check"}).exitCode, 0);
}

QTEST_GUILESS_MAIN(tst_cli_records)
#include "tst_cli_records.moc"
