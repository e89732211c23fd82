#include "app/ProgramOptions.h"

#include <QProcess>
#include <QtTest>

class tst_programoptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answers_data();
    void answers();
    void programPrintsAndExits_data();
    void programPrintsAndExits();
};

namespace {
const QString kVersion = QStringLiteral("KURVIX-7 %1.%2.%3")
                             .arg(KURVIX_VERSION_MAJOR)
                             .arg(KURVIX_VERSION_MINOR)
                             .arg(KURVIX_VERSION_PATCH);
}

void tst_programoptions::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QStringList>("mustContain");
    const QStringList help{kVersion, "Usage: kurvix7 [options]", "--version", "--help"};
    QTest::newRow("--version") << QStringList{"kurvix7", "--version"} << true
                               << QStringList{kVersion + "\n"};
    QTest::newRow("-v") << QStringList{"kurvix7", "-v"} << true << QStringList{kVersion};
    QTest::newRow("--help") << QStringList{"/usr/bin/kurvix7", "--help"} << true << help;
    QTest::newRow("-h") << QStringList{"kurvix7", "-h"} << true << help;
    QTest::newRow("-?") << QStringList{"kurvix7", "-?"} << true << help;
    QTest::newRow("Qt option and --version")
        << QStringList{"kurvix7", "-platform", "offscreen", "--version"} << true
        << QStringList{kVersion};
    QTest::newRow("none") << QStringList{"kurvix7"} << false << QStringList{};
    QTest::newRow("-reverse holds a v")
        << QStringList{"kurvix7", "-reverse"} << false << QStringList{};
    QTest::newRow("-platform") << QStringList{"kurvix7", "-platform", "xcb"} << false
                               << QStringList{};
    QTest::newRow("unknown") << QStringList{"kurvix7", "--frobnicate"} << false << QStringList{};
}

void tst_programoptions::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, answered);
    QFETCH(QStringList, mustContain);
    const auto answer = ProgramOptions::answerFor(arguments);
    QCOMPARE(answer.has_value(), answered);
    if (!answer)
        return;
    QCOMPARE(answer->exitCode, 0);
    for (const QString &text : mustContain)
        QVERIFY2(answer->output.contains(text), qPrintable(answer->output));
}

void tst_programoptions::programPrintsAndExits_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("mustContain");
    QTest::newRow("--version") << "--version" << kVersion;
    QTest::newRow("--help") << "--help"
                            << "--version";
}

// The built program, with no display of any kind to open.
void tst_programoptions::programPrintsAndExits()
{
    QFETCH(QString, option);
    QFETCH(QString, mustContain);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QLatin1String(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KURVIX7_PATH), {option});
    QVERIFY(program.waitForFinished(10000));
    const QString output = QString::fromLocal8Bit(program.readAllStandardOutput());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(output.contains(mustContain), qPrintable(output));
    QCOMPARE(program.readAllStandardError(), QByteArray());
}

QTEST_GUILESS_MAIN(tst_programoptions)
#include "tst_programoptions.moc"
