/*
 * Parses the command line into a CliOptions value, or fills its error with the first problem
 * found. parse declares every option, handles help and version, finds the command word in the
 * table of names, and lets CommandOptions refuse options the command does not take. Fit, history,
 * line-job and ports then go to their own parsers. The port commands share the rest: file
 * argument, ports, output name and flags. Each helper takes the partly filled options by value and
 * returns them with action set to Run, or with error set and action left as it was.
 */
#include "cli/CliOptions.h"

#include "cli/CommandOptions.h"
#include "cli/ExitCode.h"
#include "cli/HistoryExit.h"
#include "cli/OutcomeJudge.h"
#include "platform/PortSetting.h"
#include "records/JobRecord.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

// Ties a command word to its enum value. The table below is the one place both parse and
// commandName look names up.
struct CommandEntry {
    const char *name;
    CliOptions::Command command;
};

constexpr CommandEntry kCommands[] = {
    {"read", CliOptions::Command::Read},       {"write", CliOptions::Command::Write},
    {"verify", CliOptions::Command::Verify},   {"compare", CliOptions::Command::Compare},
    {"info", CliOptions::Command::Info},       {"fit", CliOptions::Command::Fit},
    {"history", CliOptions::Command::History}, {"line-job", CliOptions::Command::LineJob},
    {"ports", CliOptions::Command::Ports},
};

QString historyExitTable() { return HistoryExit::table(); }

