// kurvix7-cli's job records: every read, write, verify and compare ends in one, against
// simulators, into SQLite and the PostgreSQL test cluster; then history lists, shows, checks and
// pushes them.
#include "CliProcess.h"
#include "model/DataFile.h"
#include "model/PointTable.h"
#include "records/PgTestServer.h"
#include "support/JobFaultRows.h"
#include "support/SimProcess.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>

#include <signal.h>

// Each private slot is a QtTest case, run in the order declared here, and each _data slot feeds
// rows to the slot of the same name. Every case builds its own CliProcess and simulators, and all
// of them write their input files into the one temporary folder held by m_dir.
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
    void oneIdentificationPerCommand_data();
    void oneIdentificationPerCommand();
    void recordVerdictsMatchTheLine_data();
    void recordVerdictsMatchTheLine();
    void recordNotStoredLeavesTheJobAlone();
    void editedRecordIsNamed();
    void concurrentWriters_data();
    void concurrentWriters();
    void serverGoneThenPushed();
    void killedMidWriteIsRecordedInterrupted();
    void faultRows_data();
    void faultRows();
    void fileRecordedAsRead_data();
    void fileRecordedAsRead();
    void readOutputRecordsTheBytesWritten();
    void slowSharedDatabase_data();
    void slowSharedDatabase();
    void changedSpoolRecordIsNotPushed();
    void unreadableRowIsSaidSo();

private:
    // Builds a table from a simulator dump. Item k takes dump.values[k - 1], so item 1 comes from
    // the dump's first element.
    static PointTable tableOf(const SimProcess::Dump &dump);
    // Gives a fixed table for each offset, so tests can write known values and compare them later.
    // Item k holds -100 + 21*k + offset. For example, item 1 with offset 0 gives -79, and item 3
    // with offset 5 gives -100 + 63 + 5 = -32. Two different offsets differ at every item, which
    // writeAsFound relies on when it asserts found != file.
    static PointTable sample(int offset);
    // Writes the table in DataFile's format into the shared temporary folder and returns the full
    // path. On any open or write failure it returns an empty string, which fileRecordedAsRead
    // tests for.
    QString writeFile(const QString &name, const PointTable &table);
    static QList<QJsonObject> records(const CliProcess::Result &r) { return r.json(); }
    // Rebuilds a table from a record's or a line's "items" array. Each element is placed by its
    // own "item" number, not by its position.
    static PointTable readValues(const QJsonObject &record);

    // One temporary folder lives for the whole run. A name written twice is overwritten, which is
    // how fileRecordedAsRead swaps the file under a running job.
    QTemporaryDir m_dir;
};

void tst_cli_records::initTestCase()
{
    // Stops the run at the start when the tool binary is missing. The failure message is the path
    // that was looked for.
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
    // QFile opened WriteOnly truncates an existing file, so rewriting a name leaves no trace of
    // its old bytes.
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
    // Each row holds an argument list, the exit code the tool must give and a piece of text its
    // stderr must contain.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stderrHas");
    // An option given to a command it does not belong to is a usage error, exit 2. The message
    // names the commands that do take the option.
    QTest::newRow("--tag on info")
        << QStringList{"info", "--port", "COM1", "--tag", "x"} << 2
        << "--tag is not for info; it goes with read, write, verify, compare, history.";
    QTest::newRow("--since on write")
        << QStringList{"write", "--port", "COM1", "x.dat", "--since", "2026-01-01"} << 2
        << "--since is not for write; it goes with history.";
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
    // With no shared database set up, push has nothing to move and still exits 0.
    QTest::newRow("push without a server")
        << QStringList{"history", "push"} << 0 << "nothing to push";
    // An empty expected text is contained in any stderr, so this row checks only the exit code.
    QTest::newRow("check of an empty history") << QStringList{"history", "check"} << 0 << "";
    QTest::newRow("--as-found on read")
        << QStringList{"read", "--port", "COM1", "--as-found"} << 2
        << "--as-found is not for read; it goes with write, line-job.";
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
    // finished is checked before the exit code and the text, so a run that did not finish fails on
    // that assertion first.
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, exitCode);
    // The full stderr is printed on failure so the actual wording can be compared with the row.
    QVERIFY2(r.errText().contains(stderrHas), qPrintable(r.errText()));
}

