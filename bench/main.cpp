// kurvix-bench: speed and memory figures of the console against the converter simulator on a
// pseudo-terminal, each beside its goal. Prints a table, then one JSON line with every figure.
//   kurvix-bench            the full run (about a minute: the silent upload alone takes 30 s)
//   kurvix-bench --quick    fewer repetitions, cancels and cycles, no silent upload; same keys
//   kurvix-bench --only startup,graph,line,cpu,stall,silent,cancel,memory,records
//                           just those groups (for profiling one of them); the others are left out
#include "app/MainDisp.h"
#include "bench/BenchConfig.h"
#include "bench/BenchConsole.h"
#include "bench/BenchReport.h"
#include "bench/Heartbeat.h"
#include "bench/ProcessMemory.h"
#include "bench/QuietSimulator.h"
#include "bench/StartupProbe.h"
#include "bench/WindowRecordsBench.h"
#include "display/GraphView.h"
#include "model/PointTable.h"
#include "session/ConverterSession.h"
#include "support/SimProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
using BenchConfig::Millis;
using Command = BenchConsole::Command;
using Verdict = BenchReport::Verdict;

// Both options are looked up in the raw argument list in main; --only takes the next argument as a
// comma list of group names.
const QString kQuickOption = QStringLiteral("--quick");
const QString kOnlyOption = QStringLiteral("--only");
// These are the command numbers of the identification check's two exchanges, in that order;
// jobTraffic expects them right before a job's exchanges in the simulator log.
const QString kEnablingCommNo = QStringLiteral("0000");
const QString kModelCommNo = QStringLiteral("0030");
constexpr int kUploadExchanges = PointTable::kLastItem;        // one read per item
constexpr int kDownloadExchanges = PointTable::kLastItem + 1;  // the key probe, then the writes
constexpr double kKiBPerMiB = 1024.0;

// The defaults are the full run's counts. With --quick, main replaces every count here with its
// quick value, while only is set from --only.
struct RunSize {
    bool quick = false;
    int startupRuns = BenchConfig::kStartupRuns;
    int graphRuns = BenchConfig::kGraphRuns;
    int lineRuns = BenchConfig::kLineRuns;
    int cpuRuns = BenchConfig::kCpuRuns;
    int cancelRuns = BenchConfig::kCancelRuns;
    int memoryCycles = BenchConfig::kMemoryCycles;
    int memoryEarlyCycle = BenchConfig::kMemoryEarlyCycle;
    qint64 historyRecords = BenchConfig::kHistoryRecords;
    QStringList only;  // empty: every group

    // An empty list selects every group. Otherwise a group runs only when its exact name is
    // listed, so a misspelt name selects nothing.
    bool wants(const char *group) const
    {
        return only.isEmpty() || only.contains(QLatin1String(group));
    }
};

// What the simulator saw of one job: the exchanges after the identification check's two.
struct JobTraffic {
    bool ok = false;
    QString failure;
    int exchanges = 0;
    qint64 bytes = 0;      // request and reply frames of every job exchange, as on the line
    qint64 itemBytes = 0;  // the same for the item exchanges alone (download: probe left out)
};

// A request shorter than eight bytes yields fewer than four characters and so matches no command
// number.
QString commNoOf(const QByteArray &request)
{
    // STX, station, sub address, command kind, then the four characters of the number.
    return QString::fromLatin1(request.mid(4, 4));
}

// Splits the simulator log at `before`, its size taken just ahead of the job. The two entries
// there must be the enabling and model exchanges, and everything after them is the job. The job
// must have exactly the expected count and every exchange must carry `verdict`. The first mismatch
// returns with ok false and a failure text, leaving the byte sums partial.
JobTraffic jobTraffic(SimProcess &sim, qsizetype before, Command command, const QString &verdict)
{
    JobTraffic traffic;
    const QList<SimProcess::Exchange> all = sim.exchanges();
    if (all.size() < before + 2 || commNoOf(all.at(before).request) != kEnablingCommNo ||
        commNoOf(all.at(before + 1).request) != kModelCommNo) {
        traffic.failure = QStringLiteral("identification check not seen");
        return traffic;
    }
    // Anything else the simulator logged after the job also lands in this slice and makes the
    // count differ.
    const QList<SimProcess::Exchange> job = all.mid(before + 2);
    const int expected = command == Command::Upload ? kUploadExchanges : kDownloadExchanges;
    if (job.size() != expected) {
        traffic.failure =
            QStringLiteral("%1 job exchanges, %2 expected").arg(job.size()).arg(expected);
        return traffic;
    }
    for (qsizetype i = 0; i < job.size(); ++i) {
        const SimProcess::Exchange &e = job.at(i);
        if (e.verdict != verdict) {
            traffic.failure = QStringLiteral("exchange %1: %2").arg(i + 1).arg(e.verdict);
            return traffic;
        }
        const qint64 size = e.request.size() + e.reply.size();
        traffic.bytes += size;
        // On a download, index 0 is the key probe, so itemBytes leaves out exactly that one
        // exchange.
        if (command == Command::Upload || i > 0)
            traffic.itemBytes += size;
    }
    traffic.exchanges = int(job.size());
    traffic.ok = true;
    return traffic;
}

// Bytes times bits per character, divided by the baud, give seconds, converted here to Millis. At
// the 10 bits and 9600 baud named in the notes, 2121 bytes take 2209.4 ms.
Millis lineTime(qint64 bytes)
{
    return std::chrono::duration<double>(double(bytes) * BenchConfig::kBitsPerChar /
                                         BenchConfig::kLineBaud);
}

