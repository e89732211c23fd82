// kurvix7-cli as a child process against lnzp-sim on pseudo-terminals.
#include "CliProcess.h"
#include "model/DataFile.h"
#include "model/PointTable.h"
#include "platform/MessageCatalogue.h"
#include "support/ReportGroups.h"
#include "support/SimProcess.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include <signal.h>

// Runs the command-line tool as a child process against one or more simulated converters and
// checks each run from both ends: the exit code, the text on standard output and standard error,
// the JSON lines, and what the simulator afterwards holds and how many point requests it counted.
// Most tests start a SimProcess, write a data file into the shared temporary directory with
// writeFile, run the tool through the shared m_cli, then compare the simulator's dump with the
// table that was sent. The tests count 'P' point requests as writes and ' ' requests as reads.
// Tests that switch the tool's language set it back to C.UTF-8 right after their run, so later
// tests keep reading English. The stop tests start the tool without waiting, signal it mid-job,
// then collect its result with finish.
class tst_cli_sim : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every other test: without the built tool or a usable temporary directory each
    // later run would fail for that reason alone, so the suite stops here with the tool's path in
    // the message.
    void initTestCase();
    void helpAndUsage_data();
    void helpAndUsage();
    void readToStandardOutput();
    void readToFile();
    void portNameFromSettings();
    void writeThenVerify_data();
    void writeThenVerify();
    void verifyNamesDifferences_data();
    void verifyNamesDifferences();
    void compareTable();
    void writeFaultTruth_data();
    void writeFaultTruth();
    void info_data();
    void info();
    void keysInUse();
    void severalPorts_data();
    void severalPorts();
    void badFileSendsNothing_data();
    void badFileSendsNothing();
    void tooLargeFile_data();
    void tooLargeFile();
    void portThatCannotOpen_data();
    void portThatCannotOpen();
    void stopSignal_data();
    void stopSignal();
    void stopBeforeTheJob();
    void secondSignalStillRecords();
    void closedOutputEndsTheRun();

private:
    static PointTable tableOf(const SimProcess::Dump &dump);
    QString writeFile(const QString &name, const PointTable &table);
    static PointTable sampleTable();
    // Starts a write at line speed and waits until the converter has taken some of it; what the
    // converter held before, nothing when it did not get that far.
    std::optional<SimProcess::Dump> startSlowWrite(SimProcess &sim, const QStringList &extraArgs);
    // The state letter of /proc/PID/stat: R, S, T (stopped), Z...; 0 when it is gone.
    static char processState(qint64 pid);
    static QString itemName(int item);

    // Holds every data file and output file the tests write; it is shared by all tests, so file
    // names such as stop.dat are reused and their content is overwritten.
    QTemporaryDir m_dir;
    // One tool driver for the whole suite; the language rows reset its language to C.UTF-8
    // straight after their run, before any check can fail, so other tests still get English text.
    CliProcess m_cli;
};

void tst_cli_sim::initTestCase()
{
    QVERIFY2(QFileInfo::exists(CliProcess::path()), qPrintable(CliProcess::path()));
    QVERIFY(m_dir.isValid());
}

PointTable tst_cli_sim::tableOf(const SimProcess::Dump &dump)
{
    PointTable table;
    // Item k is taken from values[k - 1], so index 0 of the dump is item 1; building a PointTable
    // lets the dump be compared with a table written to a data file.
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        table.setValue(k, dump.values.at(std::size_t(k - 1)));
    return table;
}

PointTable tst_cli_sim::sampleTable()
{
    PointTable table;
    // Each item gets -100 + 23 × k: X1 is -77, X3 is -31, Y5 (item 30) is 590 and Y25 (item 50) is
    // 1050, printed as -7.7, -3.1, 59.0 and 105.0. The bad-file rows search the formatted file for
    // the -77 and 1050 lines to replace them.
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        table.setValue(k, qint16(-100 + 23 * k));
    return table;
}

QString tst_cli_sim::itemName(int item)
{
    // Items 1 to 25 are X1 to X25 and items 26 to 50 are Y1 to Y25: item 30 gives Y5, item 50
    // gives Y25.
    return item <= 25 ? QStringLiteral("X%1").arg(item) : QStringLiteral("Y%1").arg(item - 25);
}

char tst_cli_sim::processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // The file cannot be opened once the process has been reaped, which is what makes the result 0
    // after the tool has gone.
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // "pid (name) S ...": the name may hold anything, the state follows its last ')'.
    const int close = line.lastIndexOf(')');
    // The state letter is one space after the last ')': for "42 (a) b) T 1" the last ')' is at
    // index 8 and the letter at index 10, 'T'. A line with no ')' or ending too soon after it
    // gives 0.
    return close < 0 || close + 2 >= line.size() ? 0 : line.at(close + 2);
}

std::optional<SimProcess::Dump> tst_cli_sim::startSlowWrite(SimProcess &sim,
                                                            const QStringList &extraArgs)
{
    // 50 exchanges of about 60 ms: the job lasts a few seconds.
    if (!sim.start({"--baud", "9600", "--delay", "40"}))
        return std::nullopt;
    // The dump is taken before the tool starts, so it holds what the converter had before any of
    // this write reached it; stopSignal compares it with what is left after the stop.
    const std::optional<SimProcess::Dump> initial = sim.dump();
    if (!initial)
        return std::nullopt;
    // The tool is started without waiting for it, so the caller can signal it while the job runs;
    // extra arguments such as --json go after the data file.
    m_cli.start(
        QStringList{"write", "--port", sim.linkPath(), writeFile("stop.dat", sampleTable())} +
        extraArgs);
    QElapsedTimer clock;
    clock.start();
    // Ten written items show the job is under way but far from done: with about 60 ms per item,
    // some 40 items and a couple of seconds remain for a signal to land mid-write.
    while (sim.pointRequests(QLatin1Char('P')) < 10) {
        // Gives up after 30 seconds, or at once if the tool is no longer running, since no more
        // writes can come; the caller then fails on the empty optional.
        if (clock.elapsed() > 30000 || m_cli.process().state() != QProcess::Running)
            return std::nullopt;
        QTest::qWait(50);
    }
    return initial;
}

QString tst_cli_sim::writeFile(const QString &name, const PointTable &table)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // An empty path comes back when the file cannot be opened or the write fails; the content is
    // DataFile::format of the table, the same bytes readToFile expects the tool to write.
    if (!file.open(QIODevice::WriteOnly) || file.write(DataFile::format(table)) < 0)
        return {};
    return path;
}