void tst_cli_records::everyJobEndsInARecord()
{
    CliProcess cli;
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    // The input file's SHA-256 is computed from the bytes on disk. The write record must carry
    // exactly this value as file_sha256.
    const QString file = writeFile(QStringLiteral("line.dat"), sample(0));
    QFile bytes(file);
    QVERIFY(bytes.open(QIODevice::ReadOnly));
    const QString fileSha = QString::fromLatin1(
        QCryptographicHash::hash(bytes.readAll(), QCryptographicHash::Sha256).toHex());

    // The note holds a comma and double quotes, so the CSV check further down exercises field
    // quoting.
    CliProcess::Result r = cli.run({"write", "--port", sim.linkPath(), file, "--tag", "SN-0001",
                                    "--note", "first unit, \"A\" side"});
    QCOMPARE(r.exitCode, 0);
    // A successful write must print nothing on stderr.
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    r = cli.run({"read", "--port", sim.linkPath(), "-q", "-o", m_dir.filePath("back.dat")});
    QCOMPARE(r.exitCode, 0);
    // A port path that does not exist: the verify cannot connect and exits 3, yet it must still
    // leave a record.
    r = cli.run({"verify", "--port", m_dir.filePath("no-such-device"), file, "--tag", "SN-0002"});
    QCOMPARE(r.exitCode, 3);

    // The dump is taken after the write and the read. The write put sample(0) there and verified
    // it, so both records' read values must equal this table.
    const std::optional<SimProcess::Dump> dump = sim.dump();
    QVERIFY(dump);
    r = cli.run({"history", "--json"});
    QCOMPARE(r.exitCode, 0);
    const QList<QJsonObject> list = records(r);
    // Three commands give three records; the verify that never connected counts like the others.
    QCOMPARE(list.size(), 3);
    // Newest first.
    QCOMPARE(list.at(0).value("operation").toString(), QStringLiteral("verify"));
    QCOMPARE(list.at(0).value("outcome").toString(), QStringLiteral("no-connection"));
    QCOMPARE(list.at(0).value("connected").toBool(), false);
    QCOMPARE(list.at(1).value("operation").toString(), QStringLiteral("read"));
    // The read record's read values are what the simulator holds.
    QCOMPARE(readValues(list.at(1)), tableOf(*dump));
    const QJsonObject write = list.at(2);
    QCOMPARE(write.value("operation").toString(), QStringLiteral("write"));
    QCOMPARE(write.value("outcome").toString(), QStringLiteral("ok"));
    QCOMPARE(write.value("tag").toString(), QStringLiteral("SN-0001"));
    QCOMPARE(write.value("note").toString(), QStringLiteral("first unit, \"A\" side"));
    QCOMPARE(write.value("origin").toString(), QStringLiteral("command-line"));
    QCOMPARE(write.value("model_code").toInt(), 1428);
    // The port is recorded exactly as it was given on the command line.
    QCOMPARE(write.value("port").toString(), sim.linkPath());
    // The file's name without its folder, as every job and front records it.
    QCOMPARE(write.value("file_name").toString(), QFileInfo(file).fileName());
    // This is the hash of the file's bytes. The record's own "sha256" is a different field, used
    // below.
    QCOMPARE(write.value("file_sha256").toString(), fileSha);
    QCOMPARE(write.value("verified").toBool(), true);
    QCOMPARE(readValues(write), tableOf(*dump));
    // For every item of the write: sent ok, read back ok, and the expected value (from the file)
    // equal to the value read.
    for (const QJsonValue &item : write.value("items").toArray()) {
        QCOMPARE(item["write"].toString(), QStringLiteral("ok"));
        QCOMPARE(item["read_verdict"].toString(), QStringLiteral("ok"));
        QCOMPARE(item["expected"].toInt(), item["read"].toInt());
    }

    r = cli.run({"history", "--tag", "SN-0001", "--csv"});
    QCOMPARE(r.exitCode, 0);
    // CSV rows end in CR LF. The header plus the one SN-0001 record gives two lines.
    const QStringList lines = r.outText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).startsWith(QLatin1String("id,uuid,time_utc,")));
    // The note field is wrapped in double quotes and each inner quote is doubled, so first unit,
    // "A" side becomes "first unit, ""A"" side".
    QVERIFY2(lines.at(1).contains(QLatin1String(",SN-0001,\"first unit, \"\"A\"\" side\",ok,")),
             qPrintable(lines.at(1)));
    r = cli.run({"history", "--outcome", "no-connection"});
    // Plain text output is one header line plus one line per record. Only the verify matches the
    // outcome no-connection, so two lines are expected.
    QCOMPARE(r.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2);
    QVERIFY(r.outText().contains(QLatin1String("SN-0002")));
    // The port filter drops the verify, which used another path. Of the write and the read that
    // remain, --limit 1 keeps the newest, the read.
    r = cli.run({"history", "--port", sim.linkPath(), "--since", "2000-01-01", "--limit", "1"});
    QCOMPARE(r.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2);
    QVERIFY(r.outText().contains(QLatin1String(" read ")));

    const QString id = QString::number(write.value("id").toInteger());
    // show takes the numeric id from the JSON listing.
    r = cli.run({"history", "show", id});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.outText().contains(QLatin1String("Tag: SN-0001")));
    // show prints the record's own sha256, not the file's hash.
    QVERIFY(r.outText().contains(write.value("sha256").toString()));
    QVERIFY(r.outText().contains(QLatin1String("Y25")));
    r = cli.run({"history", "check"});
    QCOMPARE(r.exitCode, 0);
    // check reports how many records it walked; all three are expected.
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
    // ports is how many simulators the command gets. compare alone takes two and leaves one record
    // per port.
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
    // --json makes the tool print one JSON line per port, and each line names the record it left.
    QStringList arguments{command, "--json", "--tag", "named"};
    for (int i = 0; i < ports; ++i) {
        sims.push_back(std::make_unique<SimProcess>());
        QVERIFY2(sims.back()->start(), qPrintable(sims.back()->errorString()));
        arguments << "--port" << sims.back()->linkPath();
    }
    // read takes no input file. The other commands get sample(5).
    if (command != QLatin1String("read"))
        arguments << writeFile(QStringLiteral("named.dat"), sample(5));
    const CliProcess::Result r = cli.run(arguments);
    // The exit code is left unchecked, because only the link between each line and its record
    // matters here. The message shows stderr if the run did not finish.
    QVERIFY2(r.finished, r.err.constData());
    const QList<QJsonObject> history = records(cli.run({"history", "--json"}));
    // One record per simulator, so compare leaves two.
    QCOMPARE(history.size(), ports);
    for (const auto &sim : sims) {
        // jsonFor picks the line belonging to this simulator's port.
        const QJsonObject line = r.jsonFor(sim->linkPath());
        const QJsonObject named = line.value("record").toObject();
        QCOMPARE(named.value("stored").toString(), QStringLiteral("local"));
        // Records are found by port rather than by position, so the check holds whichever order
        // history lists them in.
        const auto it = std::find_if(history.cbegin(), history.cend(), [&](const QJsonObject &h) {
            return h.value("port").toString() == sim->linkPath();
        });
        QVERIFY(it != history.cend());
        // The line names the very record history keeps for that port's job.
        QCOMPARE(named.value("id").toInteger(), it->value("id").toInteger());
        QCOMPARE(named.value("uuid").toString(), it->value("uuid").toString());
        QCOMPARE(named.value("hash").toString(), it->value("sha256").toString());
        // 64 characters is the length of a SHA-256 digest in hex.
        QCOMPARE(named.value("hash").toString().size(), 64);
        // The record's outcome and the line's outcome must be the same word.
        QCOMPARE(it->value("outcome").toString(), line.value("outcome").toString());
    }
}

