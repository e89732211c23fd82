// kurvix-records-bench: the job records' figures on SQLite and PostgreSQL; the last line is JSON.
#include "bench/records/RecordBench.h"
#include "records/PgTestServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// A cluster of our own when none was handed over (tests/records/pg-cluster.sh).
struct OwnCluster {
    // Set only when this run started the cluster itself, which is the only case in which the
    // destructor stops it.
    QString host;
    // Returns true at once when the environment already describes a test server, leaving host
    // empty so that server keeps running. Otherwise it runs the cluster script's start, allowing
    // 120000 ms (two minutes) and requiring exit status 0. It then copies the printed variables
    // into this process's environment, so available() can find the new cluster when asked again.
    bool start()
    {
        if (PgTestServer::available())
            return true;
        QProcess p;
        p.start(QStringLiteral(KURVIX_PG_CLUSTER), {QStringLiteral("start")});
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            return false;
        for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
            // For a line "export NAME=value", the text after the first space is "NAME=value" and
            // eq marks its '='. NAME becomes the variable and value its value. Lines without
            // "export " or with nothing before '=' are skipped.
            const QByteArray assignment = line.mid(line.indexOf(' ') + 1);
            const int eq = int(assignment.indexOf('='));
            if (line.startsWith("export ") && eq > 0) {
                QByteArray value = assignment.mid(eq + 1);
                qputenv(assignment.left(eq).constData(), value);
                // The host is kept so the script's stop can be given it at the end.
                if (assignment.left(eq) == "KURVIX_TEST_PG_HOST")
                    host = QString::fromLocal8Bit(value);
            }
        }
        return PgTestServer::available();
    }
    // Stops only a cluster this run started, on the host the script reported.
    ~OwnCluster()
    {
        if (!host.isEmpty())
            QProcess::execute(QStringLiteral(KURVIX_PG_CLUSTER), {QStringLiteral("stop"), host});
    }
};

// A figure not measured becomes JSON null, so a skipped PostgreSQL figure reads as absent instead
// of 0 ms.
QJsonValue number(double v, bool measured) { return measured ? QJsonValue(v) : QJsonValue(); }

}  // namespace