void tst_cli_sim::helpAndUsage_data()
{
    // Each row gives the arguments, the exit code, and a piece of text that must appear on
    // standard output and on standard error; an empty expectation is contained in any text, so it
    // puts no demand on that stream.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdoutHas");
    QTest::addColumn<QString>("stderrHas");

    // The help must print this ranking of exit codes as one string; severalPorts relies on the
    // same kind of ranking when ports end differently, with 3 and 5 both outranking 4.
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "2 > 5 > 3 > 4 > 1 > 0"
                            << "";
    QTest::newRow("--help tells the signals")
        << QStringList{"--help"} << 0 << "SIGINT (Ctrl+C), SIGTERM, SIGHUP"
        << "";
    QTest::newRow("-h lists the commands") << QStringList{"-h"} << 0 << "kurvix7-cli compare"
                                           << "";
    QTest::newRow("-h lists fit") << QStringList{"-h"} << 0 << "kurvix7-cli fit DATA.csv"
                                  << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "kurvix7-cli 1.0.4"
                               << "";
    // From here on the rows are usage errors: exit code 2, a reason on standard error, and nothing
    // on standard output.
    QTest::newRow("no command") << QStringList{} << 2 << ""
                                << "No command";
    QTest::newRow("unknown command") << QStringList{"erase", "--port", "COM1"} << 2 << ""
                                     << "Unknown command: erase";
    QTest::newRow("write without file") << QStringList{"write", "--port", "COM1"} << 2 << ""
                                        << "write needs a data file";
    QTest::newRow("no port") << QStringList{"info"} << 2 << ""
                             << "No port given";
    // COM9 is rejected with the same exit code as the other usage errors, so no connection is
    // tried.
    QTest::newRow("COM9") << QStringList{"info", "--port", "COM9"} << 2 << ""
                          << "Not a port";
    // A port named twice in --ports is a usage error rather than two jobs on one device.
    QTest::newRow("port twice") << QStringList{"info", "--ports", "COM1,COM1"} << 2 << ""
                                << "Port given twice";
    QTest::newRow("-o with write")
        << QStringList{"write", "--port", "COM1", "x.dat", "-o", "y"} << 2 << ""
        << "--output is not for write; it goes with read, fit, line-job.";
    // One output file cannot serve several ports; the message is expected to mention the {port}
    // placeholder.
    QTest::newRow("several ports, one output")
        << QStringList{"read", "--ports", "COM1,COM2", "-o", "y.dat"} << 2 << ""
        << "{port}";
    // Only the word fast is looked for, not the dashes, so the check holds however the tool shows
    // the option.
    QTest::newRow("unknown option") << QStringList{"info", "--port", "COM1", "--fast"} << 2 << ""
                                    << "fast";
}

void tst_cli_sim::helpAndUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, stdoutHas);
    QFETCH(QString, stderrHas);
    const CliProcess::Result r = m_cli.run(arguments);
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.outText().contains(stdoutHas), qPrintable(r.outText()));
    QVERIFY2(r.errText().contains(stderrHas), qPrintable(r.errText()));
    // A failed parse must leave standard output empty, so a script reading it gets nothing rather
    // than part of a report.
    if (exitCode != 0)
        QVERIFY(r.out.isEmpty());
}

void tst_cli_sim::readToStandardOutput()
{
    SimProcess sim;
    // --load starts the simulator holding the sample table, so every printed value is known in
    // advance.
    QVERIFY2(sim.start({"--load", writeFile("r.dat", sampleTable())}),
             qPrintable(sim.errorString()));
    const CliProcess::Result r = m_cli.run({"read", "--port", sim.linkPath()});
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = r.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A header plus one line per item: 1 + 50.
    QCOMPARE(lines.size(), 51);
    // simplified() folds the column padding to single spaces, so the check is of words, not
    // widths.
    QCOMPARE(lines.first().simplified(), QStringLiteral("item name value"));
    const PointTable expected = sampleTable();
    // Line k holds item k because the header sits at index 0; item 1 must read "1 X1 -7.7" and
    // item 30 "30 Y5 59.0".
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        const QString name =
            k <= 25 ? QStringLiteral("X%1").arg(k) : QStringLiteral("Y%1").arg(k - 25);
        QCOMPARE(lines.at(k).simplified(), QStringLiteral("%1 %2 %3")
                                               .arg(k)
                                               .arg(name)
                                               .arg(PointTable::formatValue(expected.value(k))));
    }
    // A read asks for each item once and sends no point write.
    QCOMPARE(sim.pointRequests(QLatin1Char(' ')), 50);
    QCOMPARE(sim.pointRequests(QLatin1Char('P')), 0);
}

void tst_cli_sim::readToFile()
{
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    const QString out = m_dir.filePath(QStringLiteral("read-out.dat"));
    // -q together with -o leaves standard output empty; the values go only to the file.
    const CliProcess::Result r = m_cli.run({"read", "--port", sim.linkPath(), "-o", out, "-q"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.isEmpty(), r.out.constData());
    // The simulator was started without --load, so the expected content is rebuilt from its dump
    // taken after the read.
    const std::optional<SimProcess::Dump> dump = sim.dump();
    QVERIFY(dump);
    // The window's data file code reads what the tool wrote, byte for byte its format.
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), DataFile::format(tableOf(*dump)));
}

void tst_cli_sim::portNameFromSettings()
{
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    // COM2 is mapped to the simulator's link, so the run checks that a port name resolves through
    // the settings to that device.
    m_cli.mapPort(QStringLiteral("COM2"), sim.linkPath());
    const CliProcess::Result r = m_cli.run({"read", "--port", "COM2", "--json"});
    QCOMPARE(r.exitCode, 0);
    const QJsonObject line = r.jsonFor(QStringLiteral("COM2"));
    // The JSON line is found by the name given on the command line, while device reports the path
    // actually opened.
    QCOMPARE(line.value("device").toString(), sim.linkPath());
    QCOMPARE(line.value("outcome").toString(), QStringLiteral("ok"));
    QCOMPARE(line.value("items").toArray().size(), 50);
}

void tst_cli_sim::writeThenVerify_data()
{
    QTest::addColumn<bool>("verify");
    QTest::newRow("with read-back") << true;
    QTest::newRow("--no-verify") << false;
}