void tst_cli_records::writeAsFound()
{
    CliProcess cli;
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    // A first plain write puts sample(2) into the simulator, so the table found by the as-found
    // write is known and differs from sample(9).
    QCOMPARE(cli.run({"write", "--port", sim.linkPath(), writeFile("before.dat", sample(2)), "-q"})
                 .exitCode,
             0);
    const std::optional<SimProcess::Dump> before = sim.dump();
    QVERIFY(before);
    const PointTable found = tableOf(*before);
    const PointTable file = sample(9);
    // If found equalled the file, the as-found and read values below could not be told apart.
    QVERIFY(found != file);

    const CliProcess::Result r = cli.run(
        {"write", "--port", sim.linkPath(), writeFile("after.dat", file), "--as-found", "--json"});
    // The as-found write reads the old table, writes the file and succeeds.
    QCOMPARE(r.exitCode, 0);
    const QJsonObject line = r.jsonFor(sim.linkPath());
    QCOMPARE(line.value("outcome").toString(), QStringLiteral("ok"));
    const std::optional<SimProcess::Dump> after = sim.dump();
    QVERIFY(after);
    // The simulator now holds the file's values.
    QCOMPARE(tableOf(*after), file);
    for (const QJsonValue &item : line.value("items").toArray()) {
        const int k = item["item"].toInt();
        // Per item, as_found is the value held before the write and read is the value after it,
        // the file's.
        QCOMPARE(item["as_found"].toInt(-9999), int(found.value(k)));
        QCOMPARE(item["read"].toInt(-9999), int(file.value(k)));
    }

    // --limit 1 returns the newest record, the as-found write; its id must match the one its line
    // named.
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
    // Only the first item is checked for the absent as_found key.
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
    // Exit 4, outcome items-failed: the tool refuses to write when it could not read the whole
    // as-found table.
    QCOMPARE(r.exitCode, 4);
    const QJsonObject line = r.jsonFor(sim.linkPath());
    QCOMPARE(line.value("outcome").toString(), QStringLiteral("items-failed"));
    QVERIFY2(r.errText().contains(QLatin1String("nothing was written")), qPrintable(r.errText()));
    for (const QJsonValue &item : line.value("items").toArray())
        QCOMPARE(item["write"].toString(), QStringLiteral("not-sent"));
    const std::optional<SimProcess::Dump> after = sim.dump();
    QVERIFY(after);
    // The simulator's table is unchanged.
    QCOMPARE(tableOf(*after), tableOf(*before));
    const QList<QJsonObject> history = records(cli.run({"history", "--json"}));
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.at(0).value("outcome").toString(), QStringLiteral("items-failed"));
    // toString of an absent key is also an empty string, so this passes whether the record leaves
    // as_found out or keeps it empty.
    QCOMPARE(history.at(0).value("as_found").toString(), QString());
}

void tst_cli_records::oneIdentificationPerCommand_data()
{
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<QStringList>("command");  // the port and the file are added
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<int>("exitCode");
    // valueWrites is how many point requests of kind P the simulator must receive. all means one
    // per item.
    QTest::addColumn<int>("valueWrites");

    // all is the last item's number, i.e. one write per item for a full write.
    const int all = PointTable::kLastItem;
    // A read sends no value writes.
    QTest::newRow("read") << QStringList() << QStringList{"read"} << false << 0 << 0;
    QTest::newRow("write --no-verify")
        << QStringList() << QStringList{"write", "--no-verify"} << true << 0 << all;
    QTest::newRow("write") << QStringList() << QStringList{"write"} << true << 0 << all;
    QTest::newRow("write --as-found")
        << QStringList() << QStringList{"write", "--as-found"} << true << 0 << all;
    // The simulator holds other values than the file: the verify finds differences.
    QTest::newRow("verify") << QStringList() << QStringList{"verify"} << true << 1 << 0;
    // Still checked before anything is read or written: a wrong model writes nothing.
    QTest::newRow("write --as-found, wrong model")
        << QStringList{"--model", "1234"} << QStringList{"write", "--as-found"} << true << 3 << 0;
}

// Counts identification requests among the frames the simulator received, and checks that
// identification comes before the first value write.
void tst_cli_records::oneIdentificationPerCommand()
{
    QFETCH(QStringList, simOptions);
    QFETCH(QStringList, command);
    QFETCH(bool, withFile);
    QFETCH(int, exitCode);
    QFETCH(int, valueWrites);
    CliProcess cli;
    SimProcess sim;
    QVERIFY2(sim.start(simOptions), qPrintable(sim.errorString()));
    QStringList arguments = command;
    arguments << "--port" << sim.linkPath() << "-q";
    if (withFile)
        arguments << writeFile(QStringLiteral("ident.dat"), sample(5));
    const CliProcess::Result r = cli.run(arguments);
    // The exit code differs by row: 1 for a verify that finds differences, 3 for the wrong model.
    QCOMPARE(r.exitCode, exitCode);

    // The identification check is the enabling write (0000) and the model read (0030).
    int enablingWrites = 0;
    int modelReads = 0;
    int firstModelRead = -1;
    int firstValueWrite = -1;
    const QList<QByteArray> frames = sim.receivedFrames();
    for (int i = 0; i < frames.size(); ++i) {
        const QByteArray &frame = frames.at(i);
        // The body runs from after the frame's first byte up to the ETX byte (0x03), or to the end
        // when there is none.
        const int etx = frame.indexOf('\x03');
        const QString body = QString::fromLatin1(frame.mid(1, etx < 0 ? -1 : etx - 1));
        // The request kind sits at body index 2 and the command number at indices 3 to 6. For a
        // body "abP1001xyz" that gives kind 'P' and number "1001".
        const QString commNo = body.mid(3, 4);
        if (commNo == QLatin1String("0000"))
            ++enablingWrites;
        // The increment happens inside the condition, so firstModelRead keeps the index of the
        // first model read only.
        if (commNo == QLatin1String("0030") && ++modelReads == 1)
            firstModelRead = i;
        const bool point =
            commNo.startsWith(QLatin1String("10")) || commNo.startsWith(QLatin1String("11"));
        if (firstValueWrite < 0 && point && body.at(2) == QLatin1Char('P'))
            firstValueWrite = i;
    }
    // Exactly one enabling write and one model read per command, whether it reads, writes, reads
    // then writes, or stops at a wrong model.
    QCOMPARE(enablingWrites, 1);
    QCOMPARE(modelReads, 1);
    // The simulator's own count of kind-P point requests must equal the row's figure.
    QCOMPARE(sim.pointRequests(QLatin1Char('P')), valueWrites);
    // With no value writes, firstValueWrite stays -1, so the order check is made only when writes
    // are expected.
    if (valueWrites > 0)
        QVERIFY(firstModelRead >= 0 && firstModelRead < firstValueWrite);
}