// The figures run in a fixed order: commit time, then history, then writers, each first on SQLite
// and then on PostgreSQL. Each prints a readable line, adds keys to one JSON object, and counts a
// failure when its result is not ok. The exit status is 1 if any failure was counted.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.4"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Figures of the job records"));
    parser.addHelpOption();
    const QCommandLineOption quick(QStringLiteral("quick"),
                                   QStringLiteral("Few records and writers: a smoke run."));
    const QCommandLineOption records(QStringLiteral("records"),
                                     QStringLiteral("Records for history --tag on SQLite "
                                                    "(default 1000000)."),
                                     QStringLiteral("N"), QStringLiteral("1000000"));
    const QCommandLineOption pgRecords(QStringLiteral("pg-records"),
                                       QStringLiteral("The same on PostgreSQL (default 1000000)."),
                                       QStringLiteral("N"), QStringLiteral("1000000"));
    const QCommandLineOption writers(QStringLiteral("writers"),
                                     QStringLiteral("kurvix7-cli write processes at once "
                                                    "(default 16)."),
                                     QStringLiteral("N"), QStringLiteral("16"));
    parser.addOptions({quick, records, pgRecords, writers});
    parser.process(app);
    const bool isQuick = parser.isSet(quick);
    // --quick overrides any given counts: 2000 records for each database, 4 writers and 6 commit
    // runs, in place of the defaults of 1000000, 1000000, 16 and 101.
    const qint64 sqliteCount = isQuick ? 2000 : parser.value(records).toLongLong();
    const qint64 pgCount = isQuick ? 2000 : parser.value(pgRecords).toLongLong();
    const int writerCount = isQuick ? 4 : parser.value(writers).toInt();
    const int commitRuns = isQuick ? 6 : 101;

    // Every file of the run lives in a temporary folder, which QTemporaryDir removes by default
    // when work is destroyed at the end of main.
    QTemporaryDir work;
    RecordBench bench(QStringLiteral(KURVIX_CLI_PATH), work.path());
    OwnCluster cluster;
    // Without a cluster every PostgreSQL figure is skipped and written as null, and SQLite alone
    // decides the exit status.
    const bool pg = cluster.start();
    if (!pg)
        std::fprintf(stderr, "no PostgreSQL cluster: its figures are null\n");
    int failures = 0;
    QJsonObject json;
    json.insert(QStringLiteral("mode"), isQuick ? QStringLiteral("quick") : QStringLiteral("full"));
    // Flushing after each line lets a reader on a pipe see each figure as soon as it is made.
    const auto out = [](const QString &line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    };
    // Each PostgreSQL figure gets a database of its own. If one cannot be made, that counts as a
    // failure and the figure is skipped.
    const auto newDatabase = [&failures]() -> std::optional<RecordConfig::Server> {
        QString error;
        auto server = PgTestServer::createDatabase(&error);
        if (!server) {
            std::fprintf(stderr, "PostgreSQL database: %s\n", qPrintable(error));
            ++failures;
        }
        return server;
    };

    // A job's end to its record committed, from the caller's thread.
    RecordConfig local;
    local.sqlitePath = work.filePath(QStringLiteral("commit.sqlite"));
    local.spoolPath = work.filePath(QStringLiteral("commit-spool.sqlite"));
    const RecordBench::Commit sc = bench.commit(local, commitRuns);
    failures += sc.ok ? 0 : 1;
    out(QStringLiteral("SQLite: job end to record committed, median %1 ms (max %2 ms), longest "
                       "stall of the caller %3 ms (idle loop %4 ms, longest submit call %5 ms); "
                       "goal <= 20 ms, stall <= 10 ms")
            .arg(sc.medianMs, 0, 'f', 2)
            .arg(sc.maxMs, 0, 'f', 2)
            .arg(sc.stallMaxMs, 0, 'f', 2)
            .arg(sc.idleStallMs, 0, 'f', 2)
            .arg(sc.submitMaxMs, 0, 'f', 3));
    json.insert(QStringLiteral("commit_sqlite_median_ms"), sc.medianMs);
    json.insert(QStringLiteral("commit_sqlite_max_ms"), sc.maxMs);
    json.insert(QStringLiteral("stall_sqlite_max_ms"), sc.stallMaxMs);
    json.insert(QStringLiteral("stall_idle_max_ms"), sc.idleStallMs);
    json.insert(QStringLiteral("submit_max_ms"), sc.submitMaxMs);
    RecordBench::Commit pc;
    if (pg) {
        // The PostgreSQL run keeps local's SQLite and spool paths and adds the new server.
        RecordConfig shared = local;
        shared.server = newDatabase();
        if (shared.server) {
            pc = bench.commit(shared, commitRuns);
            failures += pc.ok ? 0 : 1;
            out(QStringLiteral("PostgreSQL (Unix socket): job end to record committed, median %1 "
                               "ms (max %2 ms), longest stall %3 ms; goal <= 20 ms")
                    .arg(pc.medianMs, 0, 'f', 2)
                    .arg(pc.maxMs, 0, 'f', 2)
                    .arg(pc.stallMaxMs, 0, 'f', 2));
        }
    }
    // pc stays default-constructed, with ok false, when PostgreSQL is absent. It also ends with ok
    // false when its run fails. Either way these keys become null.
    json.insert(QStringLiteral("commit_pg_median_ms"), number(pc.medianMs, pc.ok));
    json.insert(QStringLiteral("commit_pg_max_ms"), number(pc.maxMs, pc.ok));
    json.insert(QStringLiteral("stall_pg_max_ms"), number(pc.stallMaxMs, pc.ok));

    // history --tag with many records.
    RecordConfig big;
    // The history database sits at the path RecordBench gives, so the kurvix7-cli history runs
    // look there.
    big.sqlitePath = bench.historySqlitePath();
    big.spoolPath = work.filePath(QStringLiteral("big-spool.sqlite"));
    // 0 records: no history figures (a run for the commit and writer figures only).
    const RecordBench::History sh =
        sqliteCount > 0 ? bench.history(big, sqliteCount) : RecordBench::History{};
    // A run with --records 0 skips the SQLite history without counting a failure; its three lines
    // then print zeros.
    failures += sh.ok || sqliteCount == 0 ? 0 : 1;
    out(QStringLiteral("SQLite, %1 records (loaded in %2 s): history --tag %3 ms in the program, "
                       "%4 ms as a kurvix7-cli run (%5 hits); %6 bytes per record; goals <= 50 "
                       "ms, <= 2048 bytes")
            .arg(sh.records)
            .arg(sh.loadSeconds, 0, 'f', 1)
            .arg(sh.tagQueryMs, 0, 'f', 2)
            .arg(sh.tagProcessMs, 0, 'f', 1)
            .arg(sh.tagHits)
            .arg(sh.bytesPerRecord, 0, 'f', 0));
    out(QStringLiteral("SQLite, %1 records: history --since matching the newest %2: %3 ms in the "
                       "program, %4 ms as a kurvix7-cli run; goal <= 50 ms")
            .arg(sh.records)
            .arg(sh.sinceHits)
            .arg(sh.sinceQueryMs, 0, 'f', 2)
            .arg(sh.sinceProcessMs, 0, 'f', 1));
    out(QStringLiteral("SQLite, %1 records: the station's first count of a line job (%2 runs) "
                       "%3 ms; goal <= 200 ms")
            .arg(sh.records)
            .arg(sh.lineRuns)
            .arg(sh.lineCountMs, 0, 'f', 2));
    json.insert(QStringLiteral("line_count_sqlite_ms"), sh.lineCountMs);
    json.insert(QStringLiteral("history_sqlite_records"), sh.records);
    json.insert(QStringLiteral("history_sqlite_load_s"), sh.loadSeconds);
    json.insert(QStringLiteral("history_sqlite_tag_ms"), sh.tagQueryMs);
    json.insert(QStringLiteral("history_sqlite_tag_process_ms"), sh.tagProcessMs);
    json.insert(QStringLiteral("history_sqlite_since_ms"), sh.sinceQueryMs);
    json.insert(QStringLiteral("history_sqlite_since_process_ms"), sh.sinceProcessMs);
    json.insert(QStringLiteral("sqlite_bytes_per_record"), sh.bytesPerRecord);
    RecordBench::History ph;
    // PostgreSQL history needs both a cluster and a positive --pg-records; otherwise ph keeps ok
    // false and its keys are null.
    if (pg && pgCount > 0) {
        RecordConfig shared = big;
        shared.server = newDatabase();
        if (shared.server) {
            ph = bench.history(shared, pgCount);
            failures += ph.ok ? 0 : 1;
            out(QStringLiteral("PostgreSQL, %1 records (loaded in %2 s): history --tag %3 ms in "
                               "the program, %4 ms as a kurvix7-cli run; history --since (%5 "
                               "hits) %6 ms in the program, %7 ms as a run")
                    .arg(ph.records)
                    .arg(ph.loadSeconds, 0, 'f', 1)
                    .arg(ph.tagQueryMs, 0, 'f', 2)
                    .arg(ph.tagProcessMs, 0, 'f', 1)
                    .arg(ph.sinceHits)
                    .arg(ph.sinceQueryMs, 0, 'f', 2)
                    .arg(ph.sinceProcessMs, 0, 'f', 1));
            out(QStringLiteral("PostgreSQL, %1 records: the station's first count of a line job "
                               "(%2 runs) %3 ms; goals <= 50 ms (--since), <= 200 ms (count)")
                    .arg(ph.records)
                    .arg(ph.lineRuns)
                    .arg(ph.lineCountMs, 0, 'f', 2));
        }
    }
    json.insert(QStringLiteral("history_pg_records"), number(double(ph.records), ph.ok));
    json.insert(QStringLiteral("history_pg_tag_ms"), number(ph.tagQueryMs, ph.ok));
    json.insert(QStringLiteral("history_pg_tag_process_ms"), number(ph.tagProcessMs, ph.ok));
    json.insert(QStringLiteral("history_pg_since_ms"), number(ph.sinceQueryMs, ph.ok));
    json.insert(QStringLiteral("history_pg_since_process_ms"), number(ph.sinceProcessMs, ph.ok));
    json.insert(QStringLiteral("line_count_pg_ms"), number(ph.lineCountMs, ph.ok));

    // Writers at once into one database.
    const auto writerRun = [&](const QString &name, const QString &database) {
        const RecordBench::Writers w = bench.writers(writerCount, database);
        // A writers run passes only with exactly one record per process, for example 16 records
        // for 16 writers. It also needs no "locked" failure, no failed run, an intact chain and
        // matching values.
        const bool ok = w.records == writerCount && w.lockedFailures == 0 && w.failedRuns == 0 &&
                        w.chainIntact && w.valuesMatch;
        failures += ok ? 0 : 1;
        out(QStringLiteral("%1: %2 kurvix7-cli write processes at once: %3 records, %4 'locked' "
                           "failures, %5 failed runs, chain %6, values %7, %8 ms")
                .arg(name)
                .arg(w.processes)
                .arg(w.records)
                .arg(w.lockedFailures)
                .arg(w.failedRuns)
                .arg(w.chainIntact ? QStringLiteral("intact") : QStringLiteral("BROKEN"))
                .arg(w.valuesMatch ? QStringLiteral("as the simulators hold")
                                   : QStringLiteral("DIFFER"))
                .arg(w.wallMs, 0, 'f', 0));
        if (!w.firstFailure.isEmpty())
            out(QStringLiteral("  first failed run: %1").arg(w.firstFailure));
        // The key prefix follows the name, so any name other than SQLite writes the writers_pg
        // keys.
        const QString key = name == QLatin1String("SQLite") ? QStringLiteral("writers_sqlite")
                                                            : QStringLiteral("writers_pg");
        json.insert(key + QStringLiteral("_records"), w.records);
        json.insert(key + QStringLiteral("_locked"), w.lockedFailures);
        json.insert(key + QStringLiteral("_chain_ok"), w.chainIntact);
        json.insert(key + QStringLiteral("_values_ok"), w.valuesMatch);
    };
    json.insert(QStringLiteral("writers"), writerCount);
    // An empty database string selects the local SQLite file, per RecordBench::writers.
    writerRun(QStringLiteral("SQLite"), QString());
    if (pg) {
        if (const auto server = newDatabase())
            writerRun(QStringLiteral("PostgreSQL"), server->text());
    } else {
        // Without a cluster the PostgreSQL writer keys are still written, as null.
        for (const char *key : {"writers_pg_records", "writers_pg_locked", "writers_pg_chain_ok",
                                "writers_pg_values_ok"})
            json.insert(QLatin1String(key), QJsonValue());
    }
    json.insert(QStringLiteral("failures"), failures);
    // The compact JSON is always the last line printed, after every readable line.
    out(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    return failures == 0 ? 0 : 1;
}