void tst_cli_sim::writeThenVerify()
{
    QFETCH(bool, verify);
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    const PointTable table = sampleTable();
    const QString path = writeFile("w.dat", table);
    QStringList args{"write", "--port", sim.linkPath(), path, "--json"};
    if (!verify)
        args << "--no-verify";
    const CliProcess::Result r = m_cli.run(args);
    QCOMPARE(r.exitCode, 0);
    const QJsonObject line = r.jsonFor(sim.linkPath());
    QCOMPARE(line.value("outcome").toString(), QStringLiteral("ok"));
    QCOMPARE(line.value("verified").toBool(), verify);
    // 1428 is the model the default simulator reports; info shows it as hex 0594.
    QCOMPARE(line.value("model").toInt(), 1428);
    const QJsonArray items = line.value("items").toArray();
    QCOMPARE(items.size(), 50);
    for (const QJsonValue &item : items) {
        QCOMPARE(item["write"].toString(), QStringLiteral("ok"));
        QCOMPARE(item["verdict"].toString(), QStringLiteral("ok"));
        // Without read-back there is no read value to compare, so only the write word and verdict
        // are checked.
        if (verify)
            QCOMPARE(item["read"].toInt(), item["expected"].toInt());
    }
    const std::optional<SimProcess::Dump> dump = sim.dump();
    QVERIFY(dump);
    // Whatever the report says, the simulator's table must equal the file after the write, in both
    // rows.
    QCOMPARE(tableOf(*dump), table);
    QCOMPARE(sim.pointRequests(QLatin1Char('P')), 50);
    // One point write per item in both rows; the 50 reads come only with the read-back.
    QCOMPARE(sim.pointRequests(QLatin1Char(' ')), verify ? 50 : 0);
}

void tst_cli_sim::verifyNamesDifferences_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("japanese");
    QTest::newRow("English") << "C.UTF-8" << false;
    QTest::newRow("Japanese") << "ja_JP.UTF-8" << true;
}

void tst_cli_sim::verifyNamesDifferences()
{
    QFETCH(QString, lang);
    QFETCH(bool, japanese);
    SimProcess sim;
    QVERIFY2(sim.start({"--load", writeFile("v-sim.dat", sampleTable())}),
             qPrintable(sim.errorString()));
    PointTable file = sampleTable();
    // Two items now differ from what the simulator holds: X3 is 500 against -31 and item 30 (Y5)
    // is -50 against 590, printed as 50.0/-3.1 and -5.0/59.0.
    file.setValue(3, 500);
    file.setValue(30, -50);
    const QString path = writeFile("v-file.dat", file);

    // The language is set for this one run and reset before any check, so a failing check cannot
    // leave later tests in Japanese.
    m_cli.setLang(lang);
    const CliProcess::Result text = m_cli.run({"verify", "--port", sim.linkPath(), path});
    m_cli.setLang(QStringLiteral("C.UTF-8"));
    // Exit code 1 marks differences found, not a failure to talk to the converter.
    QCOMPARE(text.exitCode, 1);
    if (!japanese) {
        QVERIFY2(text.errText().contains(QStringLiteral("2 of 50 values differ")),
                 qPrintable(text.errText()));
        QVERIFY(text.errText().contains(QStringLiteral("X3 (file 50.0, converter -3.1)")));
        QVERIFY(text.errText().contains(QStringLiteral("Y5 (file -5.0, converter 59.0)")));
    } else {
        QVERIFY2(text.errText().contains(QStringLiteral("50 個中 2 個の設定値が異なります")),
                 qPrintable(text.errText()));
        QVERIFY(text.errText().contains(QStringLiteral("X3 (ファイル 50.0、変換器 -3.1)")));
        QVERIFY(text.errText().contains(QStringLiteral("Y5 (ファイル -5.0、変換器 59.0)")));
    }

    const CliProcess::Result json = m_cli.run({"verify", "--port", sim.linkPath(), path, "--json"});
    QCOMPARE(json.exitCode, 1);
    const QJsonObject line = json.jsonFor(sim.linkPath());
    QCOMPARE(line.value("outcome").toString(), QStringLiteral("differences"));
    // Differences are listed by item number: X3 is 3 and Y5 is 30.
    QCOMPARE(line.value("differences").toArray(), (QJsonArray{3, 30}));
    // items is in item order, so index 2 is X3.
    QCOMPARE(line.value("items").toArray().at(2)["verdict"].toString(), QStringLiteral("differs"));
    // A verify writes nothing.
    QCOMPARE(sim.pointRequests(QLatin1Char('P')), 0);
    const std::optional<SimProcess::Dump> dump = sim.dump();
    QVERIFY(dump);
    // The verify must leave the simulator's table exactly as it was loaded.
    QCOMPARE(tableOf(*dump), sampleTable());
}

void tst_cli_sim::compareTable()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--load", writeFile("c-sim.dat", sampleTable())}),
             qPrintable(sim.errorString()));
    PointTable file = sampleTable();
    // Item 1 is set to 0 and item 50 to 1100, while the converter holds -77 and 1050.
    file.setValue(1, 0);
    file.setValue(50, 1100);
    const CliProcess::Result differ =
        m_cli.run({"compare", "--port", sim.linkPath(), writeFile("c-file.dat", file)});
    QCOMPARE(differ.exitCode, 1);
    const QStringList lines = differ.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0).simplified(), QStringLiteral("item name file converter difference"));
    // difference is converter minus file: -7.7 - 0.0 = -7.7 for X1 and 105.0 - 110.0 = -5.0 for
    // Y25; items that agree get no line.
    QCOMPARE(lines.at(1).simplified(), QStringLiteral("1 X1 0.0 -7.7 -7.7"));
    QCOMPARE(lines.at(2).simplified(), QStringLiteral("50 Y25 110.0 105.0 -5.0"));

    const CliProcess::Result same =
        m_cli.run({"compare", "--port", sim.linkPath(), writeFile("c-same.dat", sampleTable())});
    // Exit 0 when nothing differs, 1 when something does.
    QCOMPARE(same.exitCode, 0);
    const QStringList sameLines = same.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // No header over nothing: the one line says it.
    QCOMPARE(sameLines, QStringList{QStringLiteral("No value differs.")});
}

namespace {
// What the simulator holds of an item after a write.
enum class Held { New, Old, Either };
}  // namespace
// Registers the enum with Qt's meta-type system so the data rows can carry it as a column and
// QFETCH can read it back.
Q_DECLARE_METATYPE(Held)

