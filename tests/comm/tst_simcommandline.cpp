#include <QProcess>
#include <QtTest>

// The built simulator's command line as a user meets it: help and version on standard output
// with exit 0 (so they can be paged), mistakes on standard error with exit 2.
class tst_simcommandline : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answers_data();
    void answers();
};

void tst_simcommandline::answers_data()
{
    const QString version = QStringLiteral("lnzp-sim %1.%2.%3\n")
                                .arg(KURVIX_VERSION_MAJOR)
                                .arg(KURVIX_VERSION_MINOR)
                                .arg(KURVIX_VERSION_PATCH);
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("stdoutHas");
    QTest::addColumn<QString>("stderrHas");

    const QStringList help{"Usage: lnzp-sim", "--refuse <ITEM[:CODE]>",
                           "--drop <ITEM>",   "1005 is X5",
                           "1105 is Y5",      "--version"};
    QTest::newRow("--help") << QStringList{"--help"} << 0 << help << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << help << "";
    QTest::newRow("help wins over a run") << QStringList{"--silent", "--help"} << 0 << help << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << QStringList{version} << "";
    QTest::newRow("-v") << QStringList{"-v"} << 0 << QStringList{version} << "";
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
    if (exitCode == 0) {
        QVERIFY2(err.isEmpty(), qPrintable(err));
        QVERIFY(!out.isEmpty());
    } else {
        QVERIFY2(out.isEmpty(), qPrintable(out));
        QVERIFY2(err.contains(stderrHas), qPrintable(err));
    }
}

QTEST_MAIN(tst_simcommandline)
#include "tst_simcommandline.moc"