void tst_cli_records::recordVerdictsMatchTheLine_data()
{
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<bool>("verify");
    // The verdict columns refer to item X9, found at items index 8 in both the line and the
    // record.
    QTest::addColumn<QString>("lineVerdict");  // X9's, on the command line
    QTest::addColumn<QString>("recordWrite");  // X9's write verdict in the record
    // The converter stored X9; only its acknowledgement was spoiled, and the read-back shows it.
    QTest::newRow("write reply spoiled") << QStringList{"--spoil-bcc", "1009:write"} << true << "ok"
                                         << "confirmed";
    // Without a read-back, a spoiled acknowledgement leaves the write unconfirmed, and the line
    // and the record agree.
    QTest::newRow("write reply spoiled, no read-back")
        << QStringList{"--spoil-bcc", "1009:write"} << false << "unconfirmed"
        << "unconfirmed";
    // A spoiled read-back reply makes X9's line verdict invalid-reply, while its write step in the
    // record stays ok.
    QTest::newRow("read-back reply spoiled")
        << QStringList{"--spoil-bcc", "1009:read"} << true << "invalid-reply"
        << "ok";
    // --refuse without a code gives refused:3 in this row; with a code, that code is reported.
    QTest::newRow("refused") << QStringList{"--refuse", "1009"} << true << "refused:3"
                             << "refused:3";
    QTest::newRow("refused with code 4") << QStringList{"--refuse", "1009:4"} << true << "refused:4"
                                         << "refused:4";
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
    // --no-verify drops the read-back step, which changes how the spoiled-write row is judged.
    if (!verify)
        arguments << "--no-verify";
    const CliProcess::Result r = cli.run(arguments);
    // Only finished is required, because refused and spoiled rows end with non-zero codes.
    QVERIFY(r.finished);
    const QJsonObject line = r.jsonFor(sim.linkPath());
    const QList<QJsonObject> history = records(cli.run({"history", "--json"}));
    QCOMPARE(history.size(), 1);
    const QJsonObject record = history.at(0);
    QCOMPARE(record.value("outcome").toString(), line.value("outcome").toString());
    const QJsonArray lineItems = line.value("items").toArray();
    const QJsonArray recordItems = record.value("items").toArray();
    // Both the line and the record list every item, one entry each.
    QCOMPARE(recordItems.size(), PointTable::kLastItem);
    QCOMPARE(lineItems.size(), PointTable::kLastItem);
    // Item by item the same words under the same keys: values, steps, codes and verdict.
    for (int i = 0; i < PointTable::kLastItem; ++i) {
        const QString name = lineItems.at(i)["name"].toString();
        QVERIFY2(recordItems.at(i) == lineItems.at(i),
                 qPrintable(QStringLiteral("%1: record %2, line %3")
                                .arg(name,
                                     QString::fromUtf8(QJsonDocument(recordItems.at(i).toObject())
                                                           .toJson(QJsonDocument::Compact)),
                                     QString::fromUtf8(QJsonDocument(lineItems.at(i).toObject())
                                                           .toJson(QJsonDocument::Compact)))));
    }
    // Index 8 is the ninth item, X9, the one the simulator options target.
    QCOMPARE(lineItems.at(8)["verdict"].toString(), lineVerdict);
    QCOMPARE(recordItems.at(8)["verdict"].toString(), lineVerdict);
    // The record's write step for X9 can differ from its verdict, as in the spoiled-reply rows.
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
    // The device job does not depend on its record: exit 0, outcome ok.
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.jsonFor(sim.linkPath()).value("outcome").toString(), QStringLiteral("ok"));
    const QJsonObject named = r.jsonFor(sim.linkPath()).value("record").toObject();
    // stored is none and there is no id, because no record exists for the line to point to.
    QCOMPARE(named.value("stored").toString(), QStringLiteral("none"));
    QVERIFY(!named.contains("id"));
    QVERIFY2(r.errText().contains(QLatin1String("record was not stored")), qPrintable(r.errText()));
    const std::optional<SimProcess::Dump> dump = sim.dump();
    QVERIFY(dump);
    // The write really reached the simulator despite the storage failure.
    QCOMPARE(tableOf(*dump), table);
    const CliProcess::Result h = cli.run({"history"});
    // history itself cannot open the database, so it fails with exit 3.
    QCOMPARE(h.exitCode, 3);
    QVERIFY(h.errText().contains(QLatin1String("cannot be read")));
}

