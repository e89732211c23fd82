/*
 * Starts the simulator binary at KURVIX_SIM_PATH with QProcess and checks what a user would see.
 * The first test runs one argument set per row, waits for the process to end, and matches the exit
 * code and the text on each stream. The second checks each standard-input command against both the
 * --help text and the answer to the help command. It then sends the command to a running simulator
 * and reads the reply. Every wait is bounded by ten seconds, and a simulator that does not end in
 * time is killed.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The built simulator's command line as a user meets it: help and version on standard output
// with exit 0 (so they can be paged), mistakes on standard error with exit 2.
class tst_simcommandline : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answers_data();
    void answers();
    void stdinCommands_data();
    void stdinCommands();
};

void tst_simcommandline::answers_data()
{
    // The version line expected on standard output, built from the three KURVIX_VERSION macros the
    // test is compiled with.
    const QString version = QStringLiteral("lnzp-sim %1.%2.%3\n")
                                .arg(KURVIX_VERSION_MAJOR)
                                .arg(KURVIX_VERSION_MINOR)
                                .arg(KURVIX_VERSION_PATCH);
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("stdoutHas");
    QTest::addColumn<QString>("stderrHas");

    // Phrases expected somewhere in the help text; the comparison collapses whitespace on both
    // sides.
    const QStringList help{"Usage: lnzp-sim", "--refuse <ITEM[:CODE]>",
                           "--drop <ITEM>",   "1005 is X5",
                           "1105 is Y5",      "--version"};
    QTest::newRow("--help") << QStringList{"--help"} << 0 << help << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << help << "";
    // With --help present, the run option before it is not acted on: help is printed and the exit
    // code is 0.
    QTest::newRow("help wins over a run") << QStringList{"--silent", "--help"} << 0 << help << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << QStringList{version} << "";
    QTest::newRow("-v") << QStringList{"-v"} << 0 << QStringList{version} << "";
    // Every mistake exits with 2 and prints nothing on standard output; the last column is a piece
    // of the expected error text.
    QTest::newRow("unknown option") << QStringList{"--fast"} << 2 << QStringList{} << "fast";
    QTest::newRow("item by name") << QStringList{"--refuse", "X5"} << 2 << QStringList{}
                                  << "four upper-case hex digits: X5";
    QTest::newRow("drop by name") << QStringList{"--drop", "Y5"} << 2 << QStringList{}
                                  << "four upper-case hex digits: Y5";
    QTest::newRow("stray argument")
        << QStringList{"1005"} << 2 << QStringList{} << "unexpected argument: 1005";
}

void tst_simcommandline::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, stdoutHas);
    QFETCH(QString, stderrHas);
    QProcess sim;
    sim.start(QStringLiteral(KURVIX_SIM_PATH), arguments);
    // None of these starts a converter: each answers and ends at once.
    const bool finished = sim.waitForFinished(10000);
    // A simulator that hangs is killed so it does not outlive the test; the QVERIFY below then
    // fails the row.
    if (!finished)
        sim.kill();
    QVERIFY(finished);
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), exitCode);
    const QString out = QString::fromLocal8Bit(sim.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(sim.readAllStandardError());
    // The help wraps its descriptions; a phrase may span two lines.
    for (const QString &part : stdoutHas)
        QVERIFY2(out.simplified().contains(part.simplified()),
                 qPrintable(part + QStringLiteral(" not in:\n") + out));
    // Success must leave standard error empty and print something; failure must print nothing on
    // standard output.
    if (exitCode == 0) {
        QVERIFY2(err.isEmpty(), qPrintable(err));
        QVERIFY(!out.isEmpty());
    } else {
        QVERIFY2(out.isEmpty(), qPrintable(out));
        QVERIFY2(err.contains(stderrHas), qPrintable(err));
    }
}

void tst_simcommandline::stdinCommands_data()
{
    // As typed, and the first word of the simulator's answer.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");
    QTest::newRow("keys on") << "keys on"
                             << "keys on";
    QTest::newRow("keys off") << "keys off"
                              << "keys off";
    QTest::newRow("silent on") << "silent on"
                               << "silent on";
    QTest::newRow("silent off") << "silent off"
                                << "silent off";
    QTest::newRow("reset") << "reset"
                           << "reset";
    QTest::newRow("dump") << "dump"
                          << "dump enabled=";
    QTest::newRow("unplug") << "unplug"
                            << "unplug";
    QTest::newRow("replug") << "replug"
                            << "replug";
    QTest::newRow("ping") << "ping"
                          << "pong";
    QTest::newRow("help") << "help"
                          << "Commands on standard input";
    QTest::newRow("quit") << "quit"
                          << "bye";
}

// Every command the simulator takes on standard input is listed by --help and by the command
// help, and is taken (no "error unknown command").
void tst_simcommandline::stdinCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QProcess usage;
    usage.start(QStringLiteral(KURVIX_SIM_PATH), {QStringLiteral("--help")});
    QVERIFY(usage.waitForFinished(10000));
    const QString helpText = QString::fromLocal8Bit(usage.readAllStandardOutput());
    // In the help a command counts as listed either at the start of a line indented by two spaces,
    // or after a comma that follows another command.
    const QString listed = QStringLiteral("\n  ") + command;
    QVERIFY2(helpText.contains(listed) || helpText.contains(QStringLiteral(", ") + command),
             qPrintable(command + QStringLiteral(" not in --help:\n") + helpText));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess sim;
    // The --link path lies in a fresh temporary directory, so every row gets a path of its own.
    sim.start(QStringLiteral(KURVIX_SIM_PATH), {QStringLiteral("--link"), dir.filePath("tty")});
    QVERIFY(sim.waitForStarted(10000));
    QString out;
    // Reads standard output into out until it contains the line. Returns false if ten seconds pass
    // with no new output. out keeps everything read across calls.
    const auto waitFor = [&](const QString &line) {
        while (!out.contains(line)) {
            if (!sim.waitForReadyRead(10000))
                return false;
            out += QString::fromLocal8Bit(sim.readAllStandardOutput());
        }
        return true;
    };
    // The simulator prints a line containing "ready " before it is sent any command.
    QVERIFY2(waitFor(QStringLiteral("ready ")), qPrintable(out));
    sim.write("help\n");
    // Waits until the quit entry of the help answer has arrived; the check below reads everything
    // received up to then.
    QVERIFY2(waitFor(QStringLiteral("  quit")), qPrintable(out));
    const QString helpAnswer = out;
    QVERIFY2(helpAnswer.contains(listed) || helpAnswer.contains(QStringLiteral(", ") + command),
             qPrintable(command + QStringLiteral(" not in the answer to help:\n") + out));
    // Cleared so the captured text starts with the answer to the command under test.
    out.clear();
    // The trailing ping's pong marks that the command's own answer is complete. After quit the
    // simulator answers bye and stops, so bye is awaited instead.
    sim.write((command + QStringLiteral("\nping\n")).toLocal8Bit());
    QVERIFY2(
        waitFor(command == QLatin1String("quit") ? QStringLiteral("bye") : QStringLiteral("pong")),
        qPrintable(out));
    QVERIFY2(out.startsWith(answer), qPrintable(out));
    // No "error" anywhere in the output, so the command was taken.
    QVERIFY2(!out.contains(QLatin1String("error")), qPrintable(out));
    // Asks the simulator to end; if it is still running after ten seconds it is killed.
    sim.write("quit\n");
    if (!sim.waitForFinished(10000))
        sim.kill();
}

QTEST_MAIN(tst_simcommandline)
#include "tst_simcommandline.moc"