// Takes a copy so the caller's order is kept. An empty list gives -1 rather than a time; an even
// count gives the mean of the two middle values, e.g. 3, 5, 8, 10 gives 6.5.
double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

QString commandName(Command command)
{
    return command == Command::Upload ? QStringLiteral("upload") : QStringLiteral("download");
}

// The comparison is strict, so a value equal to its goal counts as missed.
Verdict below(double value, double goal) { return value < goal ? Verdict::Met : Verdict::Missed; }

// Each run starts this same executable as a child through StartupProbe, and main diverts that
// child to runChild. The first failing run ends the series, and the whole figure is reported
// failed.
void startupFigures(BenchReport &report, const RunSize &size, const QString &link)
{
    std::vector<double> ready;
    std::vector<double> fromApp;
    std::vector<double> firstPaint;
    std::vector<double> checked;
    QString failure;
    for (int i = 0; i < size.startupRuns; ++i) {
        const StartupProbe::Result r =
            StartupProbe::measure(QCoreApplication::applicationFilePath(), link);
        if (!r.ok) {
            failure = r.failure;
            break;
        }
        ready.push_back(r.launchToReady.count());
        fromApp.push_back(r.appToReady.count());
        firstPaint.push_back(r.launchToPaint.count());
        checked.push_back(r.launchToChecked.count());
    }
    const QString figure = QStringLiteral(
                               "start-up: launch to main window painted after the connection check "
                               "(median of %1)")
                               .arg(size.startupRuns);
    // Every key is first written as null, so the JSON line carries the same keys whether or not
    // the runs succeed; the success path overwrites them below.
    for (const char *k : {"startup_ms", "startup_from_qapp_ms", "startup_max_ms",
                          "startup_first_paint_ms", "startup_checked_ms"})
        report.set(QLatin1String(k), QJsonValue());
    report.set(QStringLiteral("startup_runs"), size.startupRuns);
    if (!failure.isEmpty()) {
        report.addRow(figure, failure, {}, {}, {}, Verdict::Failed);
        return;
    }
    const double ms = median(ready);
    // ready has one entry per run here, because any failure returned above.
    const double max = *std::max_element(ready.begin(), ready.end());
    report.addRow(figure, BenchReport::ms(ms), {}, {},
                  QStringLiteral("< ") + BenchReport::ms(BenchConfig::kStartupGoal.count(), 0),
                  below(ms, BenchConfig::kStartupGoal.count()));
    report.addRow(QStringLiteral("  of it: QApplication to painted (median)"),
                  BenchReport::ms(median(fromApp)), {}, {}, {}, Verdict::NoGoal);
    report.addRow(QStringLiteral("  launch to first paint of the window (median)"),
                  BenchReport::ms(median(firstPaint)), {}, {}, {}, Verdict::NoGoal);
    report.addRow(QStringLiteral("  launch to connection check over (median)"),
                  BenchReport::ms(median(checked)), {}, {}, {}, Verdict::NoGoal);
    report.addRow(QStringLiteral("  slowest launch"), BenchReport::ms(max), {}, {}, {},
                  Verdict::NoGoal);
    report.set(QStringLiteral("startup_ms"), ms);
    report.set(QStringLiteral("startup_from_qapp_ms"), median(fromApp));
    report.set(QStringLiteral("startup_max_ms"), max);
    report.set(QStringLiteral("startup_first_paint_ms"), median(firstPaint));
    report.set(QStringLiteral("startup_checked_ms"), median(checked));
}

void graphFigure(BenchReport &report, const RunSize &size, MainDisp &window)
{
    // Draws into an offscreen image the size of the window's graph widget, so the work matches the
    // real widget without painting it.
    const QSize target = window.Picture1()->size();
    PointTable points;
    // Both axes get the same rising values, kGraphFirstValue plus k steps: items from kFirstItem
    // for the first axis, and the following kPointsPerAxis items for the second.
    for (int k = 0; k < PointTable::kPointsPerAxis; ++k) {
        const auto value =
            static_cast<qint16>(BenchConfig::kGraphFirstValue + k * BenchConfig::kGraphStep);
        points.setValue(PointTable::kFirstItem + k, value);
        points.setValue(PointTable::kFirstItem + PointTable::kPointsPerAxis + k, value);
    }
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> runs;
    QElapsedTimer clock;
    // The first kGraphWarmUp draws are timed but dropped, which keeps first-use costs out of the
    // median.
    for (int i = 0; i < BenchConfig::kGraphWarmUp + size.graphRuns; ++i) {
        clock.start();
        {
            QPainter painter(&image);
            GraphView::draw(painter, target, points);
        }
        // Nanoseconds are turned into milliseconds, so a figure of 0.250 means 250 microseconds.
        const qint64 ns = clock.nsecsElapsed();
        if (i >= BenchConfig::kGraphWarmUp)
            runs.push_back(ns / 1e6);
    }
    const double ms = median(runs);
    report.addRow(QStringLiteral("graph full redraw %1x%2, 25 rising points (median of %3)")
                      .arg(target.width())
                      .arg(target.height())
                      .arg(size.graphRuns),
                  BenchReport::ms(ms, 3), {}, {},
                  QStringLiteral("< ") + BenchReport::ms(BenchConfig::kGraphRedrawGoal.count(), 0),
                  below(ms, BenchConfig::kGraphRedrawGoal.count()));
    report.set(QStringLiteral("graph_redraw_ms"), ms);
    report.set(QStringLiteral("graph_redraw_runs"), size.graphRuns);
}

