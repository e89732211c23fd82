#include "cli/CliOptions.h"

#include "cli/ExitCode.h"
#include "platform/PortSetting.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

struct CommandEntry {
    const char *name;
    CliOptions::Command command;
};

constexpr CommandEntry kCommands[] = {
    {"read", CliOptions::Command::Read},     {"write", CliOptions::Command::Write},
    {"verify", CliOptions::Command::Verify}, {"compare", CliOptions::Command::Compare},
    {"info", CliOptions::Command::Info},     {"fit", CliOptions::Command::Fit},
};

QString usageSummary()
{
    return QStringLiteral(
        "Production-line tool for the linearizer of LNZP converters.\n"
        "\n"
        "  kurvix7-cli read    --port P [-o FILE]           read the 50 values; FILE or standard "
        "output\n"
        "  kurvix7-cli write   --port P FILE [--no-verify]  write the file, then read back and "
        "compare\n"
        "  kurvix7-cli verify  --port P FILE                read and compare, write nothing\n"
        "  kurvix7-cli compare --port P FILE                table of the values that differ\n"
        "  kurvix7-cli info    --port P                     connection, station address, model "
        "code\n"
        "  kurvix7-cli fit DATA.csv -o FILE [--keep-inputs DAT]\n"
        "                                                   fit the 25 points to measured data; no "
        "port\n"
        "\n"
        "P is COM1..COM8 (mapped to a device by the setting Devices/COMn, as in the console) or a "
        "device path.\n"
        "Several --port options, or --ports COM1,COM2,..., run the command on every port at the "
        "same time.\n"
        "With several ports a read's -o FILE must contain {port}, e.g. -o line-{port}.dat.\n"
        "fit reads a CSV of measured pairs (header line, then input %,output % per line), writes\n"
        "the fitted X1..X25 and Y1..Y25 to FILE and prints the worst deviation and its input.");
}

// fit: the CSV, the output file, no port.
CliOptions parseFit(CliOptions o, const QCommandLineParser &parser, const QStringList &positional,
                    const QCommandLineOption &output, const QCommandLineOption &keepInputs,
                    const QCommandLineOption &noVerify)
{
    if (positional.size() != 2) {
        o.error = positional.size() < 2 ? QStringLiteral("fit needs a CSV file of measured data.")
                                        : QStringLiteral("fit takes one CSV file.");
        return o;
    }
    o.file = positional.at(1);
    if (!parser.values(QStringLiteral("port")).isEmpty() ||
        !parser.values(QStringLiteral("ports")).isEmpty()) {
        o.error = QStringLiteral("fit uses no port.");
        return o;
    }
    if (parser.isSet(noVerify)) {
        o.error = QStringLiteral("--no-verify is for write only.");
        return o;
    }
    o.output = parser.value(output);
    if (o.output.isEmpty()) {
        o.error = QStringLiteral("fit needs -o FILE, the data file to write.");
        return o;
    }
    if (parser.isSet(keepInputs)) {
        o.keepInputs = parser.value(keepInputs);
        if (o.keepInputs.isEmpty()) {
            o.error = QStringLiteral("--keep-inputs needs a data file.");
            return o;
        }
    }
    o.json = parser.isSet(QStringLiteral("json"));
    o.quiet = parser.isSet(QStringLiteral("quiet"));
    o.action = CliOptions::Action::Run;
    return o;
}

}  // namespace

QString CliOptions::commandName(Command command)
{
    for (const CommandEntry &e : kCommands) {
        if (e.command == command)
            return QString::fromLatin1(e.name);
    }
    return {};
}

bool CliOptions::isPortText(const QString &text)
{
    return text.startsWith(QLatin1Char('/')) || PortSetting::portNames().contains(text);
}

bool CliOptions::needsFile() const
{
    return command == Command::Write || command == Command::Verify || command == Command::Compare;
}

QString CliOptions::outputFor(const QString &port) const
{
    if (!output.contains(QLatin1String(kPortPlaceholder)))
        return output;
    QString safe = port;
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    while (safe.startsWith(QLatin1Char('_')))
        safe.remove(0, 1);
    return QString(output).replace(QLatin1String(kPortPlaceholder), safe);
}

