// kurvix-records-trust-bench: writers at once on PostgreSQL, each its own login, and the upgrade
// of a schema-1 SQLite file; one JSON line on standard output.
#include "bench/records/SchemaBench.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>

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
    parser.addOptions({writers, records});
    parser.process(app);
    QTemporaryDir folder;
    QJsonObject json;
    json.insert(QStringLiteral("pg_writers"), SchemaBench::writers(parser.value(writers).toInt()));
    json.insert(QStringLiteral("sqlite_upgrade"),
                SchemaBench::upgrade(folder.path(), parser.value(records).toLongLong()));
    std::printf("%s\n", QJsonDocument(json).toJson(QJsonDocument::Compact).constData());
    return 0;
}
