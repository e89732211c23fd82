// kurvix-records-trust-bench: writers at once on PostgreSQL, each its own login, and the upgrade
// of a schema-1 SQLite file; one JSON line on standard output.
#include "bench/records/SchemaBench.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>

// Each part runs only when asked for, and its figures go under its own key in one JSON object, so
// a key is left out when its part is skipped.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kurvix-records-trust-bench"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Records schema figures; the PostgreSQL part needs the test cluster "
                       "(eval \"$(tests/records/pg-cluster.sh start)\")."));
    parser.addHelpOption();
    const QCommandLineOption writers(QStringLiteral("writers"),
                                     QStringLiteral("Logins appending at once (default 16)."),
                                     QStringLiteral("N"), QStringLiteral("16"));
    const QCommandLineOption records(QStringLiteral("records"),
                                     QStringLiteral("Records of the schema-1 file to upgrade "
                                                    "(default 1000000)."),
                                     QStringLiteral("N"), QStringLiteral("1000000"));
    const QCommandLineOption append(QStringLiteral("append"),
                                    QStringLiteral("Records appended to schema 1 and to schema 2 "
                                                   "side by side (default 100000; 0: none)."),
                                    QStringLiteral("N"), QStringLiteral("100000"));
    const QCommandLineOption skipWriters(QStringLiteral("no-writers"),
                                         QStringLiteral("Leave out the PostgreSQL writers."));
    parser.addOptions({writers, records, append, skipWriters});
    // process() handles --help and unknown options itself, ending the program before any benchmark
    // starts.
    parser.process(app);
    // The temporary folder is shared by the upgrade and the append runs, and is removed with
    // everything in it when main returns.
    QTemporaryDir folder;
    QJsonObject json;
    if (!parser.isSet(skipWriters))
        json.insert(QStringLiteral("pg_writers"),
                    SchemaBench::writers(parser.value(writers).toInt()));
    // toLongLong() gives 0 for text that is not a number, so "--records abc" skips the upgrade
    // just as "--records 0" does.
    if (const qint64 n = parser.value(records).toLongLong(); n > 0)
        json.insert(QStringLiteral("sqlite_upgrade"), SchemaBench::upgrade(folder.path(), n));
    // Lots of 50 as the history's load; 5000 a transaction.
    if (const qint64 n = parser.value(append).toLongLong(); n > 0)
        json.insert(QStringLiteral("sqlite_append"), SchemaBench::append(folder.path(), n, 5000));
    // Compact output keeps the whole result on one line; with every part skipped it prints "{}".
    std::printf("%s\n", QJsonDocument(json).toJson(QJsonDocument::Compact).constData());
    return 0;
}
