/*
 * Turns the command line into WebOptions. parse() settles the outcome in this order: parser error,
 * help, version, stray arguments, --listen, --threads, --signing. The first failure sets
 * Action::Error and returns, usually with a message in error. setListen() accepts either a Unix
 * socket path or a loopback HOST:PORT and sets exactly one of socketPath or host with port.
 */
#include "web/WebOptions.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

// 127.0.0.0/8 in dotted decimal, or ::1: the loopback addresses; the text as the socket takes it.
QString loopback(const QString &text)
{
    // Only these two spellings of the IPv6 loopback are taken; both become "::1", and other
    // spellings return empty.
    if (text == QLatin1String("::1") || text == QLatin1String("0:0:0:0:0:0:0:1"))
        return QStringLiteral("::1");
    static const QRegularExpression v4(
        QStringLiteral("^127\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})$"));
    const QRegularExpressionMatch m = v4.match(text);
    if (!m.hasMatch())
        return {};
    for (int i = 1; i <= 3; ++i) {
        if (m.captured(i).toInt() > 255 ||
            (m.captured(i).size() > 1 && m.captured(i).startsWith(QLatin1Char('0'))))
            return {};
    }
    return text;
}

}  // namespace

bool WebOptions::setListen(const QString &text)
{
    if (text.startsWith(QLatin1String("unix:"))) {
        const QString path = text.mid(5);
        // sockaddr_un holds 107 bytes and a terminating zero.
        if (!path.startsWith(QLatin1Char('/')) || path.toLocal8Bit().size() > 107 ||
            path.contains(QLatin1String("/../")) || path.endsWith(QLatin1String("/.."))) {
            error = QStringLiteral(
                        "--listen unix: needs an absolute socket path of at most 107 "
                        "bytes: %1")
                        .arg(text);
            return false;
        }
        socketPath = path;
        host.clear();
        return true;
    }
    // The last colon splits off the port, so an IPv6 host keeps its own colons: "[::1]:8080" gives
    // "[::1]", then "::1" and 8080. A text with no host, such as ":8080", gets port 0 and is
    // refused.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    QString hostText = colon > 0 ? text.left(colon) : QString();
    bool portOk = false;
    const int portNumber = colon > 0 ? text.mid(colon + 1).toInt(&portOk) : 0;
    if (hostText.startsWith(QLatin1Char('[')) && hostText.endsWith(QLatin1Char(']')))
        hostText = hostText.mid(1, hostText.size() - 2);
    if (!portOk || portNumber < 1 || portNumber > 65535) {
        error = QStringLiteral("--listen needs HOST:PORT or unix:PATH: %1").arg(text);
        return false;
    }
    if (hostText == QLatin1String("localhost"))
        hostText = QStringLiteral("127.0.0.1");
    const QString address = loopback(hostText);
    if (address.isEmpty()) {
        // Reviewers reach the site through the front that speaks TLS and asks their login.
        error = QStringLiteral(
                    "--listen takes a loopback address (127.0.0.1, ::1) or a Unix "
                    "socket only, never %1: put nginx with TLS in front")
                    .arg(hostText);
        return false;
    }
    // Clearing socketPath keeps only the address form active, just as the unix branch clears host.
    host = address;
    port = portNumber;
    socketPath.clear();
    return true;
}

WebOptions WebOptions::parse(const QStringList &arguments)
{
    WebOptions o;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The KURVIX-7 job records for a browser: the records list, each record with its graph "
        "and certificate, a unit's history, the line's yield, the chain check and downloads.\n"
        "It listens on a loopback address or a Unix socket only; nginx in front gives TLS and "
        "the reviewers' logins. The records are those of the settings' Records/Database, as\n"
        "for kurvix7-cli history.\n\n"
        "Exit codes: 0 stopped by a signal, 2 bad command line, 3 cannot listen, 4 the records\n"
        "database cannot be opened."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption listen(
        QStringLiteral("listen"),
        QStringLiteral("Where to listen: 127.0.0.1:PORT, [::1]:PORT or unix:/PATH (default %1).")
            .arg(QLatin1String(kDefaultListen)),
        QStringLiteral("ADDRESS"), QLatin1String(kDefaultListen));
    const QCommandLineOption threads(
        QStringLiteral("threads"),
        QStringLiteral("Requests served at once, 1 to %1 (default %2); others wait their turn.")
            .arg(kMaxThreads)
            .arg(kDefaultThreads),
        QStringLiteral("N"), QString::number(kDefaultThreads));
    const QCommandLineOption signing(
        QStringLiteral("signing"),
        QStringLiteral("Take reviewers' signatures (PostgreSQL only): each asks the reviewer's "
                       "password again and signs as that login."));
    parser.addOptions({help, version, listen, threads, signing});
    // The help text is taken before parsing, so it is ready for the Help action whatever the parse
    // gives.
    o.helpText = parser.helpText();
    if (!parser.parse(arguments)) {
        o.action = Action::Error;
        o.error = parser.errorText();
        return o;
    }
    if (parser.isSet(help)) {
        o.action = Action::Help;
        return o;
    }
    if (parser.isSet(version)) {
        o.action = Action::Version;
        return o;
    }
    if (!parser.positionalArguments().isEmpty()) {
        o.action = Action::Error;
        o.error =
            QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first());
        return o;
    }
    // setListen fills error itself, so only the action is set here.
    if (!o.setListen(parser.value(listen))) {
        o.action = Action::Error;
        return o;
    }
    bool ok = false;
    o.threads = parser.value(threads).toInt(&ok);
    // Text that is not a number and counts outside 1 to kMaxThreads are both refused with the same
    // message.
    if (!ok || o.threads < 1 || o.threads > kMaxThreads) {
        o.action = Action::Error;
        o.error = QStringLiteral("--threads needs a number from 1 to %1").arg(kMaxThreads);
        return o;
    }
    o.signing = parser.isSet(signing);
    return o;
}