// Runs size.lineRuns jobs against the 9600 baud simulator and checks each job's traffic. It
// reports the median job against the line time of its own logged bytes plus the short wait, then
// breaks that job down into its phases.
void lineFigures(BenchReport &report, const RunSize &size, BenchConsole &console, SimProcess &sim,
                 Command command)
{
    const QString name = commandName(command);
    const QString key = name + QStringLiteral("_line");
    const QString figure =
        QStringLiteral("%1 of 50 values at %2 baud, job start to job end (median of %3)")
            .arg(name)
            .arg(BenchConfig::kLineBaud)
            .arg(size.lineRuns);
    // Every key is nulled first, as in startupFigures, so a failed series still leaves the same
    // keys in the JSON line.
    for (const char *suffix :
         {"_ms", "_limit_ms", "_ratio", "_ratio_max", "_bytes", "_exchanges", "_check_ms",
          "_to_frame_ms", "_short_wait_ms", "_items_ms", "_items_limit_ms", "_tail_ms",
          "_item_median_ms", "_item_max_ms", "_cpu_ms"})
        report.set(key + QLatin1String(suffix), QJsonValue());
    console.setLink(sim.linkPath());
    // The job with the median time stands for the series; the slowest is shown beside it.
    std::vector<std::pair<BenchConsole::JobTiming, JobTraffic>> runs;
    for (int i = 0; i < size.lineRuns; ++i) {
        // The log size taken before the job lets jobTraffic pick out exactly this job's exchanges.
        const qsizetype before = sim.exchanges().size();
        BenchConsole::JobTiming run = console.run(command);
        const JobTraffic runTraffic = jobTraffic(sim, before, command, QStringLiteral("ack"));
        // A failed job or a traffic mismatch ends the whole figure with one failed row; the jobs
        // already run are discarded.
        if (!run.succeeded || !runTraffic.ok) {
            report.addRow(figure, run.succeeded ? runTraffic.failure : run.failure, {}, {}, {},
                          Verdict::Failed);
            return;
        }
        runs.emplace_back(std::move(run), runTraffic);
    }
    // Sorting by total makes the middle element a real job rather than an average: index 2 for
    // both 5 and 4 runs, the upper of the two middles when the count is even. The job's traffic is
    // kept paired with it.
    std::sort(runs.begin(), runs.end(),
              [](const auto &a, const auto &b) { return a.first.total < b.first.total; });
    const BenchConsole::JobTiming &t = runs.at(runs.size() / 2).first;
    const JobTraffic &traffic = runs.at(runs.size() / 2).second;
    // The slowest job is held against the limit of its own bytes, not the median job's.
    const double ratioMax =
        runs.back().first.total / (lineTime(runs.back().second.bytes) + BenchConfig::kShortWait);
    // Worked: 2121 bytes give 2209.4 ms on the line, plus the 100 ms short wait, 2309.4 ms. A 2340
    // ms job then has a ratio of 1.013.
    const Millis limit = lineTime(traffic.bytes) + BenchConfig::kShortWait;
    const double ratio = t.total / limit;
    const double goal = 1 + BenchConfig::kLineTimeTolerance;
    report.addRow(figure, BenchReport::ms(t.total.count()),
                  BenchReport::ms(limit.count()) + QStringLiteral(" (%1 B)").arg(traffic.bytes),
                  ratio, QStringLiteral("<= %1").arg(goal, 0, 'f', 3),
                  ratio <= goal ? Verdict::Met : Verdict::Missed);
    report.addRow(QStringLiteral("  slowest of the %1 jobs").arg(size.lineRuns),
                  BenchReport::ms(runs.back().first.total.count()), {}, ratioMax, {},
                  Verdict::NoGoal);
    // This is the line time of the item exchanges alone. On a download the probe's share, bytes
    // minus itemBytes, is shown on the transfer-frame row instead.
    const Millis itemLine = lineTime(traffic.itemBytes);
    report.addRow(QStringLiteral("  before it: command to job start (identification check)"),
                  BenchReport::ms(t.check.count()), {}, {}, {}, Verdict::NoGoal);
    report.addRow(command == Command::Upload
                      ? QStringLiteral("  job start to transfer frame")
                      : QStringLiteral("  job start to transfer frame (key probe in)"),
                  BenchReport::ms(t.toFrame.count()),
                  command == Command::Upload
                      ? QString()
                      : BenchReport::ms(lineTime(traffic.bytes - traffic.itemBytes).count()),
                  {}, {}, Verdict::NoGoal);
    // The ratio of the measured short wait to the configured one; 1.0 means the wait took exactly
    // its nominal time.
    report.addRow(QStringLiteral("  short wait"), BenchReport::ms(t.shortWait.count()),
                  BenchReport::ms(BenchConfig::kShortWait.count()),
                  t.shortWait / BenchConfig::kShortWait, {}, Verdict::NoGoal);
    report.addRow(
        QStringLiteral("  50 item exchanges"), BenchReport::ms(t.items.count()),
        BenchReport::ms(itemLine.count()) + QStringLiteral(" (%1 B)").arg(traffic.itemBytes),
        t.items / itemLine, {}, Verdict::NoGoal);
    // One item's share of the item line time, compared below with the median measured step.
    // stepMax is -1 when no steps were recorded, matching median on an empty list.
    const Millis perItemLine = itemLine / PointTable::kLastItem;
    const double stepMedian = median(t.stepMs);
    const double stepMax =
        t.stepMs.empty() ? -1 : *std::max_element(t.stepMs.begin(), t.stepMs.end());
    report.addRow(
        QStringLiteral("  one item exchange: median, slowest %1").arg(BenchReport::ms(stepMax)),
        BenchReport::ms(stepMedian, 2), BenchReport::ms(perItemLine.count(), 2),
        stepMedian / perItemLine.count(), {}, Verdict::NoGoal);
    report.addRow(QStringLiteral("  processor time of the console, job start to job end"),
                  BenchReport::ms(t.cpu.count()), {}, {}, {}, Verdict::NoGoal);
    report.addRow(QStringLiteral("  last item reply to job end"), BenchReport::ms(t.tail.count()),
                  {}, {}, {}, Verdict::NoGoal);
    report.set(key + QStringLiteral("_ms"), t.total.count());
    report.set(key + QStringLiteral("_limit_ms"), limit.count());
    report.set(key + QStringLiteral("_ratio"), ratio);
    report.set(key + QStringLiteral("_ratio_max"), ratioMax);
    report.set(key + QStringLiteral("_bytes"), double(traffic.bytes));
    report.set(key + QStringLiteral("_exchanges"), traffic.exchanges);
    report.set(key + QStringLiteral("_check_ms"), t.check.count());
    report.set(key + QStringLiteral("_to_frame_ms"), t.toFrame.count());
    report.set(key + QStringLiteral("_short_wait_ms"), t.shortWait.count());
    report.set(key + QStringLiteral("_items_ms"), t.items.count());
    report.set(key + QStringLiteral("_items_limit_ms"), itemLine.count());
    report.set(key + QStringLiteral("_tail_ms"), t.tail.count());
    report.set(key + QStringLiteral("_item_median_ms"), stepMedian);
    report.set(key + QStringLiteral("_item_max_ms"), stepMax);
    report.set(key + QStringLiteral("_cpu_ms"), t.cpu.count());
}