CliOptions CliOptions::parse(const QStringList &arguments)
{
    CliOptions o;
    QCommandLineParser parser;
    parser.setApplicationDescription(usageSummary());
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and the exit codes."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port name or device; may be repeated."),
                                  QStringLiteral("P"));
    const QCommandLineOption ports(QStringLiteral("ports"),
                                   QStringLiteral("Comma-separated list of ports."),
                                   QStringLiteral("P1,P2,..."));
    const QCommandLineOption output(
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("read, fit: write the values to this data file."), QStringLiteral("FILE"));
    const QCommandLineOption noVerify(QStringLiteral("no-verify"),
                                      QStringLiteral("write: do not read the values back."));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral("One JSON object per port, one per line, on standard output."));
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")},
                                   QStringLiteral("No progress and no summary; errors only."));
    const QCommandLineOption keepInputs(
        QStringLiteral("keep-inputs"),
        QStringLiteral("fit: keep the inputs X1..X25 of this data file, fit the outputs only."),
        QStringLiteral("DAT"));
    parser.addOptions({help, version, port, ports, output, noVerify, json, quiet, keepInputs});
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("read, write, verify, compare, info or fit."));
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("The data file (.dat) for write, verify, compare; the CSV for fit."),
        QStringLiteral("[FILE]"));

    if (!parser.parse(arguments)) {
        o.error = parser.errorText();
        return o;
    }
    if (parser.isSet(help)) {
        o.action = Action::Help;
        o.helpText = parser.helpText() + QStringLiteral("\nExit codes:\n") + ExitCode::table() +
                     QLatin1Char('\n');
        return o;
    }
    if (parser.isSet(version)) {
        o.action = Action::Version;
        return o;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        o.error = QStringLiteral("No command given (read, write, verify, compare, info or fit).");
        return o;
    }
    bool known = false;
    for (const CommandEntry &e : kCommands) {
        if (positional.first() == QLatin1String(e.name)) {
            o.command = e.command;
            known = true;
        }
    }
    if (!known) {
        o.error = QStringLiteral("Unknown command: %1").arg(positional.first());
        return o;
    }
    const QString name = commandName(o.command);
    if (o.command == Command::Fit)
        return parseFit(o, parser, positional, output, keepInputs, noVerify);
    if (o.needsFile()) {
        if (positional.size() != 2) {
            o.error = positional.size() < 2 ? QStringLiteral("%1 needs a data file.").arg(name)
                                            : QStringLiteral("%1 takes one data file.").arg(name);
            return o;
        }
        o.file = positional.at(1);
    } else if (positional.size() > 1) {
        o.error = QStringLiteral("%1 takes no file argument: %2").arg(name, positional.at(1));
        return o;
    }

    QStringList given = parser.values(port);
    for (const QString &list : parser.values(ports))
        given += list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &raw : given) {
        const QString p = raw.trimmed();
        if (!isPortText(p)) {
            o.error = QStringLiteral("Not a port: \"%1\" (COM1 to COM8, or a device path).").arg(p);
            return o;
        }
        if (o.ports.contains(p)) {
            o.error = QStringLiteral("Port given twice: %1").arg(p);
            return o;
        }
        o.ports << p;
    }
    if (o.ports.isEmpty()) {
        o.error = QStringLiteral("No port given (--port P or --ports P1,P2,...).");
        return o;
    }

    if (parser.isSet(output)) {
        if (o.command != Command::Read) {
            o.error = QStringLiteral("-o is for read and fit only.");
            return o;
        }
        o.output = parser.value(output);
        if (o.output.isEmpty()) {
            o.error = QStringLiteral("-o needs a file name.");
            return o;
        }
        if (o.ports.size() > 1 && !o.output.contains(QLatin1String(kPortPlaceholder))) {
            o.error = QStringLiteral("With several ports the output name must contain %1.")
                          .arg(QLatin1String(kPortPlaceholder));
            return o;
        }
    }
    if (parser.isSet(keepInputs)) {
        o.error = QStringLiteral("--keep-inputs is for fit only.");
        return o;
    }
    if (parser.isSet(noVerify)) {
        if (o.command != Command::Write) {
            o.error = QStringLiteral("--no-verify is for write only.");
            return o;
        }
        o.verify = false;
    }
    o.json = parser.isSet(json);
    o.quiet = parser.isSet(quiet);
    o.action = Action::Run;
    return o;
}
