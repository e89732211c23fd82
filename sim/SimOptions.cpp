/*
 * Turns the simulator's command line into a SimOptions value and loads point tables from console
 * data files. parse declares every option on a QCommandLineParser and short-circuits for help and
 * version. It then checks each value in turn, fills the matching field, and stops at the first bad
 * one with its message in *error. loadDataFile serves --load, and parseInt is the range check
 * behind every numeric option.
 */
#include "sim/SimOptions.h"

#include "wire/LinkFrame.h"

#include <QCommandLineParser>
#include <QFile>
#include <QRegularExpression>

#include <limits>

namespace {
// Accepts a base-10 whole number within low..high inclusive. *out is written only on success, so a
// caller's earlier value survives a failure.
bool parseInt(const QString &text, int low, int high, int *out)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return false;
    *out = value;
    return true;
}
}  // namespace

QString SimOptions::stdinCommandsHelp()
{
    // The same text closes the --help output and answers the help command, which prints it line by
    // line.
    return QStringLiteral(
        "Commands on standard input while it runs, one a line, each answered on standard "
        "output:\n"
        "  keys on, keys off      the converter's keys operated (writes refused with code 5), "
        "or no longer\n"
        "  silent on, silent off  stop answering, or answer again\n"
        "  reset                  power cycle: writes need enabling again\n"
        "  dump                   print enabled=, keys= and the 50 values held (X1..Y25)\n"
        "  unplug                 as a USB adapter pulled out: the terminal and the --link name "
        "vanish\n"
        "  replug                 back under the same name on a new terminal\n"
        "  ping                   answer pong once every earlier frame has been reported\n"
        "  help                   print this list\n"
        "  quit                   answer bye and end\n");
}