void tst_cli_records::editedRecordIsNamed()
{
    CliProcess cli;
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    // Three reads tagged T0, T1 and T2, so T1 is the second record, the one the check names.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(
            cli.run({"read", "--port", sim.linkPath(), "-q", "--tag", QStringLiteral("T%1").arg(i)})
                .exitCode,
            0);
    {
        // The connection lives inside this block, so the QSqlDatabase copy is destroyed before
        // removeDatabase. Qt warns when a connection is removed while a copy is still in use.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit"));
        db.setDatabaseName(cli.dataFolder() + QStringLiteral("/records.sqlite"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        // The stored content changes but the record's hash does not, which check must detect.
        QVERIFY(q.exec(QStringLiteral("UPDATE records SET tag = 'T9' WHERE tag = 'T1'")));
        QCOMPARE(q.numRowsAffected(), 1);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("edit"));
    const CliProcess::Result r = cli.run({"history", "check"});
    // Exit 6 means check found a changed record.
    QCOMPARE(r.exitCode, 6);
    // The error text opens by naming the record, so a script can find it.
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
    // The same test runs against one SQLite file and against one PostgreSQL database.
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
        // A fresh database on the cluster. Its connection text becomes the tool's Records/Database
        // setting, so records go there instead of the local file.
        const auto server = PgTestServer::createDatabase(&error);
        QVERIFY2(server, qPrintable(error));
        cli.setSetting(QStringLiteral("Records/Database"), server->text());
    }
    std::vector<std::unique_ptr<SimProcess>> sims;
    // The processes are QProcess objects started directly, each one before any is waited on, so
    // all the appends overlap.
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int i = 0; i < kWriters; ++i) {
        sims.push_back(std::make_unique<SimProcess>());
        QVERIFY2(sims.back()->start(), qPrintable(sims.back()->errorString()));
    }
    for (int i = 0; i < kWriters; ++i) {
        auto p = std::make_unique<QProcess>();
        // Each writer gets cli's environment, so it runs with the same settings as cli's own
        // commands.
        p->setProcessEnvironment(cli.environment());
        p->start(CliProcess::path(), {"write", "--port", sims.at(std::size_t(i))->linkPath(),
                                      writeFile(QStringLiteral("c%1.dat").arg(i), sample(i)), "-q",
                                      "--tag", QStringLiteral("C%1").arg(i)});
        writers.push_back(std::move(p));
    }
    for (int i = 0; i < kWriters; ++i) {
        QProcess &p = *writers.at(std::size_t(i));
        // Each writer gets up to 120 seconds to finish.
        QVERIFY(p.waitForFinished(120000));
        const QByteArray err = p.readAllStandardError();
        // "locked" is checked first so a lock error has its own failing assertion. The empty check
        // after it catches any other stderr text.
        QVERIFY2(!err.contains("locked"), err.constData());
        QVERIFY2(err.isEmpty(), err.constData());
        QCOMPARE(p.exitCode(), 0);
    }
    const CliProcess::Result r = cli.run({"history", "--json"});
    QCOMPARE(r.exitCode, 0);
    const QList<QJsonObject> list = records(r);
    // One record per writer; none lost and none duplicated.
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
        // Each simulator holds its own file's values, so the writers did not cross ports.
        QCOMPARE(tableOf(*dump), sample(i));
    }
    const CliProcess::Result check = cli.run({"history", "check"});
    QCOMPARE(check.exitCode, 0);
    // check walks all eight records and finds the chain whole despite the concurrent appends.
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
    // A read with --json and a tag, so its line says where the record went.
    const auto job = [&](const QString &tag) {
        return cli.run({"read", "--port", sim.linkPath(), "-q", "--json", "--tag", tag});
    };
    // Pulls the record's stored word from the job's line.
    const auto stored = [&](const CliProcess::Result &r) {
        return r.jsonFor(sim.linkPath()).value("record").toObject().value("stored").toString();
    };
    QString spooledUuid;
    CliProcess::Result r = job(QStringLiteral("before"));
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    // With the server up, the record goes to the shared database.
    QCOMPARE(stored(r), QStringLiteral("shared"));

    {
        // Started again however this block ends, so a failure here leaves the cluster up.
        struct Restart {
            ~Restart() { PgTestServer::start(); }
        } restart;
        // With the cluster stopped, each job still exits 0 and its record goes to the local spool.
        QVERIFY(PgTestServer::stop());
        r = job(QStringLiteral("while away 1"));
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.errText().contains(QLatin1String("local spool")), qPrintable(r.errText()));
        QCOMPARE(stored(r), QStringLiteral("spool"));
        // The spool's own number is no id of the shared database, where history show looks.
        const QJsonObject spooled = r.jsonFor(sim.linkPath()).value("record").toObject();
        QVERIFY2(!spooled.contains("id"), qPrintable(QJsonDocument(spooled).toJson()));
        QVERIFY(!spooled.contains("hash"));
        // The first spooled record is numbered 1 in the spool.
        QCOMPARE(spooled.value("spool_id").toInteger(), 1);
        QVERIFY(!spooled.value("uuid").toString().isEmpty());
        // The uuid is kept so the record can be found again after the push.
        spooledUuid = spooled.value("uuid").toString();
        r = job(QStringLiteral("while away 2"));
        QCOMPARE(r.exitCode, 0);
        // push with the server down exits 3, and both spooled records stay where they are.
        r = cli.run({"history", "push"});
        QCOMPARE(r.exitCode, 3);
        QVERIFY2(r.outText().contains(QLatin1String("still in the local spool: 2.")),
                 qPrintable(r.outText()));
    }
    // Restart's destructor has brought the cluster back, so the push moves both records.
    r = cli.run({"history", "push"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.outText().contains(QLatin1String("shared database: 2;")), qPrintable(r.outText()));
    // A second push has nothing left to move and exits 0.
    r = cli.run({"history", "push"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.outText().contains(QLatin1String("shared database: 0;")));
    r = cli.run({"history", "--json"});
    const QList<QJsonObject> list = records(r);
    QCOMPARE(list.size(), 3);
    QStringList tags;
    for (const QJsonObject &o : list)
        tags << o.value("tag").toString();
    // Listed newest first: the two pushed records follow their job order, after the one stored
    // directly.
    QCOMPARE(tags, (QStringList{"while away 2", "while away 1", "before"}));
    QCOMPARE(cli.run({"history", "check"}).exitCode, 0);
    // Pushed, the record is found by the uuid its job's line gave.
    r = cli.run({"history", "show", spooledUuid, "--json"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.json().value(0).value("tag").toString(), QStringLiteral("while away 1"));
}

namespace {
// A connection of the cluster's superuser to one test database, held open by the test.
class AdminConnection {
public:
    // Qt keys connections by name, and two instances on the same database need different ones. The
    // shared counter gives, for example, "admin-db-1" to the holder and "admin-db-2" to the
    // watcher.
    explicit AdminConnection(const QString &database)
        : m_name(QStringLiteral("admin-%1-%2").arg(database).arg(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        // Host, port and admin user name come from the environment; no password is set here.
        db.setHostName(qEnvironmentVariable("KURVIX_TEST_PG_HOST"));
        db.setPort(qEnvironmentVariableIntValue("KURVIX_TEST_PG_PORT"));
        db.setDatabaseName(database);
        db.setUserName(qEnvironmentVariable("KURVIX_TEST_PG_ADMIN"));
        // Whether the connection opened is remembered for isOpen.
        m_open = db.open();
    }
    ~AdminConnection()
    {
        // database(m_name) returns a temporary copy that is gone before removeDatabase runs.
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool isOpen() const { return m_open; }
    bool exec(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        // Returns false when the statement fails.
        return q.exec(sql);
    }
    // A number from a query of one value; -1 when it failed.
    qint64 number(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        // Returns -1 when the statement fails or produces no row.
        return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
    }

private:
    // The counter is shared by all instances and only grows, so names are never reused within a
    // run.
    static inline int s_count = 0;
    QString m_name;
    bool m_open = false;
};
}  // namespace

void tst_cli_records::slowSharedDatabase_data()
{
    // stopSignals is how many SIGINTs are sent to the tool while its record waits on the lock.
    QTest::addColumn<int>("stopSignals");
    QTest::newRow("the store outlasts the wait") << 0;
    QTest::newRow("Ctrl+C while the record waits") << 1;
    QTest::newRow("Ctrl+C twice while the record waits") << 2;
}

void tst_cli_records::slowSharedDatabase()
{
    QFETCH(int, stopSignals);
    if (!PgTestServer::available())
        QSKIP(qPrintable(PgTestServer::skipReason()));
    QString error;
    const auto server = PgTestServer::createDatabase(&error);
    QVERIFY2(server, qPrintable(error));
    CliProcess cli;
    cli.setSetting(QStringLiteral("Records/Database"), server->text());
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));

    // Another session holds the records table: the tool's append waits for it.
    AdminConnection holder(server->database);
    AdminConnection watcher(server->database);
    QVERIFY(holder.isOpen() && watcher.isOpen());
    // The lock is taken inside an open transaction, so it lasts until the ROLLBACK further down.
    QVERIFY(holder.exec(QStringLiteral("BEGIN")));
    QVERIFY(holder.exec(QStringLiteral("LOCK TABLE records IN ACCESS EXCLUSIVE MODE")));
    // start returns at once, leaving the tool running while the test acts on it.
    cli.start({"read", "--port", sim.linkPath(), "-q", "--json", "--tag", "slow"});
    QProcess &p = cli.process();
    // True when exactly one session with application name kurvix7 waits on a lock in this
    // database. number's -1 on failure counts as not waiting.
    const auto waitingOnTheLock = [&watcher] {
        return watcher.number(QStringLiteral(
                   "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                   "AND application_name = 'kurvix7' AND wait_event_type = 'Lock'")) == 1;
    };
    // The signals are sent only once the tool is seen blocked on the lock.
    QTRY_VERIFY_WITH_TIMEOUT(waitingOnTheLock(), 60000);
    QByteArray err;
    QByteArray out;
    if (stopSignals == 0) {
        // The line comes once the tool stops waiting for the record, before it is stored.
        QTRY_VERIFY_WITH_TIMEOUT((out += p.readAllStandardOutput()).contains('\n'), 60000);
        QCOMPARE(p.state(), QProcess::Running);
    }
    const QByteArray stopping =
        "the program ends once the jobs have stopped and their records "
        "are stored";
    for (int i = 1; i <= stopSignals; ++i) {
        // SIGINT is sent to the tool's process id, which the call must accept (return 0).
        QCOMPARE(::kill(pid_t(p.processId()), SIGINT), 0);
        // Each signal is answered, none ends the tool while its record waits.
        QTRY_VERIFY_WITH_TIMEOUT((err += p.readAllStandardError()).count(stopping) == i, 20000);
        QVERIFY2(p.state() == QProcess::Running, err.constData());
    }
    // Still waiting after the signals, so none of them made the tool give up the append.
    QVERIFY(waitingOnTheLock());
    // ROLLBACK releases the lock, and the tool's append proceeds.
    QVERIFY(holder.exec(QStringLiteral("ROLLBACK")));
    CliProcess::Result r = cli.finish();
    // Output already drained before finish is put back in front, so the checks see everything the
    // tool printed.
    r.out.prepend(out);
    r.err.prepend(err);
    QVERIFY(r.finished);
    // Signal 0: the tool ended on its own, not by the SIGINTs.
    QCOMPARE(r.signal, 0);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QJsonObject record = r.jsonFor(sim.linkPath()).value("record").toObject();
    if (stopSignals == 0) {
        // Not "none", which says it was stored nowhere.
        QCOMPARE(record.value("stored").toString(), QStringLiteral("pending"));
        QVERIFY2(r.errText().contains(QLatin1String("still being stored")), r.err.constData());
    }
    // In every row the record must end up stored somewhere.
    QVERIFY(record.value("stored").toString() != QLatin1String("none"));
    // Stored, once, in the shared database before the tool ended.
    QCOMPARE(watcher.number(QStringLiteral("SELECT count(*) FROM records WHERE tag = 'slow'")), 1);
    const CliProcess::Result shown = cli.run({"history", "--json", "--tag", "slow"});
    QCOMPARE(shown.exitCode, 0);
    QCOMPARE(shown.json().size(), 1);
    QCOMPARE(shown.json().at(0).value("outcome").toString(), QStringLiteral("ok"));
    // history shows the same record, by uuid, as the one the job's line named.
    QCOMPARE(shown.json().at(0).value("uuid").toString(), record.value("uuid").toString());
}

void tst_cli_records::changedSpoolRecordIsNotPushed()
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
    {
        struct Restart {
            ~Restart() { PgTestServer::start(); }
        } restart;
        // Both reads run with the cluster stopped, so both records go to the spool.
        QVERIFY(PgTestServer::stop());
        for (const char *tag : {"kept", "edited"})
            QCOMPARE(cli.run({"read", "--port", sim.linkPath(), "-q", "--tag", tag}).exitCode, 0);
    }
    // The spooled record's content changed after it was stored, its hash left as it was.
    const QString spool = cli.dataFolder() + QStringLiteral("/records-spool.sqlite");
    {
        // Scoped like the edit in editedRecordIsNamed, so the connection copy is gone before
        // removeDatabase.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("spool-edit"));
        db.setDatabaseName(spool);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(
            q.exec(QStringLiteral("UPDATE records SET outcome = 'differences' "
                                  "WHERE tag = 'edited'")));
        QCOMPARE(q.numRowsAffected(), 1);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("spool-edit"));

    CliProcess::Result r = cli.run({"history", "push"});
    // push exits 3 because one record could not be moved. The error names it by its spool number.
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.errText().contains(QLatin1String("Record 2 in the local spool was changed after it "
                                                "was stored")),
             qPrintable(r.errText()));
    // The untouched record is moved anyway; the changed one is left behind.
    QVERIFY2(r.outText().contains(QLatin1String("Records moved to the shared database: 1;")),
             qPrintable(r.outText()));
    QVERIFY2(r.outText().contains(QLatin1String("still in the local spool: 1.")),
             qPrintable(r.outText()));
    // The shared database has the untouched one only, its chain whole; the other stays.
    r = cli.run({"history", "--json"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.json().size(), 1);
    QCOMPARE(r.json().at(0).value("tag").toString(), QStringLiteral("kept"));
    // The shared chain holds only the untouched record and checks clean.
    QCOMPARE(cli.run({"history", "check"}).exitCode, 0);
    r = cli.run({"history", "push"});
    // The changed record stays in the spool, so every later push moves nothing and still exits 3.
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.outText().contains(QLatin1String("Records moved to the shared database: 0;")),
             qPrintable(r.outText()));
}

void tst_cli_records::unreadableRowIsSaidSo()
{
    CliProcess cli;
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    // Three reads tagged U1, U2 and U3.
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(
            cli.run({"read", "--port", sim.linkPath(), "-q", "--tag", QStringLiteral("U%1").arg(i)})
                .exitCode,
            0);
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("spoil"));
        // The tool's local records file is edited directly.
        db.setDatabaseName(cli.dataFolder() + QStringLiteral("/records.sqlite"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        // A time no program writes (an outcome word it never writes the database refuses).
        QVERIFY(q.exec(QStringLiteral("UPDATE records SET recorded_at = 'soon' WHERE id = 2")));
        // Exactly record 2 now holds a time the tool cannot read.
        QCOMPARE(q.numRowsAffected(), 1);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("spoil"));
    // The same message is expected from the list and from show.
    const QString said = QStringLiteral("Record 2 cannot be read");

    CliProcess::Result r = cli.run({"history"});
    // history exits 3 but still prints every row it can.
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.errText().contains(said), qPrintable(r.errText()));
    const QStringList rows = r.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A header line plus three record lines.
    QCOMPARE(rows.size(), 4);
    // Newest first: 3, 2, 1. Row 2 holds its number and the word, none of its defaults.
    QCOMPARE(rows.at(2).simplified(), QStringLiteral("2 unreadable"));
    QVERIFY(rows.at(1).contains(QLatin1String("U3")));
    QVERIFY(rows.at(3).contains(QLatin1String("U1")));

    r = cli.run({"history", "--json"});
    // The JSON listing also exits 3 and keeps all three entries.
    QCOMPARE(r.exitCode, 3);
    const QList<QJsonObject> list = r.json();
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(1).value("id").toInteger(), 2);
    // The unreadable entry carries only its id and the unreadable flag.
    QCOMPARE(list.at(1).value("unreadable").toBool(), true);
    QVERIFY(!list.at(1).contains("outcome"));
    QVERIFY(!list.at(1).contains("items"));
    QCOMPARE(list.at(0).value("outcome").toString(), QStringLiteral("ok"));

    r = cli.run({"history", "--csv"});
    QCOMPARE(r.exitCode, 3);
    const QStringList csv = r.outText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The CSV has a header plus three rows. Row 2 is marked unreadable and shows no ok outcome.
    QCOMPARE(csv.size(), 4);
    QVERIFY2(csv.at(2).startsWith(QLatin1String("2,")), qPrintable(csv.at(2)));
    QVERIFY2(csv.at(2).contains(QLatin1String(",unreadable,")), qPrintable(csv.at(2)));
    QVERIFY2(!csv.at(2).contains(QLatin1String(",ok,")), qPrintable(csv.at(2)));

    r = cli.run({"history", "show", "2"});
    QCOMPARE(r.exitCode, 3);
    // show of the unreadable record prints nothing on stdout and explains on stderr.
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.errText().contains(said), qPrintable(r.errText()));
    // A readable record can still be shown.
    r = cli.run({"history", "show", "3", "--json"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.json().value(0).value("tag").toString(), QStringLiteral("U3"));
}