// The part of a heartbeat gap beyond the heartbeat's own period: how long the loop was held.
Millis beyondPeriod(Millis gap)
{
    return std::max(Millis(0), gap - BenchConfig::kHeartbeatInterval);
}

// Runs one job with a heartbeat beating through it and reports the longest gap beyond the beat
// period. On the silent simulator every item request is dropped, so each exchange must log
// "dropped", and the job must still complete and show a communication error. Otherwise every
// exchange must be acknowledged.
void stallFigure(BenchReport &report, BenchConsole &console, SimProcess &sim, Command command,
                 bool silent)
{
    const QString key = silent ? QStringLiteral("stall_silent_upload")
                               : QStringLiteral("stall_") + commandName(command);
    const QString figure =
        silent ? QStringLiteral("longest event-loop stall, upload from a silent converter")
               : QStringLiteral("longest event-loop stall, %1 at %2 baud")
                     .arg(commandName(command))
                     .arg(BenchConfig::kLineBaud);
    console.setLink(sim.linkPath());
    const qsizetype before = sim.exchanges().size();
    Heartbeat heartbeat(BenchConfig::kHeartbeatInterval);
    const BenchConsole::JobTiming t = console.run(command, &heartbeat);
    const JobTraffic traffic = jobTraffic(
        sim, before, command, silent ? QStringLiteral("dropped") : QStringLiteral("ack"));
    // These keys are nulled before any outcome is decided, so a failure keeps them in the JSON
    // line.
    for (const char *suffix : {"_ms", "_gap_ms", "_cpu_ms"})
        report.set(key + QLatin1String(suffix), QJsonValue());
    if (silent)
        report.set(QStringLiteral("silent_upload_ms"), QJsonValue());
    // A silent job runs through every item unanswered: that is the expected outcome there.
    const bool ended = silent ? t.ok && t.report.end == JobReport::End::Completed : t.succeeded;
    // The failure text names the first condition that failed, checked in the order: job end,
    // traffic, error shown.
    if (!ended || !traffic.ok || (silent && !t.commErrorShown)) {
        const QString why = !ended        ? t.failure
                            : !traffic.ok ? traffic.failure
                                          : QStringLiteral("no communication error shown");
        report.addRow(figure, why, {}, {}, {}, Verdict::Failed);
        return;
    }
    // Worked: with the 5 ms beat from the notes, a longest gap of 12 ms counts as a 7 ms stall.
    const double ms = beyondPeriod(t.stall).count();
    report.addRow(figure + QStringLiteral(" (%1 beats)").arg(heartbeat.ticks()),
                  BenchReport::ms(ms, 2), {}, {},
                  QStringLiteral("<= ") + BenchReport::ms(BenchConfig::kStallGoal.count(), 0),
                  ms <= BenchConfig::kStallGoal.count() ? Verdict::Met : Verdict::Missed);
    report.addRow(QStringLiteral("  longest gap between beats / of it processor time (in: %1)")
                      .arg(t.stallPhase),
                  BenchReport::ms(t.stall.count(), 2) + QStringLiteral(" / ") +
                      BenchReport::ms(t.stallCpu.count(), 2),
                  {}, {}, {}, Verdict::NoGoal);
    report.set(key + QStringLiteral("_ms"), ms);
    report.set(key + QStringLiteral("_gap_ms"), t.stall.count());
    report.set(key + QStringLiteral("_cpu_ms"), t.stallCpu.count());
    if (silent) {
        report.addRow(QStringLiteral("  silent upload, job start to job end"),
                      BenchReport::ms(t.total.count()), {}, {}, {}, Verdict::NoGoal);
        report.set(QStringLiteral("silent_upload_ms"), t.total.count());
    }
}