std::optional<SimOptions> SimOptions::parse(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("LNZP converter simulator on a pseudo-terminal"));
    const QCommandLineOption link(
        QStringLiteral("link"), QStringLiteral("Symlink to the terminal."), QStringLiteral("PATH"));
    const QCommandLineOption load(
        QStringLiteral("load"), QStringLiteral("Points from a data file."), QStringLiteral("FILE"));
    const QCommandLineOption model(QStringLiteral("model"), QStringLiteral("Model code."),
                                   QStringLiteral("N"));
    const QCommandLineOption station(QStringLiteral("station"),
                                     QStringLiteral("Station address char."), QStringLiteral("C"));
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Never answer."));
    const QCommandLineOption escModel(QStringLiteral("esc-model"),
                                      QStringLiteral("Answer the model query with ESC."));
    const QCommandLineOption refuse(
        QStringLiteral("refuse"),
        QStringLiteral("Refuse reads and writes of command number ITEM with reply code CODE "
                       "(default 3). ITEM is four upper-case hex digits: 1001 to 1019 are X1 to "
                       "X25 (100A is X10), 1101 to 1119 are Y1 to Y25; 1005 is X5, 1105 is Y5."),
        QStringLiteral("ITEM[:CODE]"));
    const QCommandLineOption drop(
        QStringLiteral("drop"),
        QStringLiteral("Never answer command number ITEM (as for --refuse: 1005 is X5)."),
        QStringLiteral("ITEM"));
    const QCommandLineOption badBcc(QStringLiteral("bad-bcc"),
                                    QStringLiteral("Wrong BCC in replies."));
    const QCommandLineOption spoil(
        QStringLiteral("spoil-bcc"),
        QStringLiteral("Wrong BCC in the replies to CommNo ITEM: to its writes, its reads, or "
                       "both (default); the request is still served, a write stored."),
        QStringLiteral("ITEM[:write|read]"));
    const QCommandLineOption junk(QStringLiteral("junk"),
                                  QStringLiteral("Noise before each reply."));
    const QCommandLineOption delay(QStringLiteral("delay"), QStringLiteral("Think time per reply."),
                                   QStringLiteral("MS"));
    const QCommandLineOption split(QStringLiteral("split-reply"),
                                   QStringLiteral("Pause in the middle of each reply."),
                                   QStringLiteral("MS"));
    const QCommandLineOption baud(QStringLiteral("baud"), QStringLiteral("Emulate line time."),
                                  QStringLiteral("N"));
    const QCommandLineOption keys(QStringLiteral("keys"),
                                  QStringLiteral("Keys operated from start."));
    const QCommandLineOption hangup(QStringLiteral("hangup-after"),
                                    QStringLiteral("Unplug at the request after N replies."),
                                    QStringLiteral("N"));
    const QCommandLineOption chaos(
        QStringLiteral("chaos"),
        QStringLiteral("Random faults (drop, bad BCC, refusal, junk, cut or late reply) on "
                       "PERCENT of requests (default 10), replayable by SEED."),
        QStringLiteral("SEED[:PERCENT]"));
    // Not addHelpOption() and addVersionOption(): they need an application object, and the
    // simulator has none.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version."));
    // Only options registered here are recognised; any other makes parse fail.
    parser.addOptions({help, version, link, load, model, station, silent, escModel, refuse, drop,
                       badBcc, spoil, junk, delay, split, baud, keys, hangup, chaos});
    // parse takes the first argument as the program name. It fails on unknown options or missing
    // values, leaving the parser's own message.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    // Help and version are answered before positional arguments and every value check, so --help
    // with a bad --delay still prints help. When both are given, help wins.
    if (parser.isSet(help) || parser.isSet(version)) {
        SimOptions options;
        if (parser.isSet(help)) {
            options.action = Action::Help;
            // The usage line gets lnzp-sim in place of the parser's program-name placeholder, and
            // the stdin command list follows after one more line end.
            options.text = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                     QStringLiteral("lnzp-sim")) +
                           QLatin1Char('\n') + stdinCommandsHelp();
        } else {
            options.action = Action::Version;
            // The numbers come from the KURVIX_VERSION_* macros given at build time.
            options.text = QStringLiteral("lnzp-sim %1.%2.%3\n")
                               .arg(KURVIX_VERSION_MAJOR)
                               .arg(KURVIX_VERSION_MINOR)
                               .arg(KURVIX_VERSION_PATCH);
        }
        return options;
    }
    // Only options are taken; the first stray word is named in the error.
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument: ") + parser.positionalArguments().first();
        return std::nullopt;
    }

    SimOptions options;
    options.linkPath = parser.value(link);
    // --load replaces the default curve as a whole; a file error leaves loadDataFile's message in
    // *error.
    if (parser.isSet(load)) {
        const auto points = loadDataFile(parser.value(load), error);
        if (!points)
            return std::nullopt;
        options.points = *points;
    }
    int number = 0;
    if (parser.isSet(model)) {
        // Accepts -32768 up to 65535 so a code can be given signed or unsigned, and keeps the
        // bits: 65535 is stored as -1 and 40000 as -25536.
        if (!parseInt(parser.value(model), std::numeric_limits<qint16>::min(),
                      std::numeric_limits<quint16>::max(), &number)) {
            *error = QStringLiteral("--model needs a 16-bit number");
            return std::nullopt;
        }
        options.modelCode = qint16(quint16(number));
    }
    if (parser.isSet(station)) {
        const QString value = parser.value(station);
        // Exactly one character from space to tilde; "AB" or a control character is refused.
        if (value.size() != 1 || value.at(0).unicode() < 0x20 || value.at(0).unicode() > 0x7E) {
            *error = QStringLiteral("--station needs one printable character");
            return std::nullopt;
        }
        options.station = char(value.at(0).unicode());
    }
    options.silent = parser.isSet(silent);
    options.escForModel = parser.isSet(escModel);
    // --refuse may repeat; a later one for the same item replaces the earlier code in the hash.
    for (const QString &value : parser.values(refuse)) {
        const QStringList parts = value.split(QLatin1Char(':'));
        // A code is one printable character other than space. "1005:4" refuses X5 with '4' and
        // "1005" uses the default '3', while "1005:", "1005:45" and "1005:4:1" all fail.
        const bool codeOk = parts.size() == 1 || (parts.size() == 2 && parts.at(1).size() == 1 &&
                                                  parts.at(1).at(0).unicode() > 0x20 &&
                                                  parts.at(1).at(0).unicode() <= 0x7E);
        if (!LinkFrame::isUpperHex(parts.at(0), LinkFrame::kCommNoLength) || !codeOk) {
            *error =
                QStringLiteral("--refuse needs ITEM[:CODE], ITEM four upper-case hex digits: ") +
                value;
            return std::nullopt;
        }
        options.refused.insert(
            parts.at(0), parts.size() == 2 ? char(parts.at(1).at(0).unicode()) : kDefaultRefusal);
    }
    // Dropped items are only checked for form. Duplicates do no harm, since the model keeps them
    // in a set.
    for (const QString &value : parser.values(drop)) {
        if (!LinkFrame::isUpperHex(value, LinkFrame::kCommNoLength)) {
            *error = QStringLiteral("--drop needs four upper-case hex digits: ") + value;
            return std::nullopt;
        }
        options.dropped << value;
    }
    for (const QString &value : parser.values(spoil)) {
        const QStringList parts = value.split(QLatin1Char(':'));
        // kind is empty when there is no colon.
        const QString kind = parts.value(1);
        // ITEM must pass the hex check, with at most one colon and then write or read. "1005:read"
        // spoils only the reads of X5; "1005:both" and "1005:" fail.
        if (!LinkFrame::isUpperHex(parts.at(0), LinkFrame::kCommNoLength) || parts.size() > 2 ||
            (parts.size() == 2 && kind != QLatin1String("write") &&
             kind != QLatin1String("read"))) {
            *error = QStringLiteral(
                         "--spoil-bcc needs ITEM[:write|read], ITEM four upper-case "
                         "hex digits: ") +
                     value;
            return std::nullopt;
        }
        // Without a kind both conditions hold, so the item lands in spoiledWrites and in
        // spoiledReads.
        if (kind != QLatin1String("read"))
            options.spoiledWrites << parts.at(0);
        if (kind != QLatin1String("write"))
            options.spoiledReads << parts.at(0);
    }
    options.badBcc = parser.isSet(badBcc);
    options.junk = parser.isSet(junk);
    if (parser.isSet(delay)) {
        // From 0 to 600000 ms, ten minutes at most; 0 behaves as if the option were not set.
        if (!parseInt(parser.value(delay), 0, 600000, &number)) {
            *error = QStringLiteral("--delay needs milliseconds from 0 to 600000");
            return std::nullopt;
        }
        options.delay = std::chrono::milliseconds(number);
    }
    if (parser.isSet(split)) {
        // Same bound as --delay. The pause falls before the middle byte of each reply.
        if (!parseInt(parser.value(split), 0, 600000, &number)) {
            *error = QStringLiteral("--split-reply needs milliseconds from 0 to 600000");
            return std::nullopt;
        }
        options.splitReply = std::chrono::milliseconds(number);
    }
    if (parser.isSet(baud)) {
        // 0 is kept to mean no line time, so a given --baud must be at least 1.
        if (!parseInt(parser.value(baud), 1, 4000000, &number)) {
            *error = QStringLiteral("--baud needs a positive bit rate");
            return std::nullopt;
        }
        options.baud = number;
    }
    options.keys = parser.isSet(keys);
    if (parser.isSet(hangup)) {
        // 0 is allowed and hangs up at the very first request, because no reply has been sent yet.
        if (!parseInt(parser.value(hangup), 0, std::numeric_limits<int>::max(), &number)) {
            *error = QStringLiteral("--hangup-after needs a count from 0");
            return std::nullopt;
        }
        options.hangupAfter = number;
    }
    if (parser.isSet(chaos)) {
        // toUInt reads the seed in base 10 and fails on a negative or over-32-bit number. A
        // percent is parsed straight into chaosPercent: "7:25" seeds with 7 and faults 25 percent,
        // while "7" keeps 10. More than one colon or a percent outside 0..100 is refused.
        const QStringList parts = parser.value(chaos).split(QLatin1Char(':'));
        bool ok = false;
        const quint32 seed = parts.value(0).toUInt(&ok);
        if (!ok || parts.size() > 2 ||
            (parts.size() == 2 && !parseInt(parts.at(1), 0, 100, &options.chaosPercent))) {
            *error = QStringLiteral("--chaos needs SEED or SEED:PERCENT (0 to 100)");
            return std::nullopt;
        }
        options.chaosSeed = seed;
    }
    return options;
}