void tst_cli_sim::writeFaultTruth_data()
{
    // Options that make the simulator mishandle command 1009, that is X9, in one way per row.
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<int>("exitCode");
    // X9 (command number 1009): the JSON write word and verdict, what the simulator holds, and
    // what the text report says of it.
    QTest::addColumn<QString>("writeWord");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<Held>("held");
    QTest::addColumn<QString>("x9Text");
    QTest::addColumn<bool>("x9Differs");

    // x9Differs is false in every row: whatever goes wrong with X9, the text report must never
    // show it as a difference.
    QTest::newRow("no fault") << QStringList{} << true << 0 << "ok"
                              << "ok" << Held::New << "" << false;
    // A dropped command never reaches the store, so X9 keeps its old value, and exit code 4
    // reports an item that failed.
    QTest::newRow("dropped") << QStringList{"--drop", "1009"} << true << 4 << "unconfirmed"
                             << "unconfirmed" << Held::Old << "Not confirmed: X9: no valid reply"
                             << false;
    QTest::newRow("dropped, no read-back")
        << QStringList{"--drop", "1009"} << false << 4 << "unconfirmed"
        << "unconfirmed" << Held::Old << "Not confirmed: X9: no valid reply" << false;
    // The converter stored the value; only its acknowledgement was spoiled on the line.
    QTest::newRow("write reply spoiled")
        << QStringList{"--spoil-bcc", "1009:write"} << true << 0 << "confirmed"
        << "ok" << Held::New << "X9: confirmed by the read-back" << false;
    // Without read-back nothing can make up for the spoiled acknowledgement: the converter holds
    // the new value, yet the report may only say unconfirmed.
    QTest::newRow("write reply spoiled, no read-back")
        << QStringList{"--spoil-bcc", "1009:write"} << false << 4 << "unconfirmed"
        << "unconfirmed" << Held::New << "Not confirmed: X9: no valid reply" << false;
    // Here the write was acknowledged, so the write word is ok, but the read-back's reply was
    // spoiled, so the verdict is invalid-reply and X9 appears under Not read back.
    QTest::newRow("read reply spoiled")
        << QStringList{"--spoil-bcc", "1009:read"} << true << 4 << "ok"
        << "invalid-reply" << Held::New << "Not read back: X9: no valid reply" << false;
    // Spoiling both replies leaves no valid answer to confirm the stored value, though the
    // converter holds it.
    QTest::newRow("both spoiled") << QStringList{"--spoil-bcc", "1009"} << true << 4
                                  << "unconfirmed"
                                  << "unconfirmed" << Held::New
                                  << "Not confirmed: X9: no valid reply" << false;
    // Refused both ways: not written, and not read back, so no difference is said of it.
    QTest::newRow("refused") << QStringList{"--refuse", "1009"} << true << 4 << "refused:3"
                             << "refused:3" << Held::Old
                             << "Not written: X9: refused by the converter (code 3)" << false;
    // Four replies before the items (check, enabling, model, probe), X1 to X8: hung up at X9.
    QTest::newRow("hang-up") << QStringList{"--hangup-after", "12"} << true << 4 << "unconfirmed"
                             << "unconfirmed" << Held::Old << "Not confirmed: X9: no valid reply"
                             << false;
}