// The same heartbeat over an idle event loop: what this machine alone does to the figure.
void idleStallFigure(BenchReport &report)
{
    Heartbeat heartbeat(BenchConfig::kHeartbeatInterval);
    QEventLoop loop;
    // The loop only beats until this single-shot timer quits it after kIdleBeatSpan; that gives a
    // baseline for the job stalls above.
    QTimer::singleShot(BenchConfig::kIdleBeatSpan, &loop, &QEventLoop::quit);
    heartbeat.start();
    loop.exec();
    heartbeat.stop();
    report.addRow(QStringLiteral("  for comparison: idle event loop, %1 ms (%2 beats)")
                      .arg(BenchConfig::kIdleBeatSpan.count())
                      .arg(heartbeat.ticks()),
                  BenchReport::ms(beyondPeriod(heartbeat.longestGap()).count(), 2), {}, {}, {},
                  Verdict::NoGoal);
    report.set(QStringLiteral("stall_idle_ms"), beyondPeriod(heartbeat.longestGap()).count());
    report.set(QStringLiteral("stall_idle_gap_ms"), heartbeat.longestGap().count());
}

// Medians over a series of jobs, per exchange where it says so.
struct CpuSeries {
    QString failure;
    int exchanges = 0;
    std::vector<double> cpu;  // per exchange
    std::vector<double> user;
    std::vector<double> system;
    std::vector<double> wall;  // whole job
    std::vector<double> loop;  // per item exchange, items alone
    std::vector<double> paints;
};

// Runs `runs` jobs and keeps per-job figures. The first failure returns at once, with failure set
// and the figures gathered so far. Processor times are divided by every logged job exchange, the
// key probe included on a download, while loop divides the items' wall time by kLastItem alone.
CpuSeries cpuSeries(int runs, BenchConsole &console, SimProcess &sim, Command command)
{
    CpuSeries series;
    for (int i = 0; i < runs; ++i) {
        const qsizetype before = sim.exchanges().size();
        const BenchConsole::JobTiming t = console.run(command);
        const JobTraffic traffic = jobTraffic(sim, before, command, QStringLiteral("ack"));
        if (!t.succeeded || !traffic.ok) {
            series.failure = t.succeeded ? traffic.failure : t.failure;
            return series;
        }
        const int n = traffic.exchanges;
        series.exchanges = n;
        series.cpu.push_back(t.cpu.count() / n);
        series.user.push_back(t.cpuUser.count() / n);
        series.system.push_back(t.cpuSystem.count() / n);
        series.wall.push_back(t.total.count());
        series.loop.push_back(t.items.count() / PointTable::kLastItem);
        series.paints.push_back(t.progressPaints);
    }
    return series;
}

void cpuFigure(BenchReport &report, const RunSize &size, BenchConsole &console, SimProcess &sim,
               Command command)
{
    const QString name = commandName(command);
    const QString key = name + QStringLiteral("_cpu_ms_per_exchange");
    const QString figure = QStringLiteral(
                               "processor time of the console per exchange, %1 "
                               "without line time (median of %2 jobs)")
                               .arg(name)
                               .arg(size.cpuRuns);
    // The order of this list matters: the report.set calls below address the figures by index 1 to
    // 8.
    const QStringList keys{key,
                           name + QStringLiteral("_cpu_max_ms_per_exchange"),
                           name + QStringLiteral("_cpu_user_ms_per_exchange"),
                           name + QStringLiteral("_cpu_system_ms_per_exchange"),
                           name + QStringLiteral("_cpu_unpainted_ms_per_exchange"),
                           name + QStringLiteral("_progress_paints"),
                           name + QStringLiteral("_cost_ms_per_exchange"),
                           name + QStringLiteral("_item_loop_ms_per_exchange"),
                           name + QStringLiteral("_fast_ms")};
    for (const QString &k : keys)
        report.set(k, QJsonValue());
    console.setLink(sim.linkPath());
    const CpuSeries s = cpuSeries(size.cpuRuns, console, sim, command);
    // The same jobs with the window painting nothing: what the painting costs, by difference.
    console.setWindowUpdates(false);
    const CpuSeries unpainted =
        s.failure.isEmpty() ? cpuSeries(size.cpuRuns, console, sim, command) : CpuSeries();
    console.setWindowUpdates(true);
    const QString failure = !s.failure.isEmpty() ? s.failure : unpainted.failure;
    if (!failure.isEmpty()) {
        report.addRow(figure, failure, {}, {}, {}, Verdict::Failed);
        return;
    }
    // The median job per exchange is held against the goal, and the worst job is shown on the next
    // row.
    const double perExchange = median(s.cpu);
    const double worst = *std::max_element(s.cpu.begin(), s.cpu.end());
    const double goal = BenchConfig::kConsoleCpuGoal.count();
    report.addRow(figure, BenchReport::ms(perExchange, 3), {}, {},
                  QStringLiteral("<= ") + BenchReport::ms(goal),
                  perExchange <= goal ? Verdict::Met : Verdict::Missed);
    report.addRow(QStringLiteral("  of it user / system (getrusage), worst job %1")
                      .arg(BenchReport::ms(worst, 3)),
                  BenchReport::ms(median(s.user), 3) + QStringLiteral(" / ") +
                      BenchReport::ms(median(s.system), 3),
                  {}, {}, {}, Verdict::NoGoal);
    report.addRow(QStringLiteral("  same with the window's updates off (nothing painted)"),
                  BenchReport::ms(median(unpainted.cpu), 3), {}, {}, {}, Verdict::NoGoal);
    report.addRow(QStringLiteral("  ProgressBar1 paints per job"),
                  QString::number(median(s.paints), 'f', 0), {}, {}, {}, Verdict::NoGoal);
    report.addRow(QStringLiteral("  wall time per exchange, job start to end / %1 exchanges "
                                 "(short wait in)")
                      .arg(s.exchanges),
                  BenchReport::ms(median(s.wall) / s.exchanges, 3), {}, {}, {}, Verdict::NoGoal);
    report.addRow(QStringLiteral("  wall time per exchange, item exchanges alone"),
                  BenchReport::ms(median(s.loop), 3), {}, {}, {}, Verdict::NoGoal);
    report.set(key, perExchange);
    report.set(keys.at(1), worst);
    report.set(keys.at(2), median(s.user));
    report.set(keys.at(3), median(s.system));
    report.set(keys.at(4), median(unpainted.cpu));
    report.set(keys.at(5), median(s.paints));
    // Wall time per exchange includes the short wait and, on a download, the probe, as the
    // matching row says.
    report.set(keys.at(6), median(s.wall) / s.exchanges);
    report.set(keys.at(7), median(s.loop));
    report.set(keys.at(8), median(s.wall));
}

