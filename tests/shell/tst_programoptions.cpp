/*
 * Tests command-line handling in two ways: directly through ProgramOptions::answerFor, and by
 * starting the built program at KURVIX7_PATH as a child process. answerFor returns either nothing,
 * meaning start-up goes on, or an answer that holds the output text, the exit code and whether the
 * text goes to standard error. Each _data slot builds rows of argument lists and expected texts,
 * and its partner slot fetches one row per run. The process tests strip every display variable
 * from the environment, so they pass only if the program prints and exits before it needs a
 * display. kVersion is the banner that both the help and the version output must contain.
 */
#include "app/ProgramOptions.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class tst_programoptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answers_data();
    void answers();
    void programPrintsAndExits_data();
    void programPrintsAndExits();
    void wrongCommandLine_data();
    void wrongCommandLine();
    void programRefusesWrongCommandLine_data();
    void programRefusesWrongCommandLine();
};

namespace {
// Built from the KURVIX_VERSION_* macros given at build time, so the expected banner follows the
// build: for 1, 2 and 3 it reads "KURVIX-7 1.2.3".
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
    // One list serves --help, -h and -?, so all three spellings must print the banner, the usage
    // line and both long options.
    const QStringList help{kVersion, "Usage: kurvix7 [options]", "--version", "--help"};
    // Only this row expects the banner followed by a newline, so --version must end its line; the
    // -v row checks the banner alone.
    QTest::newRow("--version") << QStringList{"kurvix7", "--version"} << true
                               << QStringList{kVersion + "\n"};
    QTest::newRow("-v") << QStringList{"kurvix7", "-v"} << true << QStringList{kVersion};
    // A full path as the first argument must still give "Usage: kurvix7 [options]", so the usage
    // line does not copy the first argument verbatim.
    QTest::newRow("--help") << QStringList{"/usr/bin/kurvix7", "--help"} << true << help;
    QTest::newRow("-h") << QStringList{"kurvix7", "-h"} << true << help;
    QTest::newRow("-?") << QStringList{"kurvix7", "-?"} << true << help;
    // Qt's own -platform option and its value are passed over, and the --version after them is
    // still answered.
    QTest::newRow("Qt option and --version")
        << QStringList{"kurvix7", "-platform", "offscreen", "--version"} << true
        << QStringList{kVersion};
    // Rows with answered false must give an empty optional, with no refusal either; -reverse must
    // not be split into letters and read as -v.
    QTest::newRow("none") << QStringList{"kurvix7"} << false << QStringList{};
    QTest::newRow("-reverse holds a v")
        << QStringList{"kurvix7", "-reverse"} << false << QStringList{};
    QTest::newRow("-platform") << QStringList{"kurvix7", "-platform", "xcb"} << false
                               << QStringList{};
    QTest::newRow("Qt's -style and -stylesheet=")
        << QStringList{"kurvix7", "-style", "fusion", "-stylesheet=a.qss"} << false
        << QStringList{};
    // Even written with two dashes, a Qt option with its value is not refused as unknown.
    QTest::newRow("Qt option with two dashes")
        << QStringList{"kurvix7", "--platform", "offscreen"} << false << QStringList{};
    // A complete --certificate command with -o gets no answer, while -o without --certificate is
    // refused in wrongCommandLine_data.
    QTest::newRow("certificate") << QStringList{"kurvix7", "--certificate", "4", "-o", "c.pdf"}
                                 << false << QStringList{};
}

void tst_programoptions::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, answered);
    QFETCH(QStringList, mustContain);
    const auto answer = ProgramOptions::answerFor(arguments);
    // With no answer there is nothing more to check; the early return keeps the checks below from
    // dereferencing an empty optional.
    QCOMPARE(answer.has_value(), answered);
    if (!answer)
        return;
    // Every answered row here is a success: exit code 0 and text for standard output.
    QCOMPARE(answer->exitCode, 0);
    QVERIFY(!answer->toStderr);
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
    // With QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY removed, the option must be answered
    // before the program opens any display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QLatin1String(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KURVIX7_PATH), {option});
    // Ten seconds at most; a run that is still going counts as a failure.
    QVERIFY(program.waitForFinished(10000));
    const QString output = QString::fromLocal8Bit(program.readAllStandardOutput());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(output.contains(mustContain), qPrintable(output));
    // A successful answer writes nothing at all to standard error.
    QCOMPARE(program.readAllStandardError(), QByteArray());
}