void tst_cli_sim::writeFaultTruth()
{
    QFETCH(QStringList, simOptions);
    QFETCH(bool, verify);
    QFETCH(int, exitCode);
    QFETCH(QString, writeWord);
    QFETCH(QString, verdict);
    QFETCH(Held, held);
    QFETCH(QString, x9Text);
    QFETCH(bool, x9Differs);
    const PointTable file = sampleTable();
    const QString path = writeFile(QStringLiteral("truth.dat"), file);
    // X9 is item 9 and sits at index 8 of the JSON items array.
    constexpr int kX9 = 9;

    // A fresh converter for each run: what it holds afterwards is what that run did.
    for (const bool json : {false, true}) {
        SimProcess sim;
        QVERIFY2(sim.start(simOptions), qPrintable(sim.errorString()));
        const std::optional<SimProcess::Dump> before = sim.dump();
        QVERIFY(before);
        // Every starting value must differ from the file, otherwise isNew and isOld below could
        // both hold and a write could not be told from none.
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
            QVERIFY(before->values.at(std::size_t(k - 1)) != file.value(k));
        QStringList args{"write", "--port", sim.linkPath(), path};
        if (json)
            args << "--json";
        if (!verify)
            args << "--no-verify";
        const CliProcess::Result r = m_cli.run(args);
        QCOMPARE(r.exitCode, exitCode);
        const std::optional<SimProcess::Dump> after = sim.dump();
        QVERIFY(after);
        // isNew compares with the file and isOld with the dump from before the run; the loop after
        // requires each item to be one of the two, so no item may hold any third value.
        const auto isNew = [&](int k) {
            return after->values.at(std::size_t(k - 1)) == file.value(k);
        };
        const auto isOld = [&](int k) {
            return after->values.at(std::size_t(k - 1)) == before->values.at(std::size_t(k - 1));
        };
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
            QVERIFY(isNew(k) || isOld(k));
        // X9 must hold what the row says: the file's value for New, its starting value for any
        // other Held.
        QVERIFY(held == Held::New ? isNew(kX9) : isOld(kX9));

        if (json) {
            const QJsonObject line = r.jsonFor(sim.linkPath());
            QCOMPARE(line.value("exit").toInt(), exitCode);
            const QJsonArray items = line.value("items").toArray();
            QCOMPARE(items.size(), 50);
            QCOMPARE(items.at(kX9 - 1)["write"].toString(), writeWord);
            QCOMPARE(items.at(kX9 - 1)["verdict"].toString(), verdict);
            // Items reported as differing are gathered here in item order and must equal the
            // line's differences array.
            QJsonArray differing;
            for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
                const QJsonValue item = items.at(k - 1);
                const QString write = item["write"].toString();
                const QString v = item["verdict"].toString();
                const QString where = QStringLiteral("item %1: %2 / %3").arg(k).arg(write, v);
                // Said written, or confirmed: the converter holds it.
                if (write == QLatin1String("ok") || v == QLatin1String("ok"))
                    QVERIFY2(isNew(k), qPrintable(where));
                // Said not written: the converter kept its value.
                if (write.startsWith(QLatin1String("refused")) ||
                    write == QLatin1String("port-lost") || write == QLatin1String("not-sent"))
                    QVERIFY2(isOld(k), qPrintable(where));
                // A difference is of a value read.
                if (v == QLatin1String("differs")) {
                    // A differs verdict needs a number read back, and it must not be the file's
                    // value.
                    QVERIFY2(item["read"].isDouble() && item["read"].toInt() != file.value(k),
                             qPrintable(where));
                    differing.append(k);
                }
                // A verdict of unconfirmed is only allowed when the write word is also
                // unconfirmed.
                if (v == QLatin1String("unconfirmed"))
                    QCOMPARE(write, QStringLiteral("unconfirmed"));
            }
            QCOMPARE(line.value("differences").toArray(), differing);
            // The JSON run is done; the checks after this are for the run without --json.
            continue;
        }

        // The report is checked as one text, whichever stream each of its parts went to.
        const QString text = r.outText() + r.errText();
        if (!x9Text.isEmpty())
            QVERIFY2(text.contains(x9Text), qPrintable(text));
        QCOMPARE(text.contains(QStringLiteral("X9 (file ")), x9Differs);
        // Each part on a line of its own, indented under the port's line.
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.first().startsWith(sim.linkPath() + QStringLiteral(": ")), qPrintable(text));
        for (const QString &l : lines.mid(1))
            QVERIFY2(l.startsWith(QLatin1String("  ")), qPrintable(text));

        // ReportGroups gathers the item numbers listed under each heading, so each group can be
        // checked against what the simulator holds.
        const QList<int> notConfirmed = ReportGroups::itemsUnder(text, "Not confirmed:");
        const QList<int> notWritten = ReportGroups::itemsUnder(text, "Not written:");
        const QList<int> notReadBack = ReportGroups::itemsUnder(text, "Not read back:");
        // An item reported as not written must still hold its starting value.
        for (int k : notWritten)
            QVERIFY2(isOld(k), qPrintable(QStringLiteral("X%1 said not written").arg(k)));
        // An item confirmed by the read-back must hold the new value and must not also be listed
        // as not confirmed.
        for (int k : ReportGroups::itemsWithReason(text, "confirmed by the read-back"))
            QVERIFY2(isNew(k) && !notConfirmed.contains(k), qPrintable(text));
        // The count is of what is known written, and all of it is in the converter.
        static const QRegularExpression counted(
            QStringLiteral("(\\d+) of 50 values were confirmed written"));
        const QRegularExpressionMatch m = counted.match(text);
        int confirmed = 0;
        // Every item outside the not-confirmed and not-written groups counts as confirmed and must
        // hold the new value; in the dropped row that is 49 items.
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
            if (!notConfirmed.contains(k) && !notWritten.contains(k)) {
                QVERIFY2(isNew(k), qPrintable(QStringLiteral("item %1\n").arg(k) + text));
                ++confirmed;
            }
        }
        // With no count line the report is taken to claim all 50, so a clean run must have every
        // item confirmed.
        QCOMPARE(m.hasMatch() ? m.captured(1).toInt() : 50, confirmed);
        // No difference is said of a value not read back.
        static const QRegularExpression differ(QStringLiteral("([XY]\\d+) \\(file "));
        // Each name found before " (file " is turned back into an item number, which must not be
        // in the Not read back group.
        for (auto it = differ.globalMatch(text); it.hasNext();) {
            const int k = ReportGroups::itemNumber(it.next().captured(1));
            QVERIFY2(!notReadBack.contains(k), qPrintable(text));
        }
        // With --no-verify nothing is read, so the word differ must not appear at all.
        if (!verify)
            QVERIFY(!text.contains(QLatin1String("differ")));
    }
}

void tst_cli_sim::info_data()
{
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QJsonValue>("station");
    QTest::addColumn<QJsonValue>("model");

    // The default simulator reports a blank station and model 1428.
    QTest::newRow("LNZP") << QStringList{} << 0 << "ok" << QJsonValue(" ") << QJsonValue(1428);
    QTest::newRow("station A") << QStringList{"--station", "A"} << 0 << "ok" << QJsonValue("A")
                               << QJsonValue(1428);
    // Another model gives exit 3 and outcome wrong-model, the same exit code as no connection,
    // while its number is still reported.
    QTest::newRow("other model") << QStringList{"--model", "1234"} << 3 << "wrong-model"
                                 << QJsonValue(" ") << QJsonValue(1234);
    // A silent simulator gives no station or model, so both are JSON null.
    QTest::newRow("silent") << QStringList{"--silent"} << 3 << "no-connection"
                            << QJsonValue(QJsonValue::Null) << QJsonValue(QJsonValue::Null);
}

void tst_cli_sim::info()
{
    QFETCH(QStringList, simOptions);
    QFETCH(int, exitCode);
    QFETCH(QString, outcome);
    QFETCH(QJsonValue, station);
    QFETCH(QJsonValue, model);
    SimProcess sim;
    QVERIFY2(sim.start(simOptions), qPrintable(sim.errorString()));
    const CliProcess::Result json = m_cli.run({"info", "--port", sim.linkPath(), "--json"});
    QCOMPARE(json.exitCode, exitCode);
    const QJsonObject line = json.jsonFor(sim.linkPath());
    QCOMPARE(line.value("outcome").toString(), outcome);
    QCOMPARE(line.value("station"), station);
    QCOMPARE(line.value("model"), model);
    // info reports identification only, with no items array.
    QVERIFY(!line.contains("items"));
    // Identification only: nothing is written and no point is read.
    QCOMPARE(sim.pointRequests(QLatin1Char(' ')) + sim.pointRequests(QLatin1Char('P')), 0);

    const CliProcess::Result text = m_cli.run({"info", "--port", sim.linkPath()});
    QCOMPARE(text.exitCode, exitCode);
    // The device line is printed even when the check fails; the model line is checked only on
    // success, where 1428 shows as hex 0594.
    QVERIFY(text.outText().contains(QStringLiteral("device:      ") + sim.linkPath()));
    if (exitCode == 0)
        QVERIFY(text.outText().contains(QStringLiteral("model:       1428 (hex 0594)")));
    else
        QVERIFY(!text.err.isEmpty());
}

void tst_cli_sim::keysInUse()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--keys"}), qPrintable(sim.errorString()));
    const CliProcess::Result r =
        m_cli.run({"write", "--port", sim.linkPath(), writeFile("k.dat", sampleTable())});
    // Exit 5 when the converter's keys are in use; the message pairs the outcome word with its
    // explanation.
    QCOMPARE(r.exitCode, 5);
    QVERIFY2(r.errText().contains(QStringLiteral("keys-in-use - The converter keys are being "
                                                 "operated. Set values cannot be changed.")),
             qPrintable(r.errText()));
    QCOMPARE(sim.pointRequests(QLatin1Char('P')), 0);
}

