#pragma once

#include "records/RecordConfig.h"

#include <QString>
#include <optional>

// The throwaway PostgreSQL cluster that test.sh starts (tests/records/pg-cluster.sh), seen from a
// test: a fresh database per test with the shipped schema and role, SQL as the superuser or as
// the console's role, and the server stopped and started again.
class PgTestServer {
public:
    static constexpr char kConsoleRole[] = "kurvix_console";
    // The login the tests store records as: a member of the console's group, as an operator's.
    static constexpr char kLoginRole[] = "kurvix_line_test";
    static constexpr char kReviewerRole[] = "kurvix_reviewer";

    // False, with skipReason(), when test.sh (or the developer) started no cluster.
    static bool available();
    static QString skipReason();

    // A new database made from the shipped postgres-schema.sql, or from the SQL file `sqlFile`;
    // nothing when that failed (see error).
    static std::optional<RecordConfig::Server> createDatabase(QString *error,
                                                              const QString &sqlFile = {});
    // One statement in `database` as `user`; false with error when the server refused it.
    static bool exec(const QString &database, const QString &user, const QString &sql,
                     QString *error = nullptr);
    // The same as a login that gives its password (a reviewer's).
    static bool execWithPassword(const QString &database, const QString &user,
                                 const QString &password, const QString &sql,
                                 QString *error = nullptr);
    // A reviewer's login (a member of kurvix_reviewer, asked for its password by the test
    // cluster), made or given this password; also in kurvix_console when `alsoConsole`.
    static bool createReviewer(const QString &login, const QString &password,
                               bool alsoConsole = false, QString *error = nullptr);
    // The server gone, and back.
    static bool stop();
    static bool start();

private:
    static QString host();
    static int port();
    static QString admin();
    static bool control(const QString &verb);
};
