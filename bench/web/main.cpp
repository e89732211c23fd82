// kurvix-web-bench: the records site over many records.
//   kurvix-web-bench [--records N] [--clients N] [--seconds S] [--quick] [--keep FOLDER]
// Loads N records (default 1,000,000) into a SQLite file, times the list's first page and a
// record page at the server (the page classes, no socket), then runs kurvix7-web on it and
// N clients (default 50) for S seconds (default 60), each asking the list, a record and a lot's
// list in turn on a new connection each; prints the latencies, errors, the server's memory
// over the run, and one JSON line.
#include "bench/records/RecordBench.h"
#include "records/RecordStore.h"
#include "web/RecordSource.h"
#include "web/WebSite.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// Takes the list by value so the sort leaves the caller's list alone. The index is floor(p ×
// size), clamped to the last element. With 21 values, p = 0.5 gives index 10, the median. With p =
// 1.0 the index 21 clamps to 20, the maximum. An empty list gives 0.
double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto i = std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size())));
    return values.at(i);
}

// Reads the Linux process status file and takes the number after "VmRSS:". For example, "VmRSS:
// 12345 kB" becomes "12345 kB" after mid(6) and trim, and the first word before a space gives
// 12345. Returns -1 when the file cannot be opened or has no such line, as happens once the
// process is gone.
long rssKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// A port free now, its probe socket closed again (a socket left listening would share the port
// with the server and take half of its connections).
int freePort()
{
    // Binding to port 0 on loopback lets the kernel choose a port, and getsockname reads back
    // which one it chose. If either call fails, the result stays 0.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    return port;
}

}  // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    qint64 records = 1000000;
    int clients = 50;
    int seconds = 60;
    QString keep;
    // An option that takes a value reads the word after it and skips it with ++i. A missing value
    // reads as an empty string, which converts to 0. Options apply in order, so "--quick --seconds
    // 10" runs 2000 records, 8 clients for 10 s, while "--seconds 10 --quick" ends at 3 s.
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == QLatin1String("--quick")) {
            records = 2000;
            clients = 8;
            seconds = 3;
        } else if (a == QLatin1String("--records")) {
            records = next.toLongLong();
            ++i;
        } else if (a == QLatin1String("--clients")) {
            clients = next.toInt();
            ++i;
        } else if (a == QLatin1String("--seconds")) {
            seconds = next.toInt();
            ++i;
        } else if (a == QLatin1String("--keep")) {
            keep = next;
            ++i;
        } else {
            std::fprintf(stderr,
                         "usage: kurvix-web-bench [--records N] [--clients N] "
                         "[--seconds S] [--quick] [--keep FOLDER]\n");
            return 2;
        }
    }
    // The temporary folder is removed when main returns. A folder given with --keep is used
    // instead and stays, so its records file can be loaded again on the next run.
    QTemporaryDir temp;
    const QString folder = keep.isEmpty() ? temp.path() : keep;
    const QString dataHome = folder + QStringLiteral("/data");
    // dataHome is handed to the server below as XDG_DATA_HOME, so the file sits at this relative
    // path under it.
    const QString path = dataHome + QStringLiteral("/VORTAL SYSTEMS/KURVIX-7/records.sqlite");
    QDir().mkpath(QFileInfo(path).path());
    QJsonObject out;
    out.insert(QStringLiteral("records"), records);

    // The records, one a second up to now, in lots of 50 under a tag; a file kept with --keep
    // is used again.
    QElapsedTimer clock;
    clock.start();
    {
        RecordStore store;
        if (!store.openSqlite(path)) {
            std::fprintf(stderr, "%s\n", qPrintable(store.lastError()));
            return 1;
        }
        // Loading resumes after the records the file already has. A kept file holding at least the
        // asked count gets nothing appended. Times start records seconds before now, so the last
        // record lands one second before now.
        const qint64 have = store.count().value_or(0);
        const QDateTime first = QDateTime::fromMSecsSinceEpoch(
            QDateTime::currentMSecsSinceEpoch() - records * 1000, Qt::UTC);
        for (qint64 done = have; done < records;) {
            QList<JobRecord> batch;
            // Batches of up to 5000 records go to appendAll. Lots come from done / 50: records
            // 0..49 are LOT-0 and 50..99 are LOT-1. Progress prints only when a batch ends exactly
            // on a multiple of 100,000, which a resumed count that is not a multiple of 5000 never
            // reaches.
            for (int i = 0; i < 5000 && done < records; ++i, ++done) {
                batch << RecordBench::sampleRecord(QStringLiteral("LOT-%1").arg(done / 50),
                                                   int(done));
                batch.last().time = first.addSecs(done);
            }
            if (!store.appendAll(batch)) {
                std::fprintf(stderr, "bulk load: %s\n", qPrintable(store.lastError()));
                return 1;
            }
            if (done % 100000 == 0)
                std::fprintf(stderr, "loaded %lld records\n", done);
        }
        // Measured inside the block, before the store is destroyed. The printed time after the
        // block also includes closing the store.
        out.insert(QStringLiteral("load_s"), clock.elapsed() / 1000.0);
    }
    std::printf("%lld records loaded in %.1f s\n", records, clock.elapsed() / 1000.0);

    // At the server: the page classes on the records, no socket.
    {
        RecordConfig config;
        config.sqlitePath = path;
        RecordSource source(config);
        WebSite site(source, WebSite::Settings{});
        // Runs the request runs times and returns the median in milliseconds. It stops and returns
        // -1 at the first answer whose status is not 200. A non-empty tag becomes the query
        // parameter tag.
        const auto time = [&site](const QByteArray &pathText, int runs,
                                  const QByteArray &tag = {}) {
            QList<double> times;
            for (int i = 0; i < runs; ++i) {
                WebRequest request;
                request.path = pathText;
                if (!tag.isEmpty())
                    request.params.append({"tag", tag});
                QElapsedTimer c;
                c.start();
                const WebResponse r = site.answer(request);
                times << c.nsecsElapsed() / 1e6;
                if (r.status != 200)
                    return -1.0;
            }
            return percentile(times, 0.5);
        };
        // The result is thrown away; only the runs after the first are timed as steady pages.
        time("/", 1);  // the connection opened
        const double list = time("/", 21);
        // The record in the middle: with 1,000,000 records this is /record/500000.
        const QByteArray middle = "/record/" + QByteArray::number(records / 2);
        const double record = time(middle, 21);
        // With 1,000,000 records this asks for LOT-10000. Lots run from LOT-0 to LOT-19999
        // (999,999 / 50), so this is a lot near the middle.
        const double lot = time("/", 21, "LOT-" + QByteArray::number(records / 100));
        out.insert(QStringLiteral("list_first_page_ms"), list);
        out.insert(QStringLiteral("record_page_ms"), record);
        out.insert(QStringLiteral("tag_list_ms"), lot);
        std::printf(
            "at the server, median of 21: list's first page %.2f ms, record page %.2f ms, "
            "a lot's list %.2f ms (goal <= 50 ms)\n",
            list, record, lot);
    }

    // Over HTTP: kurvix7-web on the file, many clients at once.
    const int port = freePort();
    // The server's output is forwarded to this program's output. Its error stream goes to web.log
    // in the folder, so its messages stay out of the printed results.
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    server.setProcessEnvironment(env);
    server.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    server.setStandardErrorFile(folder + QStringLiteral("/web.log"));
    server.start(QStringLiteral(KURVIX_WEB_PATH),
                 {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port)});
    if (!server.waitForStarted(10000)) {
        std::fprintf(stderr, "kurvix7-web did not start\n");
        return 1;
    }
    // Polls for up to 100 tries, 100 ms apart, about 10 s in all, with a fresh client each time.
    // The server counts as up once any answer to /style.css arrives.
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
        httplib::Client probe("127.0.0.1", port);
        up = bool(probe.Get("/style.css"));
        if (!up)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!up) {
        std::fprintf(stderr, "kurvix7-web does not answer\n");
        return 1;
    }
    // State shared by the client threads. latencies is written under lock, once per thread after
    // its loop ends. errors and stop are atomics read and written without the lock.
    std::mutex lock;
    QList<double> latencies;
    std::atomic<long> errors{0};
    std::atomic<bool> stop{false};
    const qint64 pid = server.processId();
    QList<long> memory;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        // Each thread's generator is seeded with c + 1, so every client draws its own repeatable
        // sequence. Requests cycle through the list, a record and a lot list.
        threads.emplace_back([&, c] {
            QRandomGenerator random(quint32(c + 1));
            QList<double> mine;
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(30, 0);
            for (int n = 0; !stop; ++n) {
                std::string target;
                switch (n % 3) {
                case 0:
                    target = "/";
                    break;
                case 1:
                    // bounded(records) gives 0..records-1, so record numbers run from 1 to
                    // records.
                    target = "/record/" + std::to_string(1 + random.bounded(records));
                    break;
                default:
                    // Lot numbers run from 0 to records / 50 inclusive. With 2000 records that is
                    // LOT-0..LOT-40, while the load filled LOT-0..LOT-39.
                    target = "/?tag=LOT-" + std::to_string(random.bounded(records / 50 + 1));
                }
                QElapsedTimer t;
                t.start();
                const auto r = client.Get(target.c_str());
                // The time is kept for failed requests too, so requests and percentiles include
                // them.
                mine << t.nsecsElapsed() / 1e6;
                if (!r || r->status != 200)
                    ++errors;
            }
            std::lock_guard<std::mutex> guard(lock);
            latencies << mine;
        });
    }
    // One sample before the first second, then one per second, giving seconds + 1 samples. A
    // sample is -1 when the status file cannot be read.
    memory << rssKiB(pid);
    for (int s = 0; s < seconds; ++s) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        memory << rssKiB(pid);
    }
    // Threads see stop only between requests, so each finishes the request in flight, bounded by
    // the 30 s read timeout, before join returns.
    stop = true;
    for (std::thread &t : threads)
        t.join();
    // The server is stopped only after every client has joined, so no request is cut off by it.
    server.terminate();
    server.waitForFinished(10000);

    const double p50 = percentile(latencies, 0.5);
    const double p99 = percentile(latencies, 0.99);
    const double worst = percentile(latencies, 1.0);
    // The sample taken after one second (index 1). When seconds is 0 there is only sample 0, so
    // that one is used.
    const long firstMem = memory.value(1, memory.value(0));
    const long lastMem = memory.constLast();
    const long peakMem = *std::max_element(memory.cbegin(), memory.cend());
    out.insert(QStringLiteral("clients"), clients);
    out.insert(QStringLiteral("seconds"), seconds);
    out.insert(QStringLiteral("requests"), latencies.size());
    out.insert(QStringLiteral("requests_per_s"), double(latencies.size()) / seconds);
    out.insert(QStringLiteral("p50_ms"), p50);
    out.insert(QStringLiteral("p99_ms"), p99);
    out.insert(QStringLiteral("max_ms"), worst);
    out.insert(QStringLiteral("errors"), qint64(errors));
    out.insert(QStringLiteral("server_rss_kib_first_s"), qint64(firstMem));
    out.insert(QStringLiteral("server_rss_kib_end"), qint64(lastMem));
    out.insert(QStringLiteral("server_rss_kib_peak"), qint64(peakMem));
    std::printf(
        "%d clients for %d s: %lld requests (%.0f/s), p50 %.1f ms, p99 %.1f ms (goal <= "
        "200 ms), max %.1f ms, %ld errors\n",
        clients, seconds, qint64(latencies.size()), double(latencies.size()) / seconds, p50, p99,
        worst, long(errors));
    std::printf("server memory: %ld KiB after 1 s, %ld KiB at the end, peak %ld KiB\n", firstMem,
                lastMem, peakMem);
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    // The exit status is 0 only when every request got an answer with status 200.
    return errors == 0 ? 0 : 1;
}
