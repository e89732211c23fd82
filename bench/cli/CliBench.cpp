/*
 * Runs kurvix7-cli as a child process against the given ports and prints its figures as a table
 * and then as one compact JSON line. The constructor lays out every run in advance: one warm-up,
 * then read1, read8 and write for each repeat. start() launches the first run. Each
 * QProcess::finished arrives in onFinished, which stores the run's wall time, exit code and JSON
 * output lines and then starts the next run, so only one process is ever in flight and m_next
 * indexes it. Once the list is used up, report() takes medians per label through wall() and
 * jobMs() and emits finished with 1 if any run failed.
 */
#include "bench/cli/CliBench.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

CliBench::CliBench(const QString &cliPath, const QStringList &ports, const QString &dataFile,
                   int repeats, QObject *parent)
    : QObject(parent),
      m_cliPath(cliPath),
      m_ports(ports)
{
    // ports must hold at least one entry: the one-port runs use the first, and read8 gets them all
    // comma-joined, e.g. "p1,p2,...,p8".
    const QString one = ports.first();
    const QString all = ports.join(QLatin1Char(','));
    // The order of m_runs is the order of execution, and the labels are what wall() and jobMs()
    // later select on.
    const auto add = [this](const QString &label, const QStringList &arguments) {
        Run run;
        run.label = label;
        run.arguments = arguments;
        m_runs << run;
    };
    // The first run warms the caches (binary, libraries, terminals) and is not counted.
    add(QStringLiteral("warm-up"), {"read", "--port", one, "--json"});
    // With repeats at 0 only the warm-up is queued, so every list in report() is empty and every
    // median comes out as 0.
    for (int i = 0; i < repeats; ++i) {
        add(QStringLiteral("read1"), {"read", "--port", one, "--json"});
        add(QStringLiteral("read8"), {"read", "--ports", all, "--json"});
        add(QStringLiteral("write"), {"write", "--port", one, dataFile, "--json"});
    }
    connect(&m_process, &QProcess::finished, this, &CliBench::onFinished);
}

// Worked: 21 + 50 x 21 + 50 x 21 = 2121 bytes; 2121 x 10 bits x 1000 / 9600 = 2209.375 ms, plus
// the 100 ms short wait gives 2309.375 ms.
double CliBench::writeVerifyLineMs()
{
    const int bytes = kWriteExchangeBytes + 50 * kWriteExchangeBytes + 50 * kReadExchangeBytes;
    return bytes * kBitsPerByte * 1000.0 / kBaud + kShortWaitMs;
}

double CliBench::readLineMs()
{
    return 50 * kReadExchangeBytes * kBitsPerByte * 1000.0 / kBaud + kShortWaitMs;
}

void CliBench::start() { startNext(); }

void CliBench::startNext()
{
    if (m_next >= m_runs.size()) {
        report();
        return;
    }
    std::fprintf(stderr, "run %d/%d: %s\n", m_next + 1, int(m_runs.size()),
                 qPrintable(m_runs.at(m_next).label));
    // The clock starts just before the process does, so wallMs spans process start to the delivery
    // of finished.
    m_clock.start();
    m_process.start(m_cliPath, m_runs.at(m_next).arguments);
}

void CliBench::onFinished(int exitCode, QProcess::ExitStatus status)
{
    // m_next still names the run that just ended; it advances only after the results are stored.
    Run &run = m_runs[m_next];
    run.wallMs = m_clock.elapsed();
    // A crashed process counts as exit code -1, which the check below treats as a failure.
    run.exitCode = status == QProcess::NormalExit ? exitCode : -1;
    // Each non-empty stdout line is read as one JSON object. A line that is not a JSON object
    // becomes an empty object, whose job_ms later reads as 0.
    for (const QByteArray &line : m_process.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            run.lines << QJsonDocument::fromJson(line).object();
    }
    // stderr is read on every run, but it is printed only when the run failed.
    const QByteArray err = m_process.readAllStandardError();
    if (run.exitCode != 0) {
        m_failed = true;
        std::fprintf(stderr, "%s failed (%d): %s\n", qPrintable(run.label), run.exitCode,
                     err.constData());
    }
    ++m_next;
    // The next run starts from inside this handler, which is what chains the runs one after
    // another.
    startNext();
}

// The wall times of every run with this label, in run order; the warm-up is never asked for, so it
// stays out of every figure.
QList<qint64> CliBench::wall(const QString &label) const
{
    QList<qint64> values;
    for (const Run &r : m_runs) {
        if (r.label == label)
            values << r.wallMs;
    }
    return values;
}

// With slowestPortOnly each run adds one value, the largest job_ms among its lines; without it
// every line adds its own value. Example: lines of 1200 and 1250 ms give either {1250} or {1200,
// 1250}.
QList<qint64> CliBench::jobMs(const QString &label, bool slowestPortOnly) const
{
    QList<qint64> values;
    for (const Run &r : m_runs) {
        if (r.label != label)
            continue;
        // Starting at 0 means that a run with no output lines adds 0 in slowest mode and nothing
        // in the other mode.
        qint64 slowest = 0;
        for (const QJsonObject &line : r.lines) {
            const qint64 ms = line.value(QStringLiteral("job_ms")).toInteger();
            slowest = std::max(slowest, ms);
            if (!slowestPortOnly)
                values << ms;
        }
        if (slowestPortOnly)
            values << slowest;
    }
    return values;
}