void tst_cli_records::killedMidWriteIsRecordedInterrupted()
{
    CliProcess cli;
    SimProcess sim;
    // A slow baud rate and delayed replies stretch the write so it can be killed partway through.
    QVERIFY2(sim.start({"--baud", "9600", "--delay", "40"}), qPrintable(sim.errorString()));
    const std::optional<SimProcess::Dump> before = sim.dump();
    QVERIFY(before);
    const PointTable table = sample(9);
    cli.start({"write", "--port", sim.linkPath(), writeFile("cut.dat", table), "--tag", "SN-9"});
    // Waits until at least eight value writes have reached the simulator.
    QTRY_VERIFY_WITH_TIMEOUT(sim.pointRequests(QLatin1Char('P')) >= 8, 30000);
    // The program dies with no chance to say anything: no record, only its journal entry.
    QCOMPARE(::kill(pid_t(cli.process().processId()), SIGKILL), 0);
    // finish reports that the process ended by SIGKILL.
    QCOMPARE(cli.finish().signal, SIGKILL);
    const std::optional<SimProcess::Dump> after = sim.dump();
    QVERIFY(after);

    // The next start of any program that opens the records, history too, records it, once,
    // and says so.
    const CliProcess::Result next = cli.run({"history", "--json"});
    QVERIFY2(next.errText().contains(QLatin1String("recorded as interrupted")),
             qPrintable(next.errText()));
    // The interrupted job appears as exactly one record.
    QCOMPARE(records(next).size(), 1);
    // A later run does not report it again.
    QVERIFY(!cli.run({"info", "--port", sim.linkPath()})
                 .errText()
                 .contains(QLatin1String("interrupted")));
    const QList<QJsonObject> history = records(cli.run({"history", "--json"}));
    // A second listing still holds one record, so the interruption is recorded once only.
    QCOMPARE(history.size(), 1);
    const QJsonObject record = history.at(0);
    QCOMPARE(record.value("outcome").toString(), QStringLiteral("interrupted"));
    // What the journal saw before the first write: the converter answered, of our model.
    QCOMPARE(record.value("connected").toBool(), true);
    QCOMPARE(record.value("model_code").toInt(), 1428);
    QVERIFY(!record.value("device").toString().isEmpty());
    const QString shown =
        cli.run({"history", "show", QString::number(record.value("id").toInteger())}).outText();
    // show prints the connection line on its own line.
    QVERIFY2(shown.contains(QLatin1String("\nConnection: yes\n")), qPrintable(shown));
    QCOMPARE(record.value("tag").toString(), QStringLiteral("SN-9"));
    QCOMPARE(record.value("file_name").toString(), QStringLiteral("cut.dat"));
    // Every write that went out may be in the converter; none that did not is.
    const QJsonArray items = record.value("items").toArray();
    // Every one of the 50 items is listed, sent or not.
    QCOMPARE(items.size(), 50);
    int sent = 0;
    for (const QJsonValue &item : items) {
        const int k = item["item"].toInt();
        const QString verdict = item["verdict"].toString();
        const qint16 held = after->values.at(std::size_t(k - 1));
        // An item not sent must still hold its value from before. Every other item must be
        // unconfirmed, since no reply was awaited.
        if (verdict == QLatin1String("not-sent"))
            QCOMPARE(held, before->values.at(std::size_t(k - 1)));
        else
            QCOMPARE(verdict, QStringLiteral("unconfirmed"));
        sent += verdict == QLatin1String("unconfirmed") ? 1 : 0;
        // An item that now holds the file's value, changed from before, must have been sent. When
        // the file's value equals the old one, the item proves nothing and is skipped.
        if (held == table.value(k) && held != before->values.at(std::size_t(k - 1)))
            QCOMPARE(verdict, QStringLiteral("unconfirmed"));
    }
    // At least the eight writes seen before the kill, and fewer than all 50, so the kill landed
    // mid-write.
    QVERIFY2(sent >= 8 && sent < 50, qPrintable(QString::number(sent)));
}

