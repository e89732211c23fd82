/*
 * Gives tests a PostgreSQL cluster described by environment variables (host, port, superuser, and
 * a control command), with available() telling whether all are set and the Qt driver is installed.
 * Every statement goes through execWithPassword, which opens a uniquely named Qt connection, runs
 * one SQL text, closes it and removes the connection before returning, so no connection outlives a
 * call. createDatabase makes a fresh database named from the process id and a process-wide
 * counter, loads a schema file into it, makes sure the login role exists, and returns server
 * settings for that role. stop and start run the control command with "pause" or "resume" and the
 * host.
 */
#include "PgTestServer.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// Shared by every createDatabase call in the process; together with the process id it keeps
// database names distinct when several test processes use one cluster.
QAtomicInteger<int> g_databases;
}

QString PgTestServer::host() { return qEnvironmentVariable("KURVIX_TEST_PG_HOST"); }
int PgTestServer::port() { return qEnvironmentVariableIntValue("KURVIX_TEST_PG_PORT"); }
QString PgTestServer::admin() { return qEnvironmentVariable("KURVIX_TEST_PG_ADMIN"); }

bool PgTestServer::available()
{
    // qEnvironmentVariableIntValue gives 0 for an unset or non-numeric port, so port() > 0 rejects
    // both.
    return !host().isEmpty() && port() > 0 && !admin().isEmpty() &&
           QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"));
}

QString PgTestServer::skipReason()
{
    // The driver is checked first, so a missing driver is reported even when the cluster's
    // variables are set.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return QStringLiteral("the Qt PostgreSQL driver is not installed (libqt6sql6-psql)");
    return QStringLiteral(
        "no PostgreSQL test cluster: KURVIX_TEST_PG_HOST is not set "
        "(test.sh starts one; by hand: eval \"$(tests/records/pg-cluster.sh "
        "start)\")");
}

bool PgTestServer::exec(const QString &database, const QString &user, const QString &sql,
                        QString *error)
{
    // An empty password leaves the connection without one, so the cluster's own rules for this
    // user decide whether it gets in.
    return execWithPassword(database, user, QString(), sql, error);
}

bool PgTestServer::createReviewer(const QString &login, const QString &password, bool alsoConsole,
                                  QString *error)
{
    // Roles belong to the cluster: made once, their password set again each time. Names and
    // passwords are the tests' own, plain words.
    const QString groups = alsoConsole ? QStringLiteral("%1, %2").arg(QLatin1String(kReviewerRole),
                                                                      QLatin1String(kConsoleRole))
                                       : QLatin1String(kReviewerRole);
    // Runs in the postgres database since roles are cluster-wide. The DO block creates the role
    // only when it is missing and swallows the duplicate errors two tests racing to create it
    // would raise; the ALTER then sets the password on every call, so an existing role takes the
    // current one.
    return exec(QStringLiteral("postgres"), admin(),
                QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = "
                               "'%1') THEN CREATE ROLE %1 LOGIN IN ROLE %3; END IF; EXCEPTION WHEN "
                               "duplicate_object OR unique_violation THEN NULL; END $$; "
                               "ALTER ROLE %1 PASSWORD '%2'")
                    .arg(login, password, groups),
                error);
}

bool PgTestServer::execWithPassword(const QString &database, const QString &user,
                                    const QString &password, const QString &sql, QString *error)
{
    static QAtomicInteger<int> connections;
    // fetchAndAddRelaxed hands each call its own number, so calls from several threads never share
    // a connection name, which QSqlDatabase requires to be unique.
    const QString name = QStringLiteral("pg-test-%1").arg(connections.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(host());
        db.setPort(port());
        db.setDatabaseName(database);
        db.setUserName(user);
        if (!password.isEmpty())
            db.setPassword(password);
        // On a failed open the statement never runs, ok stays false and the driver's error is
        // handed back.
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok && error)
                *error = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

std::optional<RecordConfig::Server> PgTestServer::createDatabase(QString *error,
                                                                 const QString &sqlFile)
{
    // The third call in process 4321 ends its name in _4321_2; these names are put into SQL
    // unquoted.
    const QString name = QStringLiteral("kurvix_test_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(g_databases.fetchAndAddRelaxed(1));
    // An empty sqlFile selects the schema path fixed at build time.
    QFile schema(sqlFile.isEmpty() ? QStringLiteral(KURVIX_PG_SCHEMA) : sqlFile);
    if (!schema.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(schema.fileName());
        return std::nullopt;
    }
    const QString sql = QString::fromUtf8(schema.readAll());
    // A database cannot be created from inside itself, so CREATE DATABASE runs in postgres and the
    // schema then runs in the new database; either failure returns nothing with the error already
    // filled in by exec.
    if (!exec(QStringLiteral("postgres"), admin(), QStringLiteral("CREATE DATABASE %1").arg(name),
              error) ||
        !exec(name, admin(), sql, error))
        return std::nullopt;
    // Roles belong to the cluster: made once, by whichever test comes first.
    if (!exec(name, admin(),
              QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = "
                             "'%1') THEN CREATE ROLE %1 LOGIN IN ROLE %2; END IF; EXCEPTION WHEN "
                             "duplicate_object OR unique_violation THEN NULL; END $$")
                  .arg(QLatin1String(kLoginRole), QLatin1String(kConsoleRole)),
              error))
        return std::nullopt;
    // The settings name the new database and the login role, with no password set.
    RecordConfig::Server server;
    server.host = host();
    server.port = port();
    server.database = name;
    server.user = QString::fromLatin1(kLoginRole);
    return server;
}

bool PgTestServer::control(const QString &verb)
{
    QProcess p;
    p.start(qEnvironmentVariable("KURVIX_TEST_PG_CTL"), {verb, host()});
    // Waits up to 90 seconds; a timeout, a crash or a non-zero exit code all count as failure.
    return p.waitForFinished(90000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool PgTestServer::stop() { return control(QStringLiteral("pause")); }
bool PgTestServer::start() { return control(QStringLiteral("resume")); }