std::optional<ConverterModel::Points> SimOptions::loadDataFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // Read as Latin-1, so every byte becomes one character and decoding never fails.
    const QString text = QString::fromLatin1(file.readAll());
    QStringList fields;
    // Every line-end style splits, and so do commas within lines, so values may sit one per line
    // or all on one line. Each field is trimmed of surrounding whitespace.
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        for (QString field : line.split(QLatin1Char(','))) {
            field = field.trimmed();
            // A single pair of enclosing quotes is dropped, so "12" becomes 12. A lone quote
            // character is kept and then fails as a number.
            if (field.size() >= 2 && field.startsWith(QLatin1Char('"')) &&
                field.endsWith(QLatin1Char('"')))
                field = field.mid(1, field.size() - 2);
            fields << field;
        }
    }
    // Empty fields at the end come from the final line end.
    while (!fields.isEmpty() && fields.last().isEmpty())
        fields.removeLast();
    // Field 0 is the header and is never checked. At least 51 fields are needed, and fields after
    // the 51st are ignored. An empty line in the middle leaves an empty field, which fails as a
    // number.
    if (fields.size() < 1 + ConverterModel::kPointCount) {
        *error =
            QStringLiteral("%1: fewer than %2 values").arg(path).arg(ConverterModel::kPointCount);
        return std::nullopt;
    }
    ConverterModel::Points points{};
    for (int i = 0; i < ConverterModel::kPointCount; ++i) {
        int value = 0;
        // Values are taken in file order into X1..X25, then Y1..Y25, each within the signed 16-bit
        // range. The error numbers values from 1, so the second value after the header is value 2.
        if (!parseInt(fields.at(1 + i), std::numeric_limits<qint16>::min(),
                      std::numeric_limits<qint16>::max(), &value)) {
            *error = QStringLiteral("%1: value %2 is not a 16-bit whole number: %3")
                         .arg(path)
                         .arg(i + 1)
                         .arg(fields.at(1 + i));
            return std::nullopt;
        }
        points[i] = qint16(value);
    }
    return points;
}