void tst_cli_records::fileRecordedAsRead_data()
{
    QTest::addColumn<bool>("asFound");
    QTest::newRow("write") << false;
    QTest::newRow("write --as-found") << true;
}

void tst_cli_records::fileRecordedAsRead()
{
    QFETCH(bool, asFound);
    CliProcess cli;
    SimProcess sim;
    // The slow baud rate leaves time to replace the file while the job runs.
    QVERIFY2(sim.start({"--baud", "9600"}), qPrintable(sim.errorString()));
    const QString path = writeFile(QStringLiteral("t.dat"), sample(3));
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    // These are the bytes the job reads at its start, and their hash is what the record must
    // carry.
    const QByteArray bytes = original.readAll();
    original.close();
    QStringList arguments{"write", "--port", sim.linkPath(), path, "--no-verify"};
    if (asFound)
        arguments << "--as-found";
    cli.start(arguments);
    // The file changes under the running job: the record names the bytes the job wrote.
    QTRY_VERIFY_WITH_TIMEOUT(sim.pointRequests(QLatin1Char('P')) >= 1, 30000);
    QVERIFY(!writeFile(QStringLiteral("t.dat"), sample(77)).isEmpty());
    QCOMPARE(cli.finish().exitCode, 0);
    const QList<QJsonObject> history = records(cli.run({"history", "--json"}));
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.at(0).value("file_name").toString(), QStringLiteral("t.dat"));
    // The record names the original bytes, not the file as it is now.
    QCOMPARE(
        history.at(0).value("file_sha256").toString(),
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
}