// Cancels at several moments in the items, uploads and downloads by turns; the worst counts.
void cancelFigure(BenchReport &report, const RunSize &size, BenchConsole &console,
                  const QString &link, bool silent)
{
    const QString key = silent ? QStringLiteral("cancel_silent") : QStringLiteral("cancel_talking");
    const QString title =
        silent ? QStringLiteral("cancel to job end, silent converter (worst of %1)")
                     .arg(size.cancelRuns)
               : QStringLiteral("cancel to job end, converter at %1 baud (worst of %2)")
                     .arg(BenchConfig::kLineBaud)
                     .arg(size.cancelRuns);
    for (const char *suffix : {"_max_ms", "_median_ms", "_runs"})
        report.set(key + QLatin1String(suffix), QJsonValue());
    // Each run's latency is held against this one limit, and the worst of them decides the
    // verdict.
    const double limit = (BenchConfig::kReplyTime + BenchConfig::kCancelAllowance).count();
    report.set(QStringLiteral("cancel_limit_ms"), limit);
    // Fewer cancels spread over the same stretch.
    const int spread = BenchConfig::kCancelRuns / size.cancelRuns;
    console.setLink(link);
    std::vector<double> latencies;
    std::vector<std::pair<QString, double>> moments;
    // Even indexes cancel uploads and odd indexes cancel downloads.
    for (int i = 0; i < size.cancelRuns; ++i) {
        const Command command = i % 2 == 0 ? Command::Upload : Command::Download;
        // The talking converter cancels after a later item on each run. The silent one always
        // starts from the first item and moves the moment only through the delay.
        const int afterItem = silent ? PointTable::kFirstItem : BenchConfig::kCancelFirstItem + i;
        const std::chrono::milliseconds delay =
            silent ? BenchConfig::kCancelSilentFirst + BenchConfig::kCancelSilentStep * i * spread
                   : BenchConfig::kCancelTalkingStep * i * spread;
        const BenchConsole::CancelTiming c = console.runCancelled(command, afterItem, delay);
        if (!c.ok) {
            report.addRow(title, commandName(command) + QStringLiteral(": ") + c.failure, {}, {},
                          {}, Verdict::Failed);
            return;
        }
        latencies.push_back(c.latency.count());
        // itemInFlight - 1 is the item whose reply came last before the click.
        moments.emplace_back(QStringLiteral("  %1, clicked %2 after the reply to item %3")
                                 .arg(commandName(command), BenchReport::ms(c.sinceReply.count()))
                                 .arg(c.itemInFlight - 1),
                             c.latency.count());
    }
    const double worst = *std::max_element(latencies.begin(), latencies.end());
    report.addRow(title, BenchReport::ms(worst), BenchReport::ms(limit), worst / limit,
                  QStringLiteral("<= ") + BenchReport::ms(limit, 0),
                  worst <= limit ? Verdict::Met : Verdict::Missed);
    for (const auto &[moment, ms] : moments)
        report.addRow(moment, BenchReport::ms(ms), {}, {}, {}, Verdict::NoGoal);
    report.set(key + QStringLiteral("_max_ms"), worst);
    report.set(key + QStringLiteral("_median_ms"), median(latencies));
    report.set(key + QStringLiteral("_runs"), size.cancelRuns);
}

double mib(long kib) { return kib / kKiBPerMiB; }

