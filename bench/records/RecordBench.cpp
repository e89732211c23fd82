/*
 * Measures record storage performance in three ways. commit() times single records through a
 * RecordWriter and sets the event loop's longest stall against an idle baseline. history()
 * bulk-loads a store, then times tag, since and line-run queries both in-process and through the
 * command-line program. writers() runs several command-line writes at once against simulated
 * devices and then checks the history they leave. Every record and table is built from an offset
 * by sampleRecord() and table(), so each check can recompute its expected values; child processes
 * get private config and data folders through XDG variables and an INI settings file.
 */
#include "bench/records/RecordBench.h"

#include "model/DataFile.h"
#include "records/RecordStore.h"
#include "records/RecordWriter.h"
#include "support/SimProcess.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

namespace {

// Takes the list by value so sorting leaves the caller's list alone; empty gives 0, an odd count
// the middle value and an even count the mean of the two middle ones, e.g. {4,1,3,2} sorts to
// {1,2,3,4} and gives 2.5.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2.0;
}

// Records history --since finds: the newest ones.
constexpr int kSinceHits = 10;
// One record in so many is a line station's write.
constexpr int kLineEvery = 10;

// Item k gets -100 + 22k + offset % 50, so offsets 0, 50, 100 and so on give identical tables;
// e.g. k=2, offset 57 gives -100 + 44 + 7 = -49.
PointTable table(int offset)
{
    PointTable t;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        t.setValue(k, qint16(-100 + 22 * k + offset % 50));
    return t;
}

}  // namespace

RecordBench::RecordBench(QString cliPath, QString workFolder)
    : m_cli(std::move(cliPath)),
      m_work(std::move(workFolder))
{
}

// Builds a verified download with every item done and read values equal to table(offset); port and
// device cycle over offset % 8 and the file name over offset % 20, and fileBytes is the formatted
// table, so records whose offsets agree mod 50 carry identical bytes.
JobRecord RecordBench::sampleRecord(const QString &tag, int offset)
{
    JobReport report;
    report.job = JobReport::Job::Download;
    report.verified = true;
    report.duration = std::chrono::milliseconds(2400);
    const PointTable t = table(offset);
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        report.items.at(std::size_t(k)) = JobReport::Item::Done;
        report.readItems.at(std::size_t(k)) = JobReport::Item::Done;
        report.values.at(std::size_t(k)) = t.value(k);
    }
    JobRecord::Context c;
    c.operation = JobRecord::Operation::Write;
    c.program = QStringLiteral("kurvix7-cli");
    c.programVersion = QStringLiteral("1.0.4");
    c.port = QStringLiteral("COM%1").arg(1 + offset % 8);
    c.device = QStringLiteral("/dev/ttyUSB%1").arg(offset % 8);
    c.connected = true;
    c.modelCode = 1428;
    c.station = QLatin1Char(' ');
    c.tag = tag;
    c.expected = t;
    c.fileName = QStringLiteral("/srv/line/tables/type-%1.dat").arg(offset % 20);
    c.fileBytes = DataFile::format(t);
    return JobRecord::fromReport(report, c);
}

