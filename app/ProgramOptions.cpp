/*
 * Reads the command line before any QApplication exists, in two independent passes. answerFor
 * registers help, version, certificate, output, station and the toolkit's own options, so that the
 * toolkit's options pass unremarked. It then returns the version text, the help text, or an error
 * followed by the usage, or nothing when the program should start. certificateFor parses again
 * with only --certificate and -o, and returns the record id, the file and any error in those two.
 * Both passes take their shared options from function-local statics, so each parser registers and
 * queries one and the same object.
 */
#include "app/ProgramOptions.h"

#include <QCommandLineParser>
#include <QFileInfo>

QString ProgramOptions::versionText()
{
    // The three version numbers are macros, not values from this file.
    return QStringLiteral("KURVIX-7 %1.%2.%3")
        .arg(KURVIX_VERSION_MAJOR)
        .arg(KURVIX_VERSION_MINOR)
        .arg(KURVIX_VERSION_PATCH);
}

QStringList ProgramOptions::arguments(int argc, char *argv[])
{
    QStringList list;
    // argv[0] is kept as the first entry; answerFor takes the program name from it.
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

namespace {
const QCommandLineOption &certificateOption()
{
    // Built once on first use and returned by reference, so both parsers use the identical option
    // when calling addOption and isSet.
    static const QCommandLineOption option(
        QStringLiteral("certificate"),
        QStringLiteral("Writes the certificate of job record <id> as a PDF page to the file of "
                       "-o, without a window, and ends."),
        QStringLiteral("id"));
    return option;
}

const QCommandLineOption &outputOption()
{
    static const QCommandLineOption option({QStringLiteral("o"), QStringLiteral("output")},
                                           QStringLiteral("The PDF file --certificate writes."),
                                           QStringLiteral("file"));
    return option;
}

// What QApplication takes from the command line itself; it judges them, not we.
constexpr const char *kQtOptionsWithValue[] = {"platform",
                                               "platformpluginpath",
                                               "platformtheme",
                                               "plugin",
                                               "qwindowgeometry",
                                               "qwindowicon",
                                               "qwindowtitle",
                                               "session",
                                               "display",
                                               "geometry",
                                               "title",
                                               "name",
                                               "style",
                                               "stylesheet",
                                               "qmljsdebugger",
                                               "visual",
                                               "ncols",
                                               "cmap",
                                               "im",
                                               "fontengine",
                                               "dialogs",
                                               "darkmode"};
constexpr const char *kQtFlags[] = {"reverse", "widgetcount", "nograb",
                                    "dograb",  "sync",        "testability"};

// Appended to the help text and to every usage error, so both list the same codes.
const char kExitCodes[] =
    "\nExit codes:\n"
    "  0  the window was closed, or the certificate was written\n"
    "  2  bad command line (an unknown option or argument, -o without --certificate, no record "
    "id or no -o file), or a line job refused (--station)\n"
    "  3  no such record (--certificate)\n"
    "  4  the records database cannot be opened or read (--certificate)\n"
    "  5  the PDF file cannot be written (--certificate)\n";
}  // namespace

std::optional<ProgramOptions::Certificate> ProgramOptions::certificateFor(
    const QStringList &arguments)
{
    QCommandLineParser parser;
    // The same mode as answerFor, so both passes split a line into options the same way.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(certificateOption());
    parser.addOption(outputOption());
    // Whether the parse succeeded is not looked at here; only the two values below are read.
    parser.parse(arguments);
    if (!parser.isSet(certificateOption()))
        return std::nullopt;
    Certificate c;
    bool number = false;
    // "abc" leaves number false, and "0" or "-3" give id <= 0; both end in the id error below.
    c.id = parser.value(certificateOption()).toLongLong(&number);
    c.output = parser.value(outputOption());
    // The id is judged first, so with a bad id and no -o only the id error is reported.
    if (!number || c.id <= 0)
        c.error = QStringLiteral("--certificate takes a record id (a whole number above 0).");
    else if (c.output.isEmpty())
        c.error = QStringLiteral("--certificate needs -o FILE.pdf.");
    // Returned even when error is set; the caller reads error to tell a wrong line from a job.
    return c;
}

std::optional<ProgramOptions::Answer> ProgramOptions::answerFor(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Qt's own options are single-dash words; read as letters "-reverse" would hold a "v".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Console for LNZP signal converters: reads, shows, edits and writes the "
                       "25-point linearizer over a serial port."));
    // Not addHelpOption(): its --help-all would need an application object to answer.
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
        QStringLiteral("Displays help on the command-line options."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOption(certificateOption());
    parser.addOption(outputOption());
    parser.addOption(QCommandLineOption(
        QStringLiteral("station"),
        QStringLiteral("Opens the line station on the line job <job.kxjob> (made by kurvix7-cli "
                       "line-job or File > Save as line job...)."),
        QStringLiteral("job.kxjob")));
    for (const char *name : kQtOptionsWithValue) {
        // Registered only so that "-style fusion" and the like are not unknown options; their
        // values are never read here.
        QCommandLineOption qt(QLatin1String(name), QString(), QStringLiteral("value"));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
    for (const char *name : kQtFlags) {
        // Flags take no value, so "-reverse" consumes no following argument.
        QCommandLineOption qt(QLatin1String(name), QStringLiteral(""));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
    // The result is read only after the version and help checks, so those two are answered even
    // when the parse reported an error.
    const bool parsed = parser.parse(arguments);
    if (parser.isSet(version))
        return Answer{versionText() + QLatin1Char('\n'), 0};
    // The parser names the program from an application object, which does not exist yet.
    const QString name = arguments.isEmpty() ? QStringLiteral("kurvix7")
                                             : QFileInfo(arguments.constFirst()).fileName();
    // The first line of helpText() is its own usage line; mid() from the first newline drops it
    // and keeps the option list.
    const QString text = parser.helpText();
    const QString usage = QStringLiteral("Usage: %1 [options]").arg(name) +
                          text.mid(text.indexOf('\n')) + QLatin1String(kExitCodes);
    if (parser.isSet(help))
        return Answer{versionText() + QLatin1Char('\n') + usage, 0};
    // Said before QApplication exists: a wrong command line needs no display to be told so.
    QString error;
    // One message only, in this order: parse error, then the first stray argument, then -o alone.
    // For example, "kurvix7 foo" gives "Unexpected argument 'foo'." with exit code 2 on standard
    // error.
    if (!parsed)
        error = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        error = QStringLiteral("Unexpected argument '%1'.")
                    .arg(parser.positionalArguments().constFirst());
    else if (parser.isSet(outputOption()) && !parser.isSet(certificateOption()))
        error =
            QStringLiteral("-o names the PDF file of --certificate; it needs --certificate ID.");
    if (!error.isEmpty())
        return Answer{error + QLatin1Char('\n') + usage, kUsage, true};
    // A bad --certificate id or a missing -o is not caught here; certificateFor reports those.
    return std::nullopt;
}