void tst_cli_sim::severalPorts_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<QStringList>>("simOptions");
    QTest::addColumn<QStringList>("outcomes");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<int>("exitCode");

    // Not the highest number: no connection (3) is worse than refused items (4).
    QTest::newRow("read: fine, silent, refused")
        << "read" << QList<QStringList>{{}, {"--silent"}, {"--refuse", "1007"}}
        << QStringList{"ok", "no-connection", "items-failed"} << QList<int>{0, 3, 4} << 3;
    // 5 for keys in use outranks 4 for a refused item, so the run ends with 5.
    QTest::newRow("write: fine, keys, refused")
        << "write" << QList<QStringList>{{}, {"--keys"}, {"--refuse", "1102:4"}}
        << QStringList{"ok", "keys-in-use", "items-failed"} << QList<int>{0, 5, 4} << 5;
    // SAMPLE is replaced by the sample file's path; the middle simulator keeps its own values and
    // so gives differences (1), while the dropped item gives 4, which wins.
    QTest::newRow("verify: same, other values, dropped")
        << "verify"
        << QList<QStringList>{{"--load", "SAMPLE"}, {}, {"--load", "SAMPLE", "--drop", "1119"}}
        << QStringList{"ok", "differences", "items-failed"} << QList<int>{0, 1, 4} << 4;
}

void tst_cli_sim::severalPorts()
{
    QFETCH(QString, command);
    QFETCH(QList<QStringList>, simOptions);
    QFETCH(QStringList, outcomes);
    QFETCH(QList<int>, codes);
    QFETCH(int, exitCode);
    const QString sample = writeFile("several.dat", sampleTable());
    // Each simulator stays alive in the vector until the test ends, so every port stays open
    // through the tool's run.
    std::vector<std::unique_ptr<SimProcess>> sims;
    QStringList ports;
    // options is a copy, so replacing the placeholder does not change the row's data.
    for (QStringList options : simOptions) {
        options.replaceInStrings(QStringLiteral("SAMPLE"), sample);
        sims.push_back(std::make_unique<SimProcess>());
        QVERIFY2(sims.back()->start(options), qPrintable(sims.back()->errorString()));
        ports << sims.back()->linkPath();
    }
    QStringList args{command, "--ports", ports.join(QLatin1Char(',')), "--json"};
    // read takes no data file; write and verify are given the sample.
    if (command != QLatin1String("read"))
        args << sample;
    const CliProcess::Result r = m_cli.run(args);
    QCOMPARE(r.exitCode, exitCode);
    // One JSON line per port, in the order the ports were given.
    QCOMPARE(r.json().size(), ports.size());
    for (int i = 0; i < ports.size(); ++i) {
        const QJsonObject line = r.json().at(i);
        QCOMPARE(line.value("port").toString(), ports.at(i));
        QCOMPARE(line.value("outcome").toString(), outcomes.at(i));
        QCOMPARE(line.value("exit").toInt(), codes.at(i));
        // Failures are told on standard error too, port by port.
        QCOMPARE(r.errText().contains(ports.at(i) + QStringLiteral(": ") + outcomes.at(i)),
                 codes.at(i) != 0);
    }
}

void tst_cli_sim::badFileSendsNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("content");  // empty: no such file
    QTest::addColumn<QString>("why");

    // X1's line -77 is swapped for -101, that is -10.1 %, just under the lowest value allowed.
    QByteArray outside = DataFile::format(sampleTable());
    outside.replace("\r\n-77\r\n", "\r\n-101\r\n");  // X1 below -10.0 %
    QByteArray above = DataFile::format(sampleTable());
    above.replace("\r\n1050\r\n", "\r\n1101\r\n");  // Y25 above 110.0 %
    // The first 16 bytes of a PNG image; the length is given because the bytes hold zeros.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    QTest::newRow("write: text") << "write" << QByteArray("hello\nworld\n")
                                 << "Value 1 is not a whole number: world";
    QTest::newRow("write: image") << "write" << png << "Value 1 is not a whole number";
    QTest::newRow("write: below range") << "write" << outside << "X1 = -10.1";
    QTest::newRow("write: above range") << "write" << above << "Y25 = 110.1";
    // 99999 is past what a qint16 can hold, and the message names it by value number rather than
    // item name.
    QTest::newRow("write: 16-bit overflow")
        << "write"
        << QByteArray(DataFile::format(sampleTable())).replace("\r\n-77\r\n", "\r\n99999\r\n")
        << "Value 1 is outside the range";
    // An empty content makes badFileSendsNothing leave no file at the path.
    QTest::newRow("write: no such file") << "write" << QByteArray() << "The file cannot be opened.";
    // A single line is too short a file, since every command needs 50 values.
    QTest::newRow("verify: text") << "verify" << QByteArray("hello\n")
                                  << "The file ends before the 50th value.";
    QTest::newRow("compare: below range") << "compare" << outside << "X1 = -10.1";
}

void tst_cli_sim::badFileSendsNothing()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    // The data tag goes into the name so each row has its own file.
    const QString path = m_dir.filePath(QStringLiteral("bad-%1.dat").arg(QTest::currentDataTag()));
    // Removing first means the no-such-file row cannot find a file left by an earlier run.
    QFile::remove(path);
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const CliProcess::Result r = m_cli.run({command, "--port", sim.linkPath(), path, "--json"});
    // Every bad file gives exit 2, like a usage error, and the message names the path.
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.errText().contains(why), qPrintable(r.errText()));
    QVERIFY(r.errText().contains(path));
    QCOMPARE(r.jsonFor(sim.linkPath()).value("outcome").toString(), QStringLiteral("file-error"));
    // The simulator received no frame at all, so the file was rejected before anything was sent.
    QVERIFY(sim.receivedFrames().isEmpty());
}

void tst_cli_sim::tooLargeFile_data()
{
    QTest::addColumn<QString>("path");  // empty: a sound data file padded one byte past the cap
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("japanese");

    QTest::newRow("one byte over, English") << QString() << "C.UTF-8" << false;
    QTest::newRow("one byte over, Japanese") << QString() << "ja_JP.UTF-8" << true;
    // /dev/zero never ends, so the run only finishes if the tool stops at the size cap.
    QTest::newRow("/dev/zero, English") << "/dev/zero"
                                        << "C.UTF-8" << false;
    QTest::newRow("/dev/zero, Japanese") << "/dev/zero"
                                         << "ja_JP.UTF-8" << true;
}