// Submits one record at a time and waits for its stored signal before the next, collecting
// submit-to-stored times, the slowest submit() call and the worst heartbeat gap; with runs of 1
// the only time is discarded, so ok comes out false.
RecordBench::Commit RecordBench::commit(const RecordConfig &config, int runs)
{
    Commit result;
    QList<double> times;
    RecordWriter writer(config);
    QElapsedTimer clock;
    // The caller's event loop ticks every millisecond; its longest gap is the stall.
    QElapsedTimer beat;
    double longest = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    // Each tick keeps the largest gap in ms since the previous tick; longest is shared by the
    // record phase and the idle phase below.
    QObject::connect(&heartbeat, &QTimer::timeout, &heartbeat, [&] {
        longest = std::max(longest, beat.nsecsElapsed() / 1e6);
        beat.restart();
    });
    bool allStored = true;
    for (int i = 0; i < runs; ++i) {
        const JobRecord r = sampleRecord(QStringLiteral("BENCH"), i);
        bool done = false;
        // A fresh connection per record, dropped at the end of the iteration so no lambda still
        // referring to this iteration's done fires later.
        const QMetaObject::Connection c = QObject::connect(
            &writer, &RecordWriter::stored, &writer, [&](quint64, const StoreResult &s) {
                times << clock.nsecsElapsed() / 1e6;
                allStored = allStored && s.stored() && s.place != StoreResult::Place::Spooled;
                done = true;
            });
        beat.start();
        heartbeat.start();
        clock.start();
        writer.submit(r);
        // The first submit is left out, matching its stored time being discarded below.
        if (i > 0)
            result.submitMaxMs = std::max(result.submitMaxMs, clock.nsecsElapsed() / 1e6);
        // Blocks until the stored signal has set done; heartbeat ticks keep waking the loop
        // meanwhile.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The first record opens the database: not a job's cost.
        if (i == 0) {
            times.clear();
            longest = 0;
        }
        heartbeat.stop();
        QObject::disconnect(c);
    }
    // The same heartbeat for as long with nothing to store: what the machine alone gives.
    QElapsedTimer idle;
    idle.start();
    const double busyMs = std::accumulate(times.cbegin(), times.cend(), 0.0);
    // Saves the record stall because the idle phase reuses longest through the same lambda; it is
    // put back afterwards.
    double recordStall = longest;
    longest = 0;
    beat.start();
    heartbeat.start();
    while (idle.elapsed() < std::max(100.0, busyMs))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    heartbeat.stop();
    result.idleStallMs = longest;
    longest = recordStall;
    result.medianMs = median(times);
    result.maxMs = times.isEmpty() ? 0 : *std::max_element(times.cbegin(), times.cend());
    result.stallMaxMs = longest;
    // A record counts only if stored somewhere other than the spool.
    result.ok = allStored && !times.isEmpty();
    return result;
}

