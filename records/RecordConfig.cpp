/*
 * Turns the Records/Database setting into a RecordConfig. It holds fixed SQLite and spool paths
 * under the user's data folder, plus an optional PostgreSQL server parsed from a libpq-style
 * key=value string. parseServer splits that text into pairs and checks each key against the values
 * libpq knows. It also refuses characters that could not pass through Qt's driver unchanged, and
 * refuses passwords. A parsed Server renders itself back either as conninfo text or as the
 * driver's semicolon-joined connect options. A setting that fails leaves server empty and puts the
 * reason in settingError.
 */
#include "records/RecordConfig.h"

#include "platform/SettingsStore.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// libpq's conninfo: key=value pairs, a value in single quotes when it holds spaces.
QList<QPair<QString, QString>> splitConnInfo(const QString &text, bool *ok)
{
    QList<QPair<QString, QString>> pairs;
    *ok = true;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        while (i < n && text.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        // The key is everything up to the next '=', trimmed. Text without any further '=' fails,
        // returning the pairs found so far with ok false.
        const int eq = int(text.indexOf(QLatin1Char('='), i));
        if (eq < 0) {
            *ok = false;
            return pairs;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && text.at(i).isSpace())
            ++i;
        QString value;
        // "dbname='my db' user=x" gives (dbname, my db) and then (user, x).
        if (i < n && text.at(i) == QLatin1Char('\'')) {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = text.at(i++);
                if (c == QLatin1Char('\\') && i < n) {
                    value += text.at(i++);
                } else if (c == QLatin1Char('\'')) {
                    closed = true;
                    break;
                } else {
                    value += c;
                }
            }
            // An unterminated quote fails the whole text.
            if (!closed) {
                *ok = false;
                return pairs;
            }
        } else {
            // An unquoted value runs to the next whitespace. "user=" at the end of the text gives
            // an empty value.
            while (i < n && !text.at(i).isSpace())
                value += text.at(i++);
        }
        // Duplicate keys are all kept here, and in parseServer the last one wins.
        pairs.append({key, value});
    }
    return pairs;
}

// The modes libpq knows.
constexpr const char *kSslModes[] = {"disable", "allow",     "prefer",
                                     "require", "verify-ca", "verify-full"};

// The TLS files of a connection (RecordConfig::Server, const or not), under libpq's names.
template <typename ServerT>
auto sslFiles(ServerT &s)
{
    // Pairs each libpq key with a pointer to its member. The template lets text() read through a
    // const Server and parseServer assign through a mutable one, using the same table.
    return std::array{std::pair{QLatin1String("sslrootcert"), &s.sslRootCert},
                      std::pair{QLatin1String("sslcert"), &s.sslCert},
                      std::pair{QLatin1String("sslkey"), &s.sslKey}};
}

// Why a TLS file's value cannot go to libpq, or nothing. Qt's PostgreSQL driver turns every ';'
// of the connect options into a space, and a quote or backslash would need libpq's escapes:
// such a value is refused rather than passed on changed.
QString sslFileProblem(const QString &key, const QString &value)
{
    // An empty TLS value is refused rather than taken as "use the default". To use the default,
    // leave the key out.
    if (value.isEmpty())
        return QStringLiteral("%1 is empty").arg(key);
    for (const QChar c : value) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('\\') || c == QLatin1Char(';') ||
            c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral(
                       "%1 must not hold quotes, backslashes, semicolons or control characters")
                .arg(key);
    }
    // libpq takes a relative path from wherever the program was started.
    if (!QDir::isAbsolutePath(value))
        return QStringLiteral("%1 must be an absolute path").arg(key);
    return {};
}

// The session kinds libpq knows for target_session_attrs.
constexpr const char *kSessionAttrs[] = {"any",     "read-write", "read-only",
                                         "primary", "standby",    "prefer-standby"};