void memoryFigures(BenchReport &report, const RunSize &size, BenchConsole &console,
                   const QString &link)
{
    // Runs memoryCycles cycles of an upload followed by a download against the quiet simulator. A
    // job that fails, or that succeeds but shows a communication error, stops all cycles.
    console.setLink(link);
    ProcessMemory::Sample early;
    QString failure;
    for (int cycle = 1; cycle <= size.memoryCycles && failure.isEmpty(); ++cycle) {
        for (Command command : {Command::Upload, Command::Download}) {
            const BenchConsole::JobTiming t = console.run(command);
            if (!t.succeeded || t.commErrorShown) {
                failure = QStringLiteral("cycle %1 %2: %3")
                              .arg(cycle)
                              .arg(commandName(command),
                                   t.succeeded ? QStringLiteral("error shown") : t.failure);
                // break leaves only the inner loop; the outer loop's condition sees the failure
                // and stops there.
                break;
            }
        }
        // The early sample is taken once the early cycle's download is done. If a failure came
        // before that cycle, the sample is never taken, but the failure path returns before early
        // is read.
        if (cycle == size.memoryEarlyCycle)
            early = ProcessMemory::sample();
    }
    // The late sample is taken after the loop, whether it ended normally or by a failure.
    const ProcessMemory::Sample late = ProcessMemory::sample();
    for (const char *k : {"peak_rss_mib", "rss_early_mib", "rss_late_mib", "rss_growth_kib",
                          "heap_early_kib", "heap_late_kib", "heap_growth_kib"})
        report.set(QLatin1String(k), QJsonValue());
    report.set(QStringLiteral("memory_cycles"), size.memoryCycles);
    report.set(QStringLiteral("memory_early_cycle"), size.memoryEarlyCycle);
    const QString session = QStringLiteral("%1 upload+download cycles").arg(size.memoryCycles);
    if (!failure.isEmpty()) {
        report.addRow(QStringLiteral("memory over ") + session, failure, {}, {}, {},
                      Verdict::Failed);
        return;
    }
    // Peak resident memory covers the whole process lifetime so far, so it also includes every
    // figure measured before this one.
    const double peak = mib(late.peakRssKiB);
    report.addRow(QStringLiteral("peak resident memory (VmHWM, whole run incl. ") + session +
                      QLatin1Char(')'),
                  QString::number(peak, 'f', 1) + QStringLiteral(" MiB"), {}, {},
                  QStringLiteral("< %1 MiB").arg(BenchConfig::kPeakMemoryGoalMiB),
                  below(peak, BenchConfig::kPeakMemoryGoalMiB));
    // Growth up to kRssGrowthAllowedKiB still counts as no growth; a shrink gives a negative value
    // and also meets the goal.
    const long growth = late.rssKiB - early.rssKiB;
    report.addRow(QStringLiteral("RSS after cycle %1 / after cycle %2")
                      .arg(size.memoryEarlyCycle)
                      .arg(size.memoryCycles),
                  QStringLiteral("%1 / %2 MiB")
                      .arg(mib(early.rssKiB), 0, 'f', 2)
                      .arg(mib(late.rssKiB), 0, 'f', 2),
                  {}, {}, QStringLiteral("no growth"),
                  growth <= BenchConfig::kRssGrowthAllowedKiB ? Verdict::Met : Verdict::Missed);
    report.addRow(QStringLiteral("  RSS growth"), QStringLiteral("%1 KiB").arg(growth), {}, {}, {},
                  Verdict::NoGoal);
    const long heapGrowth = late.heapInUseKiB - early.heapInUseKiB;
    report.addRow(QStringLiteral("  malloc heap in use after cycle %1 / %2")
                      .arg(size.memoryEarlyCycle)
                      .arg(size.memoryCycles),
                  QStringLiteral("%1 / %2 KiB (%3%4)")
                      .arg(early.heapInUseKiB)
                      .arg(late.heapInUseKiB)
                      .arg(heapGrowth >= 0 ? QStringLiteral("+") : QString())
                      .arg(heapGrowth),
                  {}, {}, {}, Verdict::NoGoal);
    report.set(QStringLiteral("peak_rss_mib"), peak);
    report.set(QStringLiteral("rss_early_mib"), mib(early.rssKiB));
    report.set(QStringLiteral("rss_late_mib"), mib(late.rssKiB));
    report.set(QStringLiteral("rss_growth_kib"), double(growth));
    report.set(QStringLiteral("heap_early_kib"), double(early.heapInUseKiB));
    report.set(QStringLiteral("heap_late_kib"), double(late.heapInUseKiB));
    report.set(QStringLiteral("heap_growth_kib"), double(heapGrowth));
}

// Every point item left unanswered: the identification check passes, then each item exchange
// runs into its reply time.
QStringList silentItemsOptions()
{
    // Adds one --drop pair for each item from kFirstItem through kLastItem, with the command
    // number taken from the session's table at that item's index.
    QStringList options;
    const auto commNos = ConverterSession::makeCommNoTable();
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        options << QStringLiteral("--drop") << commNos[std::size_t(k)];
    return options;
}

bool startSim(SimProcess &sim, const QStringList &options, BenchReport &report, const QString &what)
{
    // On failure, a failed row named by `what` carries the simulator's error text.
    if (sim.start(options))
        return true;
    report.addRow(what, sim.errorString(), {}, {}, {}, Verdict::Failed);
    return false;
}
}  // namespace