// Words on lines of at most 90 characters, as the rest of the help.
QString wrapped(const QString &text)
{
    QStringList lines{QString()};
    for (const QString &word : text.split(QLatin1Char(' '))) {
        if (!lines.last().isEmpty() && lines.last().size() + 1 + word.size() > 90)
            lines << QString();
        lines.last() += (lines.last().isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return lines.join(QLatin1Char('\n'));
}

QString usageSummary()
{
    // The fixed part of the help. The outcome words are appended from JobRecord, so the list
    // cannot fall behind the words the records know.
    const QString fixed = QStringLiteral(
        "Production-line tool for the linearizer of LNZP converters.\n"
        "\n"
        "  kurvix7-cli read    --port P [-o FILE]           read the 50 values; FILE or standard "
        "output\n"
        "  kurvix7-cli write   --port P FILE [--no-verify]  write the file, then read back and "
        "compare\n"
        "                    [--as-found]                   first read what the converter holds\n"
        "  kurvix7-cli verify  --port P FILE                read and compare, write nothing\n"
        "  kurvix7-cli compare --port P FILE                table of the values that differ\n"
        "  kurvix7-cli info    --port P                     connection, station address, model "
        "code\n"
        "  kurvix7-cli fit DATA.csv -o FILE [--keep-inputs DAT]\n"
        "                                                   fit the 25 points to measured data; no "
        "port\n"
        "  kurvix7-cli line-job DATA.dat --port P1 --port P2 ... [--pattern RE] [--no-verify]\n"
        "                       [--as-found] -o JOB.kxjob   a line job for the line station\n"
        "  kurvix7-cli ports [--json]                       every serial port: device, by-id and "
        "by-path\n"
        "                                                   names, description, serial number\n"
        "\n"
        "P is COM1..COM8 (mapped to a device by the setting Devices/COMn, as in the console) or a "
        "device path.\n"
        "Several --port options, or --ports COM1,COM2,..., run the command on every port at the "
        "same time.\n"
        "With several ports a read's -o FILE must contain {port}, e.g. -o line-{port}.dat.\n"
        "fit reads a CSV of measured pairs (header line, then input %,output % per line), writes\n"
        "the fitted X1..X25 and Y1..Y25 to FILE and prints the worst deviation and its input.\n"
        "\n"
        "Every read, write, verify and compare ends in a record of the job (--tag and --note go\n"
        "into it), in a local SQLite database or the PostgreSQL database of the setting\n"
        "Records/Database:\n"
        "  kurvix7-cli history [--tag T] [--port P] [--since DATE] [--outcome O] [--limit N]\n"
        "                      [--json|--csv]           the records, newest first\n"
        "  kurvix7-cli history show ID [--json]         one record with its 50 items\n"
        "  kurvix7-cli history check                    walk the hash chain; name the first "
        "bad record\n"
        "  kurvix7-cli history push                     move spooled records to the shared "
        "database\n"
        "  kurvix7-cli history sign ID --meaning approved|reviewed|rejected [--comment TEXT]\n"
        "                                               sign a record as the login of the "
        "settings\n"
        "                                               (shared PostgreSQL records only; a "
        "rejection needs a comment)\n"
        "DATE is UTC: 2026-12-01 or 2026-12-01T08:00.\n");
    // The outcome words from the one list of them, so a new one is never missing here.
    return fixed + wrapped(QStringLiteral("O is an outcome word: ") +
                           JobRecord::outcomeWords().join(QStringLiteral(", ")) +
                           QStringLiteral(". A port's --json outcome is one of these, or ") +
                           OutcomeJudge::fileErrorWord() +
                           QStringLiteral(" (a file could not be read or written)."));
}

// fit: the CSV, the output file, no port.
CliOptions parseFit(CliOptions o, const QCommandLineParser &parser, const QStringList &positional,
                    const QCommandLineOption &output, const QCommandLineOption &keepInputs)
{
    // The positional list includes the command word, so two entries mean "fit" plus one CSV file.
    if (positional.size() != 2) {
        o.error = positional.size() < 2 ? QStringLiteral("fit needs a CSV file of measured data.")
                                        : QStringLiteral("fit takes one CSV file.");
        return o;
    }
    o.file = positional.at(1);
    o.output = parser.value(output);
    if (o.output.isEmpty()) {
        o.error = QStringLiteral("fit needs -o FILE, the data file to write.");
        return o;
    }
    // --keep-inputs is checked only when given, but then it needs a non-empty file name.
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

// history [show ID | check | push]: the records, no port.
CliOptions parseHistory(CliOptions o, const QCommandLineParser &parser,
                        const QStringList &positional)
{
    // The sub-command is the second positional word. An absent sub-command lists, the same as
    // "list".
    HistoryQuery &h = o.history;
    const QString sub = positional.value(1);
    const int words = int(positional.size());
    if (sub.isEmpty() || sub == QLatin1String("list")) {
        h.action = HistoryQuery::Action::List;
    } else if (sub == QLatin1String("show")) {
        h.action = HistoryQuery::Action::Show;
        // show needs exactly "history show ID". The ID is not checked to be a number here, unlike
        // sign.
        if (words != 3) {
            o.error = QStringLiteral("history show needs one record number.");
            return o;
        }
        h.id = positional.at(2);
    } else if (sub == QLatin1String("check")) {
        h.action = HistoryQuery::Action::Check;
    } else if (sub == QLatin1String("push")) {
        h.action = HistoryQuery::Action::Push;
    } else if (sub == QLatin1String("sign")) {
        h.action = HistoryQuery::Action::Sign;
        bool isNumber = false;
        // The record number must parse as a whole number greater than 0. For example, "0", "-3"
        // and "12a" are all refused.
        if (words != 3 || positional.at(2).toLongLong(&isNumber) <= 0 || !isNumber) {
            o.error = QStringLiteral("history sign needs one record number.");
            return o;
        }
        h.id = positional.at(2);
        const auto meaning = RecordSignature::meaningFrom(parser.value(QStringLiteral("meaning")));
        if (!meaning) {
            o.error =
                QStringLiteral("history sign needs --meaning approved, reviewed or rejected.");
            return o;
        }
        h.meaning = *meaning;
        h.comment = parser.value(QStringLiteral("comment"));
        // A comment of only spaces counts as missing for a rejection. The length check below
        // applies to every meaning.
        if (h.meaning == RecordSignature::Meaning::Rejected && h.comment.trimmed().isEmpty()) {
            o.error = QStringLiteral("A rejection needs --comment TEXT that says why.");
            return o;
        }
        if (h.comment.size() > RecordSignature::kMaxComment) {
            o.error = QStringLiteral("--comment is longer than %1 characters.")
                          .arg(RecordSignature::kMaxComment);
            return o;
        }
    } else {
        o.error = QStringLiteral("Unknown history command: %1 (list, show, check, push or sign).")
                      .arg(sub);
        return o;
    }
    const bool signs = h.action == HistoryQuery::Action::Sign;
    // --meaning and --comment are refused on every sub-command other than sign, so they are never
    // silently ignored.
    for (const char *signOnly : {"meaning", "comment"}) {
        if (!signs && parser.isSet(QString::fromLatin1(signOnly))) {
            o.error = QStringLiteral("--%1 is for history sign only.").arg(QLatin1String(signOnly));
            return o;
        }
    }
    // show and sign already checked their word count. List, check and push take nothing after the
    // sub-command.
    if (h.action != HistoryQuery::Action::Show && !signs && words > 2) {
        o.error = QStringLiteral("Unexpected argument: %1").arg(positional.at(2));
        return o;
    }
    const bool lists = h.action == HistoryQuery::Action::List;
    // The filters apply to the list only. check, push, show and sign refuse them rather than
    // ignore them.
    for (const char *filterOnly : {"tag", "port", "since", "outcome", "limit", "csv"}) {
        if (!lists && parser.isSet(QString::fromLatin1(filterOnly))) {
            o.error =
                QStringLiteral("--%1 is for the history list only.").arg(QLatin1String(filterOnly));
            return o;
        }
    }
    // Without --json or --csv, the format stays at whatever HistoryQuery starts with.
    if (parser.isSet(QStringLiteral("json")) && parser.isSet(QStringLiteral("csv"))) {
        o.error = QStringLiteral("--json or --csv, not both.");
        return o;
    }
    if (parser.isSet(QStringLiteral("json")))
        h.format = HistoryQuery::Format::Json;
    else if (parser.isSet(QStringLiteral("csv")))
        h.format = HistoryQuery::Format::Csv;
    h.filter.tag = parser.value(QStringLiteral("tag"));
    const QStringList ports = parser.values(QStringLiteral("port"));
    if (ports.size() > 1) {
        o.error = QStringLiteral("history takes one --port.");
        return o;
    }
    h.filter.port = ports.value(0);
    if (parser.isSet(QStringLiteral("since"))) {
        const QString text = parser.value(QStringLiteral("since"));
        QDateTime since;
        // A date alone is its whole day; QDate also takes the date at the head of a time, which
        // would drop the time.
        const QDate day = text.size() == 10 ? QDate::fromString(text, Qt::ISODate) : QDate();
        if (day.isValid()) {
            since = day.startOfDay(Qt::UTC);
        } else {
            since = QDateTime::fromString(text, Qt::ISODate);
            // A time without a zone is UTC, as the records show it.
            if (since.isValid() && since.timeSpec() == Qt::LocalTime)
                since.setTimeSpec(Qt::UTC);
        }
        if (!since.isValid()) {
            o.error = QStringLiteral("--since needs a date: 2026-12-01 or 2026-12-01T08:00.");
            return o;
        }
        h.filter.since = since;
    }
    if (parser.isSet(QStringLiteral("outcome"))) {
        h.filter.outcome = JobRecord::outcomeFrom(parser.value(QStringLiteral("outcome")));
        // outcomeFrom gives an empty optional for a word it does not know, and that is reported
        // with the word as given.
        if (!h.filter.outcome) {
            o.error =
                QStringLiteral("Unknown outcome: %1").arg(parser.value(QStringLiteral("outcome")));
            return o;
        }
    }
    if (parser.isSet(QStringLiteral("limit"))) {
        bool ok = false;
        h.filter.limit = parser.value(QStringLiteral("limit")).toInt(&ok);
        // A text that is not a number, 0 and negative numbers are all refused. For example,
        // "--limit 0" is an error and not "no limit".
        if (!ok || h.filter.limit <= 0) {
            o.error = QStringLiteral("--limit needs a positive number.");
            return o;
        }
    }
    o.json = h.format == HistoryQuery::Format::Json;
    o.quiet = parser.isSet(QStringLiteral("quiet"));
    // The history query keeps its own copy of quiet, so it can be used without the rest of the
    // options.
    h.quiet = o.quiet;
    o.action = CliOptions::Action::Run;
    return o;
}

// line-job: a data file and the slots' ports in, a line job out; nothing is sent.
CliOptions parseLineJob(CliOptions o, const QCommandLineParser &parser,
                        const QStringList &positional)
{
    // As with fit: the command word plus exactly one data file.
    if (positional.size() != 2) {
        o.error = positional.size() < 2 ? QStringLiteral("line-job needs a data file.")
                                        : QStringLiteral("line-job takes one data file.");
        return o;
    }
    o.file = positional.at(1);
    QStringList given = parser.values(QStringLiteral("port"));
    // Ports from --port come first in the order given, then those from each --ports list. Empty
    // entries such as in "COM1,,COM2" are dropped.
    for (const QString &list : parser.values(QStringLiteral("ports")))
        given += list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &raw : given) {
        const QString p = raw.trimmed();
        if (!CliOptions::isPortText(p)) {
            o.error = QStringLiteral("Not a port: \"%1\" (COM1 to COM8, or a device path).").arg(p);
            return o;
        }
        // A port named twice, whether through --port or --ports, is an error and not merged. Each
        // slot gets its own port.
        if (o.ports.contains(p)) {
            o.error = QStringLiteral("Port given twice: %1").arg(p);
            return o;
        }
        o.ports << p;
    }
    if (o.ports.isEmpty() || o.ports.size() > CliOptions::kMaxLineSlots) {
        o.error = QStringLiteral("line-job needs 1 to %1 ports, one per slot (--port P).")
                      .arg(CliOptions::kMaxLineSlots);
        return o;
    }
    o.output = parser.value(QStringLiteral("output"));
    if (o.output.isEmpty()) {
        o.error = QStringLiteral("line-job needs -o JOB.kxjob, the line job to write.");
        return o;
    }
    if (parser.isSet(QStringLiteral("pattern"))) {
        o.pattern = parser.value(QStringLiteral("pattern"));
        const QRegularExpression re(o.pattern);
        // An empty pattern is refused even though it would compile. Its message says "empty" in
        // place of the regex error.
        if (o.pattern.isEmpty() || !re.isValid()) {
            o.error = QStringLiteral("--pattern is not a regular expression: %1")
                          .arg(o.pattern.isEmpty() ? QStringLiteral("empty") : re.errorString());
            return o;
        }
    }
    o.verify = !parser.isSet(QStringLiteral("no-verify"));
    o.asFound = parser.isSet(QStringLiteral("as-found"));
    o.json = parser.isSet(QStringLiteral("json"));
    o.quiet = parser.isSet(QStringLiteral("quiet"));
    o.action = CliOptions::Action::Run;
    return o;
}

// ports: the system's serial ports; no file, no converter.
CliOptions parsePorts(CliOptions o, const QCommandLineParser &parser, const QStringList &positional)
{
    // Only the command word is allowed; any second positional word is named in the error.
    if (positional.size() > 1) {
        o.error = QStringLiteral("ports takes no argument: %1").arg(positional.at(1));
        return o;
    }
    o.json = parser.isSet(QStringLiteral("json"));
    o.quiet = parser.isSet(QStringLiteral("quiet"));
    o.action = CliOptions::Action::Run;
    return o;
}

}  // namespace

// Linear search of the command table. A value missing from the table gives an empty string.
QString CliOptions::commandName(Command command)
{
    for (const CommandEntry &e : kCommands) {
        if (e.command == command)
            return QString::fromLatin1(e.name);
    }
    return {};
}

// Any text starting with '/' is taken as a device path, without checking that it exists. Any other
// text must be one of the configured port names.
bool CliOptions::isPortText(const QString &text)
{
    return text.startsWith(QLatin1Char('/')) || PortSetting::portNames().contains(text);
}

bool CliOptions::needsFile() const
{
    return command == Command::Write || command == Command::Verify || command == Command::Compare;
}

// The port is made safe for a file name: every character other than letters, digits, '.', '_' and
// '-' becomes '_', and leading underscores are then dropped. For example, "/dev/ttyUSB0" becomes
// "_dev_ttyUSB0" and then "dev_ttyUSB0", while "COM3" stays as it is. Every placeholder in the
// output name is replaced; a name without one is returned unchanged.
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
    const QCommandLineOption asFound(
        QStringLiteral("as-found"),
        QStringLiteral("write: first read the 50 values as found; kept in the job's record."));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral("One JSON object per port, one per line, on standard output."));
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")},
                                   QStringLiteral("No progress and no summary; errors only."));
    const QCommandLineOption keepInputs(
        QStringLiteral("keep-inputs"),
        QStringLiteral("fit: keep the inputs X1..X25 of this data file, fit the outputs only."),
        QStringLiteral("DAT"));
    const QCommandLineOption tag(
        QStringLiteral("tag"), QStringLiteral("Kept in the job's record; history: only this tag."),
        QStringLiteral("TEXT"));
    const QCommandLineOption note(QStringLiteral("note"),
                                  QStringLiteral("Kept in the job's record."),
                                  QStringLiteral("TEXT"));
    const QCommandLineOption since(QStringLiteral("since"),
                                   QStringLiteral("history: records from this UTC date or time."),
                                   QStringLiteral("DATE"));
    const QCommandLineOption outcome(QStringLiteral("outcome"),
                                     QStringLiteral("history: only records with this outcome."),
                                     QStringLiteral("O"));
    const QCommandLineOption limit(QStringLiteral("limit"),
                                   QStringLiteral("history: at most N records, the newest."),
                                   QStringLiteral("N"));
    const QCommandLineOption csv(QStringLiteral("csv"),
                                 QStringLiteral("history: the records as CSV on standard output."));
    const QCommandLineOption pattern(
        QStringLiteral("pattern"),
        QStringLiteral("line-job: the regular expression a unit's tag must match, whole."),
        QStringLiteral("RE"));
    const QCommandLineOption meaning(
        QStringLiteral("meaning"),
        QStringLiteral("history sign: what the signature says: approved, reviewed or rejected."),
        QStringLiteral("M"));
    const QCommandLineOption comment(
        QStringLiteral("comment"),
        QStringLiteral("history sign: kept with the signature; required for rejected."),
        QStringLiteral("TEXT"));
    parser.addOptions({help, version, port, ports, output, noVerify, asFound, json, quiet,
                       keepInputs, tag, note, since, outcome, limit, csv, pattern, meaning,
                       comment});
    parser.addPositionalArgument(
        QStringLiteral("command"),
        QStringLiteral("read, write, verify, compare, info, fit, history, line-job or ports."));
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("The data file (.dat) for write, verify, compare; the CSV for fit."),
        QStringLiteral("[FILE]"));

    // A parse failure, such as an unknown option or an option missing its value, ends with the
    // parser's own text.
    if (!parser.parse(arguments)) {
        o.error = parser.errorText();
        return o;
    }
    // Help is checked before version, so asking for both shows the help.
    if (parser.isSet(help)) {
        o.action = Action::Help;
        o.helpText = parser.helpText() + QStringLiteral("\nExit codes:\n") + ExitCode::table() +
                     QStringLiteral("\n\nExit codes of history:\n") + historyExitTable() +
                     QLatin1Char('\n');
        return o;
    }
    if (parser.isSet(version)) {
        o.action = Action::Version;
        return o;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        o.error = QStringLiteral(
            "No command given (read, write, verify, compare, info, fit, history, line-job or "
            "ports).");
        return o;
    }
    // The loop does not stop at a match; the command names are distinct, so at most one entry sets
    // the command.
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
    // One table says which options each command takes.
    if (const QString refused = CommandOptions::refusal(o.command, parser); !refused.isEmpty()) {
        o.error = refused;
        return o;
    }
    // These commands take no port list and have their own argument rules, so they return here.
    if (o.command == Command::Fit)
        return parseFit(o, parser, positional, output, keepInputs);
    if (o.command == Command::History)
        return parseHistory(o, parser, positional);
    if (o.command == Command::LineJob)
        return parseLineJob(o, parser, positional);
    if (o.command == Command::Ports)
        return parsePorts(o, parser, positional);
    // Tag and note are read only for the port commands. If either is set, both are read, and the
    // one not given reads as empty.
    if (parser.isSet(tag) || parser.isSet(note)) {
        o.tag = parser.value(tag);
        o.note = parser.value(note);
    }
    // write, verify and compare need exactly one file. read and info refuse any second word.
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

    // Ports are gathered, trimmed and checked for duplicates the same way as in parseLineJob, but
    // here at least one port is required and there is no upper limit.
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
        o.output = parser.value(output);
        if (o.output.isEmpty()) {
            o.error = QStringLiteral("-o needs a file name.");
            return o;
        }
        // Several ports writing one output name would overwrite each other, so the name must carry
        // the placeholder that outputFor fills in per port.
        if (o.ports.size() > 1 && !o.output.contains(QLatin1String(kPortPlaceholder))) {
            o.error = QStringLiteral("With several ports the output name must contain %1.")
                          .arg(QLatin1String(kPortPlaceholder));
            return o;
        }
    }
    // The read-back runs unless --no-verify is given. The other flags are simply whether they were
    // set.
    o.verify = !parser.isSet(noVerify);
    o.asFound = parser.isSet(asFound);
    o.json = parser.isSet(json);
    o.quiet = parser.isSet(quiet);
    o.action = Action::Run;
    return o;
}