// Why one host of a host list cannot go to libpq, or nothing.
QString hostProblem(const QString &host)
{
    // Called for each comma-separated host, so "db1,,db2" fails on its empty middle.
    if (host.isEmpty())
        return QStringLiteral("a host of the list is empty");
    for (const QChar c : host) {
        // '=' is refused too, since a host holding it would be read as a new key=value pair.
        if (c == QLatin1Char('\'') || c == QLatin1Char('\\') || c == QLatin1Char(';') ||
            c == QLatin1Char('=') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral(
                "a host must not hold quotes, backslashes, semicolons, '=' or control characters");
    }
    return {};
}

QString portText(const RecordConfig::Server &s)
{
    // Without a port list, the single port serves every host. {5432, 5433} gives "5432,5433".
    if (s.ports.isEmpty())
        return QString::number(s.port);
    QStringList list;
    for (const int p : s.ports)
        list << QString::number(p);
    return list.join(QLatin1Char(','));
}

QString quoted(const QString &value)
{
    QString v = value;
    // Backslashes are doubled first and quotes escaped second, so the backslash added before a
    // quote is not doubled again: a'b becomes 'a\'b'.
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

}  // namespace

QString RecordConfig::Server::text() const
{
    // host, dbname and user are always quoted, even when empty. The ports are bare numbers.
    QString t = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                    .arg(quoted(host), portText(*this), quoted(database), quoted(user));
    if (!targetSessionAttrs.isEmpty())
        t += QStringLiteral(" target_session_attrs=") + targetSessionAttrs;
    // sslmode is written only when it differs from "prefer", so a default setting's text stays
    // short.
    if (sslMode != QLatin1String(kDefaultSslMode))
        t += QStringLiteral(" sslmode=") + sslMode;
    for (const auto &[key, value] : sslFiles(*this)) {
        if (!value->isEmpty())
            t += QStringLiteral(" %1=%2").arg(key, quoted(*value));
    }
    return t;
}

QString RecordConfig::Server::connectOptions(int connectTimeoutSeconds) const
{
    // Values checked by parseServer: a mode from the list, files without quote, backslash or
    // semicolon, so quoting them needs no escapes.
    QStringList options{QStringLiteral("sslmode=") + sslMode};
    for (const auto &[key, value] : sslFiles(*this)) {
        if (!value->isEmpty())
            options << QStringLiteral("%1='%2'").arg(key, *value);
    }
    // A port for each host: the driver's own port setting holds one number.
    if (!ports.isEmpty())
        options << QStringLiteral("port='%1'").arg(portText(*this));
    if (!targetSessionAttrs.isEmpty())
        options << QStringLiteral("target_session_attrs=") + targetSessionAttrs;
    // The options are joined with ';', which is why sslFileProblem and hostProblem refuse
    // semicolons.
    options << QStringLiteral("connect_timeout=%1").arg(connectTimeoutSeconds)
            << QStringLiteral("application_name=kurvix7");
    return options.join(QLatin1Char(';'));
}

std::optional<RecordConfig::Server> RecordConfig::parseServer(const QString &text, QString *error)
{
    // Records the reason when the caller asked for one. The nullopt converts to an empty
    // optional<Server> at each return.
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    bool ok = false;
    const auto pairs = splitConnInfo(text, &ok);
    if (!ok)
        return fail(QStringLiteral("not key=value pairs"));
    Server s;
    for (const auto &[key, value] : pairs) {
        // host and hostaddr both set s.host, so whichever comes later replaces the other.
        if (key == QLatin1String("host") || key == QLatin1String("hostaddr")) {
            for (const QString &host : value.split(QLatin1Char(','))) {
                if (const QString why = hostProblem(host); !why.isEmpty())
                    return fail(why);
            }
            s.host = value;
        } else if (key == QLatin1String("port")) {
            s.ports.clear();
            for (const QString &text : value.split(QLatin1Char(','))) {
                bool isNumber = false;
                const int port = text.toInt(&isNumber);
                // Comparing with QString::number(port) refuses texts like "05432", "+5432" or "
                // 5432" that toInt would otherwise accept.
                if (!isNumber || port <= 0 || port > 65535 || text != QString::number(port))
                    return fail(QStringLiteral("port is not a port number"));
                s.ports << port;
            }
            // A single port collapses into port with an empty list. "port=5433" gives port 5433,
            // while "5432,5433" keeps both and sets port to 5432.
            s.port = s.ports.constFirst();
            if (s.ports.size() == 1)
                s.ports.clear();
        } else if (key == QLatin1String("target_session_attrs")) {
            QStringList kinds;
            for (const char *k : kSessionAttrs)
                kinds << QLatin1String(k);
            if (!kinds.contains(value))
                return fail(QStringLiteral("target_session_attrs %1 is not one of %2")
                                .arg(value, kinds.join(QStringLiteral(", "))));
            s.targetSessionAttrs = value;
        } else if (key == QLatin1String("dbname")) {
            s.database = value;
        } else if (key == QLatin1String("user")) {
            s.user = value;
        } else if (key == QLatin1String("sslmode")) {
            QStringList modes;
            for (const char *m : kSslModes)
                modes << QLatin1String(m);
            if (!modes.contains(value))
                return fail(QStringLiteral("sslmode %1 is not one of %2")
                                .arg(value, modes.join(QStringLiteral(", "))));
            s.sslMode = value;
        } else if (const auto files = sslFiles(s);
                   std::any_of(files.cbegin(), files.cend(),
                               [&key = key](const auto &f) { return f.first == key; })) {
            if (const QString why = sslFileProblem(key, value); !why.isEmpty())
                return fail(why);
            for (const auto &[name, field] : files) {
                if (name == key)
                    *field = value;
            }
        } else if (key == QLatin1String("password") || key == QLatin1String("sslpassword")) {
            // A password in a settings file is a password in clear on disk.
            return fail(
                QStringLiteral("a password does not belong in the settings: use ~/.pgpass "
                               "or PGPASSWORD"));
        } else {
            // Every key not handled above is refused rather than ignored.
            return fail(QStringLiteral("unknown key %1").arg(key));
        }
    }
    // Only dbname is required; host and user may stay empty.
    if (s.database.isEmpty())
        return fail(QStringLiteral("dbname is missing"));
    // An empty host still splits into one part. "host=db1,db2 port=5432,5433,5434" fails with 3
    // ports for 2 hosts. A single port always passes, because its list was cleared.
    if (const qsizetype hosts = s.host.split(QLatin1Char(',')).size();
        !s.ports.isEmpty() && s.ports.size() != hosts)
        return fail(QStringLiteral("%1 ports for %2 hosts: give one port, or one for each host")
                        .arg(s.ports.size())
                        .arg(hosts));
    return s;
}

QString RecordConfig::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

RecordConfig RecordConfig::fromSettings(const SettingsStore &settings)
{
    RecordConfig c;
    const QString folder = defaultFolder();
    // The records file and the spool live side by side in the data folder, whatever the setting
    // says.
    c.sqlitePath = QDir(folder).filePath(QStringLiteral("records.sqlite"));
    c.spoolPath = QDir(folder).filePath(QStringLiteral("records-spool.sqlite"));
    // A missing or blank setting gives no server and no error.
    const QString text = settings.value(QString::fromLatin1(kDatabaseKey)).trimmed();
    if (!text.isEmpty()) {
        QString why;
        c.server = parseServer(text, &why);
        // A refused setting leaves server empty, and the error is prefixed with the setting's key,
        // as in "Records/Database: dbname is missing".
        if (!c.server)
            c.settingError = QStringLiteral("%1: %2").arg(QLatin1String(kDatabaseKey), why);
    }
    return c;
}