// Loads records into a fresh store, times queries in-process and through the command line, and
// sets ok only if the tag, since and line-run counts all match what the generated data implies.
RecordBench::History RecordBench::history(const RecordConfig &config, qint64 records)
{
    History result;
    result.records = records;
    // One record a second up to now, so a time picks the newest few.
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(
        QDateTime::currentMSecsSinceEpoch() - records * 1000, Qt::UTC);
    // For 1000 records, since is first + 990 s, so records 990 to 999 have times at or after it.
    const QDateTime since = first.addSecs(records - kSinceHits);
    QElapsedTimer clock;
    clock.start();
    {
        RecordStore store;
        if (!(config.server ? store.openServer(*config.server)
                            : store.openSqlite(config.sqlitePath))) {
            std::fprintf(stderr, "history: %s\n", qPrintable(store.lastError()));
            return result;
        }
        // Lots of 50 units under one tag, as a line tags a batch.
        constexpr int kBatch = 5000;
        // Appends in batches of at most 5000; any failure returns early with the fields filled so
        // far.
        for (qint64 done = 0; done < records;) {
            QList<JobRecord> batch;
            for (int i = 0; i < kBatch && done < records; ++i, ++done) {
                // done / 50 puts 50 consecutive records under each lot tag.
                batch << sampleRecord(QStringLiteral("LOT-%1").arg(done / 50), int(done));
                batch.last().time = first.addSecs(done);
                // One record in ten a line station's run, for the station's count of a job.
                if (done % kLineEvery == 0)
                    batch.last().origin = JobRecord::Origin::LineStation;
            }
            if (!store.appendAll(batch)) {
                std::fprintf(stderr, "bulk load: %s\n", qPrintable(store.lastError()));
                return result;
            }
        }
        result.loadSeconds = clock.elapsed() / 1000.0;
        RecordFilter f;
        // records / 100 is the lot holding records/2 onward, e.g. 1000 records gives LOT-10,
        // records 500 to 549.
        f.tag = QStringLiteral("LOT-%1").arg(records / 100);  // a lot in the middle
        QList<double> times;
        for (int i = 0; i < 5; ++i) {
            clock.restart();
            result.tagHits = int(store.list(f).size());
            times << clock.nsecsElapsed() / 1e6;
        }
        result.tagQueryMs = median(times);
        // The query kurvix7-cli history --since issues, through the same store.
        RecordFilter newest;
        newest.since = since;
        times.clear();
        for (int i = 0; i < 5; ++i) {
            clock.restart();
            result.sinceHits = int(store.list(newest).size());
            times << clock.nsecsElapsed() / 1e6;
        }
        result.sinceQueryMs = median(times);
        // The station's first count of a line job: the table of offset 0 and its file's hash.
        const PointTable job = table(0);
        const QString jobHash = QString::fromLatin1(
            QCryptographicHash::hash(DataFile::format(job), QCryptographicHash::Sha256).toHex());
        times.clear();
        for (int i = 0; i < 5; ++i) {
            clock.restart();
            const std::optional<RecordStore::LineRuns> runs = store.countLineRuns(jobHash, job, 0);
            times << clock.nsecsElapsed() / 1e6;
            // A missing count is stored as -1 so it can never equal the expected count.
            result.lineRuns = runs ? int(runs->passed + runs->failed) : -1;
        }
        result.lineCountMs = median(times);
        // Checkpointing with TRUNCATE moves the write-ahead log into the main file, so the file
        // size read after the store closes covers every record.
        if (!config.server) {
            QSqlQuery q(store.database());
            q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
    }
    if (!config.server)
        result.bytesPerRecord = double(QFileInfo(config.sqlitePath).size()) / double(records);
    // The command line as an operator runs it, on the same database.
    QList<double> runs;
    for (int i = 0; i < 5; ++i) {
        int hits = 0;
        runs << cliRunMs({QStringLiteral("history"), QStringLiteral("--tag"),
                          QStringLiteral("LOT-%1").arg(records / 100)},
                         config.server ? config.server->text() : QString(), &hits);
        // A command-line count that differs from the in-process one returns early, leaving the
        // process timings unset.
        if (hits != result.tagHits)
            return result;
    }
    result.tagProcessMs = median(runs);
    runs.clear();
    for (int i = 0; i < 5; ++i) {
        int hits = 0;
        runs << cliRunMs(
            {QStringLiteral("history"), QStringLiteral("--since"), JobRecord::timeText(since)},
            config.server ? config.server->text() : QString(), &hits);
        if (hits != result.sinceHits) {
            std::fprintf(stderr, "history --since: %d records as a run, %d in the program\n", hits,
                         result.sinceHits);
            return result;
        }
    }
    result.sinceProcessMs = median(runs);
    // Offsets 0, 50, 100, ... have the job's table, each a station's (kLineEvery divides 50).
    const qint64 expectedRuns = (records + 49) / 50;
    result.ok =
        result.tagHits == 50 && result.sinceHits == kSinceHits && result.lineRuns == expectedRuns;
    if (result.lineRuns != expectedRuns)
        std::fprintf(stderr, "line job count: %d runs, %lld expected\n", result.lineRuns,
                     static_cast<long long>(expectedRuns));
    return result;
}

// Runs the command-line program with arguments and returns its wall time in ms, or -1 on a nonzero
// exit; hits receives the output line count minus one, and it is set even when the run fails.
double RecordBench::cliRunMs(const QStringList &arguments, const QString &database, int *hits)
{
    // Each run in the data folder the history was loaded into (see history()).
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_work + QStringLiteral("/history-config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_work + QStringLiteral("/history-data"));
    QSettings settings(m_work + QStringLiteral("/history-config/VORTAL SYSTEMS/KURVIX-7.conf"),
                       QSettings::IniFormat);
    // An empty database removes the setting rather than storing an empty value.
    if (database.isEmpty())
        settings.remove(QStringLiteral("Records/Database"));
    else
        settings.setValue(QStringLiteral("Records/Database"), database);
    // Synced before the child starts so it reads the updated setting.
    settings.sync();
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(m_cli, arguments);
    p.waitForFinished(120000);
    const double ms = clock.nsecsElapsed() / 1e6;
    *hits = int(p.readAllStandardOutput().count('\n')) - 1;  // less the heading
    return p.exitCode() == 0 ? ms : -1;
}

// Gives each call its own folder through m_folders, prepares one simulator and one data file per
// process, starts all writes at once so they contend for the database, then checks the history
// they leave.
RecordBench::Writers RecordBench::writers(int processes, const QString &database)
{
    Writers result;
    result.processes = processes;
    const QString home = QStringLiteral("%1/writers-%2").arg(m_work).arg(++m_folders);
    QDir().mkpath(home);
    {
        // Scoped so QSettings writes the file when it is destroyed, before any child process reads
        // it.
        QSettings settings(home + QStringLiteral("/VORTAL SYSTEMS/KURVIX-7.conf"),
                           QSettings::IniFormat);
        if (!database.isEmpty())
            settings.setValue(QStringLiteral("Records/Database"), database);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home);
    std::vector<std::unique_ptr<SimProcess>> sims;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < processes; ++i) {
        sims.push_back(std::make_unique<SimProcess>());
        if (!sims.back()->start())
            return result;
        const QString file = QStringLiteral("%1/w%2.dat").arg(home).arg(i);
        if (!DataFile::write(file, table(i)).ok())
            return result;
    }
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < processes; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(m_cli, {QStringLiteral("write"), QStringLiteral("--port"),
                         sims.at(std::size_t(i))->linkPath(),
                         QStringLiteral("%1/w%2.dat").arg(home).arg(i), QStringLiteral("-q"),
                         QStringLiteral("--tag"), QStringLiteral("W%1").arg(i)});
        runs.push_back(std::move(p));
    }
    for (auto &p : runs) {
        p->waitForFinished(300000);
        const QByteArray err = p->readAllStandardError();
        result.lockedFailures += err.contains("locked") ? 1 : 0;
        // A run counts as failed on a nonzero exit or on any standard error output; only the first
        // failure's text is kept.
        const bool failed = p->exitCode() != 0 || !err.isEmpty();
        result.failedRuns += failed ? 1 : 0;
        if (failed && result.firstFailure.isEmpty())
            result.firstFailure = QStringLiteral("exit %1: %2")
                                      .arg(p->exitCode())
                                      .arg(QString::fromLocal8Bit(err).trimmed());
    }
    result.wallMs = clock.elapsed();

    QProcess history;
    history.setProcessEnvironment(env);
    history.start(m_cli, {QStringLiteral("history"), QStringLiteral("--json")});
    history.waitForFinished(120000);
    result.valuesMatch = true;
    int matched = 0;
    // The --json output is read as one object per line; every non-empty line counts as a record,
    // even one whose tag does not map to a process.
    for (const QByteArray &line : history.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        ++result.records;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        // The tag is W followed by the process index, so dropping the first character gives the
        // index back.
        const int i = o.value(QStringLiteral("tag")).toString().mid(1).toInt();
        if (i < 0 || i >= processes)
            continue;
        const std::optional<SimProcess::Dump> dump = sims.at(std::size_t(i))->dump();
        bool same = dump.has_value();
        const QJsonArray items = o.value(QStringLiteral("items")).toArray();
        // The JSON item at index k is compared with the simulator's dumped value k and with table
        // item k + 1.
        for (int k = 0; same && k < PointTable::kLastItem; ++k)
            same = items.at(k)[QStringLiteral("read")].toInt() == dump->values.at(std::size_t(k)) &&
                   dump->values.at(std::size_t(k)) == table(i).value(k + 1);
        matched += same ? 1 : 0;
    }
    // valuesMatch requires the number of matching lines to equal the process count.
    result.valuesMatch = matched == processes;
    QProcess check;
    check.setProcessEnvironment(env);
    check.start(m_cli, {QStringLiteral("history"), QStringLiteral("check")});
    check.waitForFinished(120000);
    // The chain counts as intact only on a normal exit with code 0.
    result.chainIntact = check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
    return result;
}