void tst_cli_records::readOutputRecordsTheBytesWritten()
{
    CliProcess cli;
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    // A file that cannot be written: the read is kept on record, with no file.
    const QString blocked = m_dir.filePath(QStringLiteral("no-such-folder/r.dat"));
    CliProcess::Result r = cli.run({"read", "--port", sim.linkPath(), "-o", blocked, "--json"});
    // Exit 2 reports the unwritable output file, while the job's outcome stays ok.
    QCOMPARE(r.exitCode, 2);
    // One word in --json and the record: the job's; the file it could not write said beside it.
    const QJsonObject line = r.jsonFor(sim.linkPath());
    // The file error names the path that could not be written.
    QVERIFY2(line.value("file_error").toString().contains(blocked),
             qPrintable(line.value("file_error").toString()));
    QList<QJsonObject> history = records(cli.run({"history", "--json"}));
    QCOMPARE(history.size(), 1);
    QCOMPARE(line.value("outcome").toString(), history.at(0).value("outcome").toString());
    QCOMPARE(line.value("outcome").toString(), QStringLiteral("ok"));
    // No file was written, so the record has neither a file name nor a file hash.
    QCOMPARE(history.at(0).value("file_name").toString(), QString());
    QCOMPARE(history.at(0).value("file_sha256").toString(), QString());

    // Written: the hash of the bytes now in the file.
    const QString out = m_dir.filePath(QStringLiteral("read-out.dat"));
    r = cli.run({"read", "--port", sim.linkPath(), "-o", out, "-q"});
    QCOMPARE(r.exitCode, 0);
    QFile file(out);
    // The file is read after the job, so the hash covers what is now on disk.
    QVERIFY(file.open(QIODevice::ReadOnly));
    history = records(cli.run({"history", "--json", "--limit", "1"}));
    QCOMPARE(history.size(), 1);
    // Only the name without its folder is recorded.
    QCOMPARE(history.at(0).value("file_name").toString(), QStringLiteral("read-out.dat"));
    QCOMPARE(history.at(0).value("file_sha256").toString(),
             QString::fromLatin1(
                 QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()));
}

void tst_cli_records::faultRows_data()
{
    // The rows the engine and the window run; a cancel at an item is the window's and the
    // engine's (the command line's signals have their own tests).
    QTest::addColumn<int>("row");
    const QList<JobFaultRow> rows = jobFaultRows();
    for (int i = 0; i < rows.size(); ++i) {
        // Only rows with no cancel point are run here; each is named by its row's name.
        if (rows.at(i).cancelAtItem == 0)
            QTest::newRow(rows.at(i).name) << i;
    }
}

void tst_cli_records::faultRows()
{
    QFETCH(int, row);
    // The row is fetched again by its index.
    const JobFaultRow f = jobFaultRows().at(row);
    using P = JobFaultRow::Plan;
    CliProcess cli;
    SimProcess sim;
    QVERIFY2(sim.start(f.simOptions), qPrintable(sim.errorString()));
    const std::optional<SimProcess::Dump> before = sim.dump();
    QVERIFY(before);
    const PointTable table = sample(11);
    const QString file = writeFile(QStringLiteral("rows.dat"), table);
    QStringList arguments;
    // The row's plan picks the command and its options. Plain Write turns the read-back off.
    switch (f.plan) {
    case P::Read:
        arguments = {"read", "--port", sim.linkPath()};
        break;
    case P::Verify:
        arguments = {"verify", "--port", sim.linkPath(), file};
        break;
    case P::Write:
        arguments = {"write", "--port", sim.linkPath(), file, "--no-verify"};
        break;
    case P::WriteReadBack:
        arguments = {"write", "--port", sim.linkPath(), file};
        break;
    case P::WriteAsFound:
        arguments = {"write", "--port", sim.linkPath(), file, "--as-found"};
        break;
    }
    // --json is added for every plan, so the line can be compared with the record.
    const CliProcess::Result r = cli.run(arguments + QStringList{"--json"});
    QVERIFY(r.finished);
    const QJsonObject line = r.jsonFor(sim.linkPath());
    QCOMPARE(line.value("outcome").toString(), QString::fromLatin1(f.outcome));
    // The line's pass flag must match what jobFaultRowPasses says for this row.
    QCOMPARE(line.value("pass").toBool(), jobFaultRowPasses(f));
    const QJsonArray lineItems = line.value("items").toArray();
    QCOMPARE(lineItems.size(), 50);
    // f.item counts from 1, so its verdict sits at index f.item - 1.
    QCOMPARE(lineItems.at(f.item - 1)["verdict"].toString(), QString::fromLatin1(f.verdict));
    // The record says what the line says, item for item.
    const QList<QJsonObject> history = records(cli.run({"history", "--json"}));
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.at(0).value("outcome").toString(), QString::fromLatin1(f.outcome));
    // The record's items array must equal the line's exactly.
    QCOMPARE(history.at(0).value("items").toArray(), lineItems);
    // Reads and verifies write nothing, and rows with --hangup-after are not dumped, so the
    // held-value check is skipped for them.
    if (f.plan == P::Read || f.plan == P::Verify || f.simOptions.contains("--hangup-after"))
        return;
    const std::optional<SimProcess::Dump> after = sim.dump();
    QVERIFY(after);
    for (const QJsonValue &item : lineItems) {
        const int k = item["item"].toInt();
        const QString wrong =
            heldDisagrees(k, item["verdict"].toString(), after->values.at(std::size_t(k - 1)),
                          table.value(k), before->values.at(std::size_t(k - 1)));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
}

// QTEST_GUILESS_MAIN runs the cases under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_cli_records)
#include "tst_cli_records.moc"
