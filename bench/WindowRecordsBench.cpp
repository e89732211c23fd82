/*
 * Measures two benchmark figures on the console window's job records. jobStall() runs a download
 * with as-found and verify enabled, and uses a heartbeat to time the longest event-loop stall from
 * the command until the download's record is stored; it also times the span from the download's
 * end to that record. historyFirstPage() fills the record database to a given count and times
 * opening the history dialog until its first page is filled. Both set their JSON keys to null
 * first and add a Failed row when the run does not complete.
 */
#include "bench/WindowRecordsBench.h"

#include "app/MainDisp.h"
#include "app/RecordCommands.h"
#include "bench/BenchConfig.h"
#include "bench/BenchConsole.h"
#include "bench/BenchReport.h"
#include "bench/Heartbeat.h"
#include "bench/records/RecordBench.h"
#include "history/HistoryDialog.h"
#include "history/HistoryModel.h"
#include "records/RecordStore.h"
#include "support/SimProcess.h"

#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {
constexpr double kHistoryGoalMs = 300;
constexpr int kWaitMs = 60000;

// Runs the event loop until `done` or the wait is over; false on the timeout.
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    // done is checked before each pass, so a condition that is already true returns at once.
    // Otherwise each pass runs a nested event loop for about a millisecond, letting signals and
    // timers be served, until 60 s have passed.
    while (!done()) {
        if (clock.elapsed() > kWaitMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void setChecked(MainDisp &w, const char *action, bool on)
{
    QAction *a = w.action(action);
    // trigger() toggles a checkable action and runs the window's own handlers, so it is called
    // only when the state differs; calling it on a match would turn the option the wrong way.
    if (a->isChecked() != on)
        a->trigger();
}
}  // namespace

void WindowRecordsBench::jobStall(BenchReport &report, BenchConsole &console, SimProcess &sim)
{
    const QString figure = QStringLiteral(
                               "longest event-loop stall, recorded download at %1 baud "
                               "(as found, read back, record stored)")
                               .arg(BenchConfig::kLineBaud);
    report.set(QStringLiteral("stall_recorded_download_ms"), QJsonValue());
    report.set(QStringLiteral("recorded_download_commit_ms"), QJsonValue());
    MainDisp &w = console.window();
    setChecked(w, "mnuAsFound", true);
    setChecked(w, "mnuVerify", true);
    console.setLink(sim.linkPath());
    // Records of the jobs before this one may still be on their way: this figure waits for its own.
    waitFor([&] { return w.records().pending() == 0; });
    bool recorded = false;
    bool stored = false;
    QElapsedTimer sinceEnd;
    double commitMs = 0;
    // The download's own end: the console's clock stops at the as-found read's.
    const QMetaObject::Connection end = QObject::connect(
        &w.session(), &ConverterSession::jobFinished, &w, [&](const JobReport &report) {
            // Only the download's report starts the commit clock, not the as-found read's report,
            // which ends the console's timing.
            if (report.job == JobReport::Job::Download)
                sinceEnd.start();
        });
    QElapsedTimer clock;
    clock.start();
    const QMetaObject::Connection c = QObject::connect(
        &w.records(), &RecordCommands::recorded, &w,
        [&](const JobRecord &r, const StoreResult &result) {
            // Each record overwrites stored and commitMs, so the record seen last before the wait
            // ends decides. commitMs is 0 when the download's end was not seen.
            recorded = true;
            // The download's record, with the values as found: the whole job ran.
            stored = result.stored() && r.operation == JobRecord::Operation::Write &&
                     r.outcome == JobRecord::Outcome::Ok && r.asFound && r.verified;
            commitMs = sinceEnd.isValid() ? sinceEnd.nsecsElapsed() / 1e6 : 0;
        });
    // Started before run() and stopped after the record arrives, so it spans the whole job and the
    // storing of its record, which a heartbeat handed to run() would not.
    Heartbeat heartbeat(BenchConfig::kHeartbeatInterval);
    heartbeat.start();
    const BenchConsole::JobTiming t = console.run(BenchConsole::Command::Download);
    const bool came = waitFor([&] { return recorded; });
    heartbeat.stop();
    const double wholeMs = clock.nsecsElapsed() / 1e6;
    QObject::disconnect(c);
    QObject::disconnect(end);
    // The options are turned off again before any return, so later figures run without them.
    setChecked(w, "mnuAsFound", false);
    setChecked(w, "mnuVerify", false);
    // The console's clock ends at the first report, the as-found read's; the heartbeat runs on
    // to the download's record.
    if (!t.ok || !came || !stored) {
        report.addRow(figure,
                      !t.ok   ? t.failure
                      : !came ? QStringLiteral("no record")
                              : QStringLiteral("record not stored or job not whole"),
                      {}, {}, {}, BenchReport::Verdict::Failed);
        return;
    }
    // A beat is due every interval, so only the excess counts as a stall. With a 2 ms interval, a
    // 14.5 ms gap is a 12.5 ms stall, and a gap under one interval gives 0.
    const double ms =
        std::max(0.0, (heartbeat.longestGap() - BenchConfig::kHeartbeatInterval).count());
    report.addRow(figure + QStringLiteral(" (%1 beats)").arg(heartbeat.ticks()),
                  BenchReport::ms(ms, 2), {}, {},
                  QStringLiteral("<= ") + BenchReport::ms(BenchConfig::kStallGoal.count(), 0),
                  ms <= BenchConfig::kStallGoal.count() ? BenchReport::Verdict::Met
                                                        : BenchReport::Verdict::Missed);
    report.addRow(QStringLiteral("  longest gap between beats / of it processor time / at (of %1)")
                      .arg(BenchReport::ms(wholeMs, 0)),
                  BenchReport::ms(heartbeat.longestGap().count(), 2) + QStringLiteral(" / ") +
                      BenchReport::ms(heartbeat.longestGapCpu().count(), 2) +
                      QStringLiteral(" / ") + BenchReport::ms(heartbeat.longestGapEnd().count(), 0),
                  {}, {}, {}, BenchReport::Verdict::NoGoal);
    report.addRow(QStringLiteral("  download's end to its record stored (SQLite, writer thread)"),
                  BenchReport::ms(commitMs, 2), {}, {}, {}, BenchReport::Verdict::NoGoal);
    report.set(QStringLiteral("stall_recorded_download_cpu_ms"), heartbeat.longestGapCpu().count());
    report.set(QStringLiteral("stall_recorded_download_ms"), ms);
    report.set(QStringLiteral("recorded_download_commit_ms"), commitMs);
}

void WindowRecordsBench::historyFirstPage(BenchReport &report, BenchConsole &console,
                                          qint64 records)
{
    const QString figure =
        QStringLiteral("job history, File menu to first page shown, %1 records").arg(records);
    report.set(QStringLiteral("history_first_page_ms"), QJsonValue());
    report.set(QStringLiteral("history_records"), records);
    MainDisp &w = console.window();
    {
        RecordStore store;
        // A second store on the window's SQLite file, scoped so it is destroyed before the clock
        // starts.
        if (!store.openSqlite(w.records().config().sqlitePath)) {
            report.addRow(figure, store.lastError(), {}, {}, {}, BenchReport::Verdict::Failed);
            return;
        }
        constexpr int kBatch = 5000;
        // Appends only what is missing: with 12000 records already stored and 20000 asked for,
        // 8000 are added in batches of 5000 and 3000. A count that fails is taken as 0. Each 50
        // consecutive records share a lot, so record 120 is in LOT-2.
        for (qint64 done = store.count().value_or(0); done < records;) {
            QList<JobRecord> batch;
            for (int i = 0; i < kBatch && done < records; ++i, ++done)
                batch << RecordBench::sampleRecord(QStringLiteral("LOT-%1").arg(done / 50),
                                                   int(done));
            if (!store.appendAll(batch)) {
                report.addRow(figure, store.lastError(), {}, {}, {}, BenchReport::Verdict::Failed);
                return;
            }
        }
    }
    QElapsedTimer clock;
    clock.start();
    w.records().openHistory();
    HistoryDialog *dialog = w.records().historyDialog();
    // The wait ends on the first rows or on a model error; without a dialog nothing is waited for.
    const bool shown =
        dialog && waitFor([&] {
            return dialog->model().rowCount() > 0 || !dialog->model().lastError().isEmpty();
        });
    const double ms = clock.nsecsElapsed() / 1e6;
    const int rows = dialog ? dialog->model().rowCount() : 0;
    if (dialog)
        dialog->close();
    // A model error, or a first page that is not exactly one page of rows, fails the figure; so
    // does a record count below one page.
    if (!shown || rows != HistoryModel::kPageSize) {
        report.addRow(figure, QStringLiteral("first page not shown"), {}, {}, {},
                      BenchReport::Verdict::Failed);
        return;
    }
    report.addRow(figure, BenchReport::ms(ms, 1), {}, {},
                  QStringLiteral("<= ") + BenchReport::ms(kHistoryGoalMs, 0),
                  ms <= kHistoryGoalMs ? BenchReport::Verdict::Met : BenchReport::Verdict::Missed);
    report.set(QStringLiteral("history_first_page_ms"), ms);
}
