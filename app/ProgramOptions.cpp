#include "app/ProgramOptions.h"

#include <QCommandLineParser>
#include <QFileInfo>

QString ProgramOptions::versionText()
{
    return QStringLiteral("KURVIX-7 %1.%2.%3")
        .arg(KURVIX_VERSION_MAJOR)
        .arg(KURVIX_VERSION_MINOR)
        .arg(KURVIX_VERSION_PATCH);
}

QStringList ProgramOptions::arguments(int argc, char *argv[])
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

namespace {
const QCommandLineOption &certificateOption()
{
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

const char kExitCodes[] =
    "\nExit codes of --certificate:\n"
    "  0  the certificate was written\n"
    "  2  bad command line (no record id or no -o file)\n"
    "  3  no such record\n"
    "  4  the records database cannot be opened or read\n"
    "  5  the PDF file cannot be written\n";
}  // namespace

std::optional<ProgramOptions::Certificate> ProgramOptions::certificateFor(
    const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(certificateOption());
    parser.addOption(outputOption());
    parser.parse(arguments);
    if (!parser.isSet(certificateOption()))
        return std::nullopt;
    Certificate c;
    bool number = false;
    c.id = parser.value(certificateOption()).toLongLong(&number);
    c.output = parser.value(outputOption());
    if (!number || c.id <= 0)
        c.error = QStringLiteral("--certificate takes a record id (a whole number above 0).");
    else if (c.output.isEmpty())
        c.error = QStringLiteral("--certificate needs -o FILE.pdf.");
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
    // Unknown options are QApplication's to judge, so the result of parse() is not used.
    parser.parse(arguments);
    if (parser.isSet(version))
        return Answer{versionText() + QLatin1Char('\n'), 0};
    if (parser.isSet(help)) {
        // The parser names the program from an application object, which does not exist yet.
        const QString name = arguments.isEmpty() ? QStringLiteral("kurvix7")
                                                 : QFileInfo(arguments.constFirst()).fileName();
        const QString text = parser.helpText();
        const QString usage = QStringLiteral("Usage: %1 [options]").arg(name);
        return Answer{versionText() + QLatin1Char('\n') + usage + text.mid(text.indexOf('\n')) +
                          QLatin1String(kExitCodes),
                      0};
    }
    return std::nullopt;
}