void tst_programoptions::wrongCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");  // the first line, before the usage
    // The reason column is matched with startsWith, so it needs only the start of the message, as
    // in "Missing value after".
    QTest::newRow("unknown long option")
        << QStringList{"kurvix7", "--frobnicate"} << "Unknown option 'frobnicate'.";
    QTest::newRow("unknown letter") << QStringList{"kurvix7", "-x"} << "Unknown option 'x'.";
    // Both the short -o and the --output= form are refused when --certificate is absent.
    QTest::newRow("-o without --certificate")
        << QStringList{"kurvix7", "-o", "x.pdf"} << "-o names the PDF file of --certificate";
    QTest::newRow("--output without --certificate")
        << QStringList{"kurvix7", "--output=x.pdf"} << "-o names the PDF file of --certificate";
    QTest::newRow("-o without its file") << QStringList{"kurvix7", "-o"} << "Missing value after";
    QTest::newRow("an argument") << QStringList{"kurvix7", "tank.dat"}
                                 << "Unexpected argument 'tank.dat'.";
    // The Qt option is still passed over, so the refusal names bogus and not platform.
    QTest::newRow("unknown beside a Qt option")
        << QStringList{"kurvix7", "-platform", "offscreen", "--bogus"} << "Unknown option 'bogus'.";
}

void tst_programoptions::wrongCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    const auto answer = ProgramOptions::answerFor(arguments);
    QVERIFY(answer);
    // Each refusal exits with ProgramOptions::kUsage and goes to standard error: the reason comes
    // first, then the usage on its own line, and the usage lists --certificate.
    QCOMPARE(answer->exitCode, int(ProgramOptions::kUsage));
    QVERIFY(answer->toStderr);
    QVERIFY2(answer->output.startsWith(reason), qPrintable(answer->output));
    QVERIFY2(answer->output.contains(QStringLiteral("\nUsage: kurvix7 [options]\n")),
             qPrintable(answer->output));
    QVERIFY2(answer->output.contains(QStringLiteral("--certificate")), qPrintable(answer->output));
}

void tst_programoptions::programRefusesWrongCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("display");  // an offscreen display, where the window could open
    // Each wrong command line runs twice: once with no display variables at all, and once with
    // QT_QPA_PLATFORM=offscreen, where a window could really open.
    for (const bool display : {false, true}) {
        const char *where = display ? "display" : "no display";
        // QProcess supplies the program name itself, so these lists start with the first option.
        QTest::addRow("-o alone, %s", where) << QStringList{"-o", "x.pdf"} << display;
        QTest::addRow("--bogus, %s", where) << QStringList{"--bogus"} << display;
    }
}

// The built program: the usage on standard error and exit 2, never a window or a crash.
void tst_programoptions::programRefusesWrongCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, display);
    // The temporary folder serves as the working directory and as the config and runtime folders,
    // so a run that went wrong would leave its traces there.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QLatin1String(name));
    if (display)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A window that opened by mistake would find no lock or settings of the user's.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    // With the temporary folder as the working directory, -o x.pdf would land inside it, and the
    // last check proves that no file was written there.
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(KURVIX7_PATH), arguments);
    // If the run has not ended, it is killed and waited for, so the child does not outlive the
    // test; the run still fails with the message below.
    const bool ended = program.waitForFinished(10000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    QVERIFY2(ended, "the program did not end: a window opened");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), int(ProgramOptions::kUsage));
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(error.contains(QStringLiteral("Usage: kurvix7 [options]")), qPrintable(error));
    // Standard output stays empty, because the whole refusal goes to standard error.
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("x.pdf"))));
}

// QTEST_GUILESS_MAIN runs without a GUI application object, so answerFor is tested without any
// window system.
QTEST_GUILESS_MAIN(tst_programoptions)
#include "tst_programoptions.moc"