int main(int argc, char **argv)
{
    // Child mode for StartupProbe is decided before any environment change or QApplication, so the
    // child does all its own setup in runChild.
    if (argc >= 3 && QString::fromLocal8Bit(argv[1]) == StartupProbe::kChildOption)
        return StartupProbe::runChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    // The offscreen platform is used unless one is already chosen, so the window can run without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window records every job: into a folder of this run, not the user's.
    QTemporaryDir records;
    // This is set before QApplication and before any window exists. The folder lives until records
    // goes out of scope at the end of main.
    qputenv("XDG_DATA_HOME", QFile::encodeName(records.path()));
    QApplication app(argc, argv);

    RunSize size;
    if (QCoreApplication::arguments().contains(kQuickOption)) {
        size.quick = true;
        size.startupRuns = BenchConfig::kStartupRunsQuick;
        size.graphRuns = BenchConfig::kGraphRunsQuick;
        size.lineRuns = BenchConfig::kLineRunsQuick;
        size.cpuRuns = BenchConfig::kCpuRunsQuick;
        size.cancelRuns = BenchConfig::kCancelRunsQuick;
        size.memoryCycles = BenchConfig::kMemoryCyclesQuick;
        size.memoryEarlyCycle = BenchConfig::kMemoryEarlyCycleQuick;
        size.historyRecords = BenchConfig::kHistoryRecordsQuick;
    }
    // --only as the last argument gives an empty value, which splits into one empty name and so
    // selects no group.
    const qsizetype onlyAt = QCoreApplication::arguments().indexOf(kOnlyOption);
    if (onlyAt >= 0)
        size.only = QCoreApplication::arguments().value(onlyAt + 1).split(QLatin1Char(','));

    BenchReport report;
    report.set(QStringLiteral("mode"),
               size.quick ? QStringLiteral("quick") : QStringLiteral("full"));
    SimProcess lineSim;
    SimProcess fastSim;
    SimProcess silentSim;
    QuietSimulator sessionSim;
    // && stops at the first simulator that fails to start, and those after it are never started.
    // startSim adds a failed row for whichever of the first three failed.
    const bool simsUp =
        startSim(lineSim, {QStringLiteral("--baud"), QString::number(BenchConfig::kLineBaud)},
                 report, QStringLiteral("simulator at 9600 baud")) &&
        startSim(fastSim, {}, report, QStringLiteral("simulator without line time")) &&
        startSim(silentSim, silentItemsOptions(), report,
                 QStringLiteral("simulator with silent items")) &&
        sessionSim.start();
    BenchConsole console;
    if (simsUp) {
        // Start-up is measured before this process's own console is started, against the simulator
        // without line time.
        if (size.wants("startup"))
            startupFigures(report, size, fastSim.linkPath());
        // Every later figure needs the console's window, so a failed connection check skips them
        // all with one failed row.
        if (!console.start(fastSim.linkPath())) {
            report.addRow(QStringLiteral("connection check at start"),
                          QStringLiteral("no converter"), {}, {}, {}, Verdict::Failed);
        } else {
            if (size.wants("graph"))
                graphFigure(report, size, console.window());
            // Line figures use the 9600 baud simulator, while the processor-time figures below use
            // the one without line time, so waiting for the line does not dominate them.
            if (size.wants("line")) {
                lineFigures(report, size, console, lineSim, Command::Upload);
                lineFigures(report, size, console, lineSim, Command::Download);
            }
            if (size.wants("cpu")) {
                cpuFigure(report, size, console, fastSim, Command::Upload);
                cpuFigure(report, size, console, fastSim, Command::Download);
            }
            if (size.wants("stall")) {
                stallFigure(report, console, lineSim, Command::Upload, false);
                stallFigure(report, console, lineSim, Command::Download, false);
                idleStallFigure(report);
            }
            // In --quick mode the silent upload, which alone takes about 30 s, is never run, even
            // when --only names it. Its keys are nulled and a not-measured row takes its place.
            if (size.quick) {
                for (const char *k : {"stall_silent_upload_ms", "stall_silent_upload_gap_ms",
                                      "stall_silent_upload_cpu_ms", "silent_upload_ms"})
                    report.set(QLatin1String(k), QJsonValue());
                report.addRow(
                    QStringLiteral("longest event-loop stall, upload from a silent converter"), {},
                    {}, {}, {}, Verdict::NotMeasured);
            } else if (size.wants("silent")) {
                stallFigure(report, console, silentSim, Command::Upload, true);
            }
            // Talking cancels use the 9600 baud simulator; silent ones use the simulator that
            // drops every item request.
            if (size.wants("cancel")) {
                cancelFigure(report, size, console, lineSim.linkPath(), false);
                cancelFigure(report, size, console, silentSim.linkPath(), true);
            }
            if (size.wants("memory"))
                memoryFigures(report, size, console, sessionSim.linkPath());
            // The records figures reuse the 9600 baud simulator for the job stall, then fill the
            // window's records up to historyRecords.
            if (size.wants("records")) {
                WindowRecordsBench::jobStall(report, console, lineSim);
                WindowRecordsBench::historyFirstPage(report, console, size.historyRecords);
            }
        }
    } else if (!sessionSim.linkPath().isEmpty()) {
        report.addRow(QStringLiteral("quiet simulator"), QStringLiteral("not ready"), {}, {}, {},
                      Verdict::Failed);
    }
    // The notes define the terms the table's rows use; they are printed with the table.
    report.addNote(QStringLiteral(
        "job start: the identification check has passed and the session has entered its job "
        "(SeqState 3 or 4, activityChanged(Job)); the check's two exchanges are in neither the "
        "time nor the limit; job end: jobFinished, after the window has handled it"));
    report.addNote(
        QStringLiteral("limit: bytes of every job frame (requests + replies, as the "
                       "simulator logged them) x 10 / 9600 s + the 100 ms short wait"));
    report.addNote(QStringLiteral(
        "processor time: CLOCK_PROCESS_CPUTIME_ID of this process (every thread), job start to "
        "job end, over the job's exchanges; the simulator is a process of its own"));
    report.addNote(QStringLiteral(
        "stall: the longest gap between beats of a 5 ms timer, less its 5 ms, from the command "
        "to the job end"));
    report.addNote(QStringLiteral(
        "cancel: Cmd_Cancel_Click to jobFinished; silent converter: identification answered, "
        "every item request dropped"));
    report.addNote(
        QStringLiteral("start-up: from just before the child process is started to the "
                       "end of the first paint pass of the main window after its connection "
                       "check against the simulator (offscreen), opening screen left out"));
    // These counts are taken after every row is in, so they cover all groups that ran.
    report.set(QStringLiteral("goals_missed"), report.missedCount());
    report.set(QStringLiteral("failures"), report.failedCount());

    std::fputs(qPrintable(report.table()), stdout);
    std::fputs(qPrintable(report.jsonLine() + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
    // Only failures set the exit code; missed goals appear in the table and the JSON line but
    // still return 0.
    return report.failedCount() == 0 ? 0 : 1;
}