void tst_cli_sim::tooLargeFile()
{
    QFETCH(QString, path);
    QFETCH(QString, lang);
    QFETCH(bool, japanese);
    // With no path in the row, a valid data file is padded with newlines to kMaxFileSize + 1
    // bytes, one past the cap.
    if (path.isEmpty()) {
        path = m_dir.filePath(QStringLiteral("large.dat"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray good = DataFile::format(sampleTable());
        file.write(good + QByteArray(int(DataFile::kMaxFileSize + 1 - good.size()), '\n'));
        file.close();
        // The size is checked so the row really tests one byte over, not some other size.
        QCOMPARE(QFileInfo(path).size(), DataFile::kMaxFileSize + 1);
    }
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    m_cli.setLang(lang);
    const CliProcess::Result r = m_cli.run({"write", "--port", sim.linkPath(), path});
    m_cli.setLang(QStringLiteral("C.UTF-8"));
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 2);
    const auto language =
        japanese ? MessageCatalogue::Language::Japanese : MessageCatalogue::Language::English;
    // The expected text comes from the same catalogue the tool uses, in the row's language, with
    // the cap filled in.
    const QString reason =
        MessageCatalogue::text(DataFile::kMsgTooLarge, language).arg(DataFile::kMaxFileSize);
    // An empty catalogue text would let the check below match on the path alone.
    QVERIFY(!reason.isEmpty());
    QVERIFY2(r.errText().contains(path + QStringLiteral(": ") + reason), qPrintable(r.errText()));
    QVERIFY(sim.receivedFrames().isEmpty());
}

void tst_cli_sim::portThatCannotOpen_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("mappedTo");  // Devices/COMn, empty: none
    QTest::addColumn<QString>("device");

    // A device path is opened as given and named in the error.
    QTest::newRow("device path") << "/nonexistent/ttyX"
                                 << ""
                                 << "/nonexistent/ttyX";
    // A port name mapped in the settings is opened as the mapped device, and the error names that
    // device, not COM4.
    QTest::newRow("port name, mapped") << "COM4"
                                       << "/nonexistent/ttyMapped"
                                       << "/nonexistent/ttyMapped";
}

void tst_cli_sim::portThatCannotOpen()
{
    QFETCH(QString, port);
    QFETCH(QString, mappedTo);
    QFETCH(QString, device);
    if (!mappedTo.isEmpty())
        m_cli.mapPort(port, mappedTo);
    const CliProcess::Result r = m_cli.run({"read", "--port", port, "--json"});
    // 3 is the no-connection exit code.
    QCOMPARE(r.exitCode, 3);
    // The device tried and the system's reason.
    QVERIFY2(r.errText().contains(device + QStringLiteral(": No such file or directory")),
             qPrintable(r.errText()));
    const QJsonObject line = r.jsonFor(port);
    QCOMPARE(line.value("device").toString(), device);
    QCOMPARE(line.value("outcome").toString(), QStringLiteral("no-connection"));
    // The JSON line carries the port's error text as well as the outcome.
    QVERIFY(!line.value("port_error").toString().isEmpty());

    const CliProcess::Result text = m_cli.run({"read", "--port", port});
    QCOMPARE(text.exitCode, 3);
    // In text mode the failure goes only to standard error.
    QVERIFY2(text.out.isEmpty(), text.out.constData());
    QVERIFY(text.errText().contains(device + QStringLiteral(": No such file or directory")));
}

// Generates a main without a GUI application; QtTest runs the private slots in their declared
// order.
QTEST_GUILESS_MAIN(tst_cli_sim)
#include "tst_cli_sim.moc"

void tst_cli_sim::stopSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("json");
    QTest::newRow("SIGINT, --json") << int(SIGINT) << true;
    QTest::newRow("SIGTERM, --json") << int(SIGTERM) << true;
    QTest::newRow("SIGINT, text") << int(SIGINT) << false;
    QTest::newRow("SIGTERM, text") << int(SIGTERM) << false;
    // A hang-up (the terminal or the line controller's session gone) ends a run as SIGTERM does.
    QTest::newRow("SIGHUP, --json") << int(SIGHUP) << true;
}

void tst_cli_sim::stopSignal()
{
    QFETCH(int, signal);
    QFETCH(bool, json);
    SimProcess sim;
    const PointTable table = sampleTable();
    const std::optional<SimProcess::Dump> before =
        startSlowWrite(sim, json ? QStringList{"--json"} : QStringList{});
    QVERIFY(before);
    // The signal goes straight to the child's process id while the write is under way.
    QCOMPARE(::kill(pid_t(m_cli.process().processId()), signal), 0);
    const CliProcess::Result r = m_cli.finish();
    QVERIFY(r.finished);
    // Ended by itself, not by the signal, and saying that the job stopped short.
    QCOMPARE(r.signal, 0);
    // 4 is the exit code for a job that stopped short.
    QCOMPARE(r.exitCode, 4);
    QVERIFY2(r.errText().contains(QStringLiteral("Stopping after the exchange in progress")),
             qPrintable(r.errText()));

    // What the converter holds and what the report says agree, item by item.
    const std::optional<SimProcess::Dump> after = sim.dump();
    QVERIFY(after);
    const int written = sim.pointRequests(QLatin1Char('P'));
    // At least the 10 writes startSlowWrite waited for, and fewer than 50, otherwise the signal
    // came too late to cut the job.
    QVERIFY2(written >= 10 && written < 50, qPrintable(QString::number(written)));
    QCOMPARE(sim.pointRequests(QLatin1Char(' ')), 0);  // no read-back of a cut write
    const PointTable initial = tableOf(*before);
    for (int k = 1; k <= 50; ++k) {
        // New and starting values differ for each item, so what the converter holds shows which
        // items were written.
        QVERIFY(table.value(k) != initial.value(k));
        const qint16 held = after->values.at(std::size_t(k - 1));
        // A talking converter takes the items in order, each acknowledged.
        QCOMPARE(held, k <= written ? table.value(k) : initial.value(k));
    }
    if (json) {
        const QJsonObject line = r.jsonFor(sim.linkPath());
        QCOMPARE(line.value("outcome").toString(), QStringLiteral("cancelled"));
        QCOMPARE(line.value("exit").toInt(), 4);
        QVERIFY(line.value("differences").toArray().isEmpty());
        QVERIFY2(!line.value("message").toString().contains(QStringLiteral("differ")),
                 qPrintable(line.value("message").toString()));
        const QJsonArray items = line.value("items").toArray();
        QCOMPARE(items.size(), 50);
        for (const QJsonValue &item : items) {
            const int k = item["item"].toInt();
            const qint16 held = after->values.at(std::size_t(k - 1));
            const QString write = item["write"].toString();
            QVERIFY2(write == QLatin1String(held == table.value(k) ? "ok" : "not-sent"),
                     qPrintable(QStringLiteral("item %1: %2").arg(k).arg(write)));
        }
        // And the job's record was kept.
        const QString uuid = line.value("record").toObject().value("uuid").toString();
        // The record is looked up by its uuid in a separate run of the tool, which must find it
        // with the same outcome.
        QVERIFY(!uuid.isEmpty());
        const CliProcess::Result shown = m_cli.run({"history", "show", uuid, "--json"});
        QCOMPARE(shown.exitCode, 0);
        QCOMPARE(shown.json().value(0).value("outcome").toString(), QStringLiteral("cancelled"));
    } else {
        QVERIFY(r.out.isEmpty());
        // The summary names the port, the outcome and the items not written.
        const QString first = itemName(written + 1);
        QVERIFY2(r.errText().contains(sim.linkPath() + QStringLiteral(": cancelled")),
                 qPrintable(r.errText()));
        QVERIFY2(r.errText().contains(first + QStringLiteral(" to Y25")), qPrintable(r.errText()));
        // Values never read back are not reported as differing.
        QVERIFY2(!r.errText().contains(QStringLiteral("differ")), qPrintable(r.errText()));
    }
}