// The list is taken by value and sorted. An odd count gives the middle value; an even count gives
// the mean of the two middle values, e.g. 10, 20, 30, 40 gives 25.
double CliBench::median(QList<qint64> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? double(values.at(n / 2)) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2.0;
}

void CliBench::report()
{
    const double read1 = median(wall(QStringLiteral("read1")));
    const double read8 = median(wall(QStringLiteral("read8")));
    // Guarded so that a zero read1 median gives a ratio of 0 rather than a division by zero.
    const double parallelRatio = read1 > 0 ? read8 / read1 : 0;
    const double readJob1 = median(jobMs(QStringLiteral("read1"), false));
    // The eight ports run at once, so the slowest port's job stands for the whole read.
    const double readJob8 = median(jobMs(QStringLiteral("read8"), true));
    const double writeJob = median(jobMs(QStringLiteral("write"), false));
    const double writeWall = median(wall(QStringLiteral("write")));
    const double writeLine = writeVerifyLineMs();
    const double writeRatio = writeJob / writeLine;
    // The read1 count equals the repeats that were queued, because each repeat adds exactly one
    // read1 run.
    const int repeats = int(wall(QStringLiteral("read1")).size());

    QTextStream out(stdout);
    // Pads the first two columns to 62 and 14 characters so the pipe-separated table lines up.
    const auto row = [&out](const QString &figure, const QString &measured, const QString &goal) {
        out << "| " << figure.leftJustified(62) << " | " << measured.leftJustified(14) << " | "
            << goal << " |\n";
    };
    out << "kurvix7-cli against lnzp-sim --baud 9600, median of " << repeats << " runs\n\n";
    row(QStringLiteral("figure"), QStringLiteral("measured"), QStringLiteral("limit / goal"));
    row(QStringLiteral("---"), QStringLiteral("---"), QStringLiteral("---"));
    row(QStringLiteral("read, 1 port, whole run (process start to exit)"),
        QStringLiteral("%1 ms").arg(read1, 0, 'f', 0), QString());
    row(QStringLiteral("read, 8 ports at once, whole run"),
        QStringLiteral("%1 ms").arg(read8, 0, 'f', 0),
        QStringLiteral("ratio %1, goal <= 1.10 x one port (%2 ms)")
            .arg(parallelRatio, 0, 'f', 3)
            .arg(1.1 * read1, 0, 'f', 0));
    row(QStringLiteral("read job, session clock: 1 port / slowest of 8"),
        QStringLiteral("%1 / %2 ms").arg(readJob1, 0, 'f', 0).arg(readJob8, 0, 'f', 0),
        QStringLiteral("line time %1 ms (1050 bytes + 100 ms short wait)")
            .arg(readLineMs(), 0, 'f', 1));
    row(QStringLiteral("write + verify of 50 values, session clock"),
        QStringLiteral("%1 ms").arg(writeJob, 0, 'f', 0),
        QStringLiteral("line time %1 ms (2121 bytes + 100 ms): ratio %2, goal <= 1.02")
            .arg(writeLine, 0, 'f', 1)
            .arg(writeRatio, 0, 'f', 3));
    row(QStringLiteral("write + verify, whole run (checks and process start included)"),
        QStringLiteral("%1 ms").arg(writeWall, 0, 'f', 0), QString());
    out << "\nThe session clock runs from the key-operation probe being sent to the last reply; "
           "the connection check and the identification check (enabling write, model query) "
           "come before it and are outside the timed span.\n\n";

    QJsonObject json{
        {QStringLiteral("repeats"), repeats},
        {QStringLiteral("read1_ms"), read1},
        {QStringLiteral("read8_ms"), read8},
        {QStringLiteral("parallel_ratio"), parallelRatio},
        {QStringLiteral("parallel_goal"), 1.1},
        {QStringLiteral("read_job1_ms"), readJob1},
        {QStringLiteral("read_job8_slowest_ms"), readJob8},
        {QStringLiteral("read_line_ms"), readLineMs()},
        {QStringLiteral("write_verify_job_ms"), writeJob},
        {QStringLiteral("write_verify_line_ms"), writeLine},
        {QStringLiteral("write_verify_ratio"), writeRatio},
        {QStringLiteral("write_verify_goal"), 1.02},
        {QStringLiteral("write_verify_wall_ms"), writeWall},
        {QStringLiteral("failed_runs"), m_failed},
    };
    out << QJsonDocument(json).toJson(QJsonDocument::Compact) << "\n";
    out.flush();
    // The exit code becomes 1 when any run, the warm-up included, exited non-zero or crashed.
    Q_EMIT finished(m_failed ? 1 : 0);
}