void tst_cli_sim::stopBeforeTheJob()
{
    // A converter that does not answer: the checks take their reply times, and the signal comes
    // while they run.
    SimProcess sim;
    QVERIFY2(sim.start({"--silent"}), qPrintable(sim.errorString()));
    m_cli.start(
        {"write", "--port", sim.linkPath(), writeFile("early.dat", sampleTable()), "--json"});
    // Waits up to 20 s for the first frame, so the signal lands once the tool has begun its checks
    // and before any item is sent.
    QTRY_VERIFY_WITH_TIMEOUT(!sim.receivedFrames().isEmpty(), 20000);
    QCOMPARE(::kill(pid_t(m_cli.process().processId()), SIGTERM), 0);
    const CliProcess::Result r = m_cli.finish();
    QVERIFY(r.finished);
    QCOMPARE(r.signal, 0);
    QCOMPARE(r.exitCode, 4);
    const QJsonObject line = r.jsonFor(sim.linkPath());
    QCOMPARE(line.value("outcome").toString(), QStringLiteral("cancelled"));
    const QJsonArray items = line.value("items").toArray();
    QCOMPARE(items.size(), 50);
    // No item was sent, so each one is not-sent.
    for (const QJsonValue &item : items)
        QCOMPARE(item["write"].toString(), QStringLiteral("not-sent"));
    QCOMPARE(sim.pointRequests(QLatin1Char('P')), 0);
}

void tst_cli_sim::secondSignalStillRecords()
{
    SimProcess sim;
    QVERIFY(startSlowWrite(sim, {"--json"}));
    const auto pid = pid_t(m_cli.process().processId());
    // Held stopped, the tool gets both signals the moment it continues, before its event loop
    // can act on the first: as an operator's Ctrl+C followed at once by a SIGTERM.
    QCOMPARE(::kill(pid, SIGSTOP), 0);
    // Polls until /proc shows the tool stopped, so the two signals below are both pending when it
    // resumes.
    QTRY_COMPARE(processState(pid), 'T');
    QCOMPARE(::kill(pid, SIGINT), 0);
    QCOMPARE(::kill(pid, SIGTERM), 0);
    // SIGCONT resumes the tool with SIGINT and SIGTERM both waiting.
    QCOMPARE(::kill(pid, SIGCONT), 0);
    const CliProcess::Result r = m_cli.finish();
    QVERIFY(r.finished);
    // Neither signal ended the process before its report and its record: both were taken as
    // requests to stop, and the second one said so.
    QCOMPARE(r.signal, 0);
    QCOMPARE(r.exitCode, 4);
    QVERIFY2(r.errText().contains(QStringLiteral("the program ends once the jobs have stopped and "
                                                 "their records are stored")),
             qPrintable(r.errText()));
    const QJsonObject line = r.jsonFor(sim.linkPath());
    QCOMPARE(line.value("outcome").toString(), QStringLiteral("cancelled"));
    // Fewer than 50 writes shows the job really was cut short.
    QVERIFY(sim.pointRequests(QLatin1Char('P')) < 50);
    const QJsonObject record = line.value("record").toObject();
    QCOMPARE(record.value("stored").toString(), QStringLiteral("local"));
    const CliProcess::Result shown =
        m_cli.run({"history", "show", record.value("uuid").toString(), "--json"});
    QCOMPARE(shown.exitCode, 0);
    QCOMPARE(shown.json().value(0).value("outcome").toString(), QStringLiteral("cancelled"));
}

void tst_cli_sim::closedOutputEndsTheRun()
{
    // The consumer of --json gone mid-write: the run ends as on SIGTERM, with its exit code and
    // its record, not killed by SIGPIPE at its first line.
    SimProcess sim;
    QVERIFY2(sim.start({"--baud", "9600", "--delay", "40"}), qPrintable(sim.errorString()));
    m_cli.setClosedOutput(true);
    m_cli.start({"write", "--port", sim.linkPath(), writeFile("closed.dat", sampleTable()),
                 "--json", "--tag", "closed-output"});
    // No signal is sent here: the closed output alone must end the run.
    const CliProcess::Result r = m_cli.finish();
    QVERIFY(r.finished);
    QCOMPARE(r.signal, 0);
    QCOMPARE(r.exitCode, 4);
    QVERIFY2(r.errText().contains(QStringLiteral("Stopping after the exchange in progress")),
             qPrintable(r.errText()));
    QVERIFY(sim.pointRequests(QLatin1Char('P')) < 50);
    // The tag given to the write is used by this test only, so the history holds exactly one
    // matching record.
    const CliProcess::Result history = m_cli.run({"history", "--json", "--tag", "closed-output"});
    QCOMPARE(history.exitCode, 0);
    const QList<QJsonObject> records = history.json();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0).value("outcome").toString(), QStringLiteral("cancelled"));
    QCOMPARE(records.at(0).value("port").toString(), sim.linkPath());
}
