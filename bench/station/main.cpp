// kurvix-station-bench: the line station's window against simulators at 9600 baud
// (--quick: one run of each; --slots N; --only one,window,full,idle for profiling a part).
//   one slot alone: scan to verdict; sixteen slots on sixteen simulators, one scan each: first
//   scan to the last verdict, the window's longest stall (1 ms heartbeat) and the processor time
//   per exchange; sixteen slots polling empty ports: processor share of one core. Beside them
//   the main window doing the same job on a simulator of its own, measured the same way: the
//   yardstick for the processor time per exchange.
// Prints a table, then one JSON line with every figure.
#include "app/MainDisp.h"
#include "app/RecordCommands.h"
#include "bench/BenchConsole.h"
#include "bench/BenchReport.h"
#include "bench/Heartbeat.h"
#include "line/StationModel.h"
#include "platform/Beeper.h"
#include "platform/MessageCatalogue.h"
#include "records/JobRecorder.h"
#include "station/StationWindow.h"
#include "support/SimProcess.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <csignal>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {
using Millis = BenchConfig::Millis;

constexpr double kRatioGoal = 1.10;
constexpr Millis kStallGoal{10};
constexpr double kIdleCpuGoalPercent = 1.0;
// The station's processor time per exchange may be this much of the main window's.
constexpr double kCpuRatioGoal = 1.20;
// Exchanges of one write with read-back: identification (2), the key probe, 50 writes, 50 reads.
constexpr int kJobExchanges = 2 + 1 + 50 + 50;
constexpr std::chrono::milliseconds kRecordTimeout{30000};
constexpr std::chrono::milliseconds kJobTimeout{120000};
// Between two scans: a scanner types a tag and its Enter in a few milliseconds; an operator
// needs far longer to reach the next unit.
constexpr std::chrono::milliseconds kScanGap{25};

qint64 processCpuNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Runs the event loop until done() holds (checked on every change of the model) or the time is up.
bool runUntil(StationModel &model, const std::function<bool()> &done,
              std::chrono::milliseconds timeout)
{
    if (done())
        return true;
    QEventLoop loop;
    QObject::connect(&model, &StationModel::slotChanged, &loop, [&] {
        if (done())
            loop.quit();
    });
    QObject::connect(&model, &StationModel::countersChanged, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// Runs the event loop until no record is waiting for its store, told by `stored`.
template <typename Sender, typename Signal>
bool runUntilStored(Sender *sender, Signal stored, const std::function<int()> &pending)
{
    if (pending() == 0)
        return true;
    QEventLoop loop;
    QObject::connect(sender, stored, &loop, [&] {
        if (pending() == 0)
            loop.quit();
    });
    QTimer::singleShot(kRecordTimeout, &loop, &QEventLoop::quit);
    loop.exec();
    return pending() == 0;
}

// The simulators' processes are watched from a thread of their own: their pipes and process
// descriptors stay out of the window thread's poll, as a station on real adapters has none of
// them, and the main window's simulator is kept the same way.
class SimThread {
public:
    SimThread()
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
    }
    ~SimThread()
    {
        m_thread.quit();
        m_thread.wait();
    }
    SimThread(const SimThread &) = delete;
    SimThread &operator=(const SimThread &) = delete;
    // Runs f there and waits for it.
    void run(const std::function<void()> &f)
    {
        QMetaObject::invokeMethod(&m_context, f, Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    QObject m_context;
};

SimThread *g_simThread = nullptr;

void onSimThread(const std::function<void()> &f) { g_simThread->run(f); }

struct DeleteOnSimThread {
    void operator()(SimProcess *sim) const
    {
        onSimThread([sim] { delete sim; });
    }
};
using HostedSim = std::unique_ptr<SimProcess, DeleteOnSimThread>;

// A simulator started on the simulators' thread; null with *error when it did not come up.
HostedSim startSim(const QStringList &options, QString *error)
{
    HostedSim sim;
    bool started = false;
    onSimThread([&] {
        sim.reset(new SimProcess);
        started = sim->start(options);
        if (!started)
            *error = sim->errorString();
    });
    if (!started)
        sim.reset();
    return sim;
}

qsizetype exchangesOf(SimProcess &sim)
{
    qsizetype n = 0;
    onSimThread([&] { n = sim.exchanges().size(); });
    return n;
}

// Exchanges every simulator has answered so far (a round trip to each: not inside a timed span).
qsizetype exchangesSeen(const std::vector<HostedSim> &sims)
{
    qsizetype n = 0;
    for (const auto &sim : sims)
        n += exchangesOf(*sim);
    return n;
}

void unplugAll(const std::vector<HostedSim> &sims, bool unplug)
{
    onSimThread([&] {
        for (const auto &sim : sims)
            unplug ? sim->unplug() : sim->replug();
    });
}

struct Station {
    std::vector<HostedSim> sims;
    std::unique_ptr<JobRecorder> recorder;
    std::unique_ptr<StationModel> model;
    std::unique_ptr<StationWindow> window;
};

class NoBeep : public Beeper {
public:
    void beep() override {}
};

std::unique_ptr<Station> openStation(int slots, const QStringList &simOptions,
                                     const QTemporaryDir &dir, Beeper &beeper, QString *error)
{
    auto s = std::make_unique<Station>();
    LineJob job;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        job.table.setValue(k, qint16(-100 + 23 * k));
    job.dataFileName = QStringLiteral("bench.dat");
    job.tagPattern = QStringLiteral("^SN-[0-9]{5}$");
    for (int i = 0; i < slots; ++i) {
        s->sims.push_back(startSim(simOptions, error));
        if (!s->sims.back())
            return nullptr;
        job.ports << LineJob::Port{s->sims.back()->linkPath(), {}, {}};
    }
    RecordConfig config;
    config.sqlitePath = dir.filePath(QStringLiteral("records.sqlite"));
    config.spoolPath = dir.filePath(QStringLiteral("spool.sqlite"));
    s->recorder =
        std::make_unique<JobRecorder>(config, QStringLiteral("kurvix7"), QStringLiteral("bench"));
    s->model =
        std::make_unique<StationModel>(job, *s->recorder, [](const QString &port) { return port; });
    s->window = std::make_unique<StationWindow>(*s->model, QStringLiteral("bench.kxjob"), beeper);
    s->window->show();
    s->model->start();
    return s;
}

bool allWaiting(const StationModel &model)
{
    for (int n = 1; n <= model.slotCount(); ++n) {
        if (model.slotAt(n).state() != StationSlot::State::WaitingForTag)
            return false;
    }
    return true;
}

struct Run {
    bool ok = false;
    Millis lastVerdict{0};
    Millis slowestSlot{0};  // the longest of the slots' scan-to-verdict times
    Millis stall{0};
    Millis stallCpu{0};  // this thread's processor time within the longest gap
    Millis stallEnd{0};  // when the longest gap ended, from the first scan
    double cpuPerExchangeUs = 0;
    qsizetype exchanges = 0;  // as the simulators saw them
    int passed = 0;
};

// Every slot started by one scan (through the window's scan field), timed to the last verdict.
// With the heartbeat for the stall, or without it for the processor time (1000 wake-ups a
// second of its own are no cost of the station's). The processor time runs from the first scan
// to the last record stored, over every exchange the simulators answered meanwhile, as the
// main window's does.
Run runJobs(Station &s, int tagBase, bool heartbeat)
{
    Run run;
    StationModel &model = *s.model;
    if (!runUntil(
            model, [&] { return allWaiting(model); }, std::chrono::milliseconds(30000)))
        return run;
    const qsizetype exchangesBefore = exchangesSeen(s.sims);
    const int before = model.counters().total();
    const int passedBefore = model.counters().passed;
    const int slots = model.slotCount();
    Heartbeat beat(std::chrono::milliseconds(1));
    QElapsedTimer clock;
    const qint64 cpu0 = processCpuNs();
    if (heartbeat)
        beat.start();
    clock.start();
    // One scan after the other, kScanGap apart, each its own event as a scanner's Enter is.
    std::vector<qint64> scanned(std::size_t(slots), 0);
    std::vector<qint64> ended(std::size_t(slots), 0);
    std::vector<QMetaObject::Connection> watches;
    for (int n = 1; n <= slots; ++n) {
        watches.push_back(QObject::connect(
            &model.slotAt(n), &StationSlot::jobEnded, &model,
            [&ended, &clock](int number, const JobResult &, bool, const QString &) {
                ended.at(std::size_t(number - 1)) = clock.nsecsElapsed();
            }));
    }
    for (int i = 0; i < slots; ++i) {
        QTimer::singleShot(
            kScanGap * i, s.window.get(), [&s, &model, &scanned, &clock, tagBase, i] {
                const QString tag =
                    QStringLiteral("SN-%1").arg(tagBase + i, 5, 10, QLatin1Char('0'));
                s.window->scanField()->setText(tag);
                Q_EMIT s.window->scanField()->returnPressed();
                // The slot the scan went to carries its tag now.
                for (int n = 1; n <= model.slotCount(); ++n) {
                    if (model.slotAt(n).tag() == tag)
                        scanned.at(std::size_t(n - 1)) = clock.nsecsElapsed();
                }
            });
    }
    run.ok = runUntil(
        model, [&] { return model.counters().total() >= before + slots; }, kJobTimeout);
    run.lastVerdict = Millis(clock.nsecsElapsed() / 1e6);
    for (const QMetaObject::Connection &c : watches)
        QObject::disconnect(c);
    JobRecorder &recorder = *s.recorder;
    run.ok = runUntilStored(&recorder, &JobRecorder::recorded,
                            [&recorder] { return recorder.pending(); }) &&
             run.ok;
    const qint64 cpu = processCpuNs() - cpu0;
    if (heartbeat)
        beat.stop();
    for (int n = 0; n < slots; ++n)
        run.slowestSlot = std::max(
            run.slowestSlot, Millis((ended.at(std::size_t(n)) - scanned.at(std::size_t(n))) / 1e6));
    run.stall = beat.longestGap();
    run.stallCpu = beat.longestGapCpu();
    run.stallEnd = beat.longestGapEnd();
    run.exchanges = exchangesSeen(s.sims) - exchangesBefore;
    run.cpuPerExchangeUs = double(cpu) / 1000.0 / double(std::max<qsizetype>(1, run.exchanges));
    run.passed = model.counters().passed - passedBefore;
    return run;
}

void setChecked(MainDisp &w, const char *action, bool on)
{
    QAction *a = w.action(action);
    if (a->isChecked() != on)
        a->trigger();
}

// The main window writing with read-back, as the station's job does (as-found off), to a
// simulator of its own at the same baud: processor time of this process from the command to its
// record stored, over the exchanges the simulator answered (the identification check's too).
Run runWindowJob(BenchConsole &console, SimProcess &sim)
{
    Run run;
    MainDisp &w = console.window();
    setChecked(w, "mnuAsFound", false);
    setChecked(w, "mnuVerify", true);
    const qsizetype before = exchangesOf(sim);
    QElapsedTimer clock;
    const qint64 cpu0 = processCpuNs();
    clock.start();
    const BenchConsole::JobTiming t = console.run(BenchConsole::Command::Download);
    run.lastVerdict = Millis(clock.nsecsElapsed() / 1e6);
    RecordCommands &records = w.records();
    const bool stored = runUntilStored(&records, &RecordCommands::recorded,
                                       [&records] { return records.pending(); });
    const qint64 cpu = processCpuNs() - cpu0;
    run.exchanges = exchangesOf(sim) - before;
    run.ok = t.succeeded && stored && run.exchanges == kJobExchanges;
    run.cpuPerExchangeUs = double(cpu) / 1000.0 / double(std::max<qsizetype>(1, run.exchanges));
    return run;
}

template <typename T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}
}  // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The main window records every job: into a folder of this run, not the user's.
    QTemporaryDir windowRecords;
    qputenv("XDG_DATA_HOME", QFile::encodeName(windowRecords.path()));
    QApplication app(argc, argv);
    SimThread simThread;
    g_simThread = &simThread;
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Figures of the line station at 9600 baud"));
    parser.addHelpOption();
    const QCommandLineOption quick(QStringLiteral("quick"), QStringLiteral("One run of each."));
    const QCommandLineOption slotsOption(QStringLiteral("slots"),
                                         QStringLiteral("Slots of the full station (16)."),
                                         QStringLiteral("N"), QStringLiteral("16"));
    const QCommandLineOption idleOnly(QStringLiteral("idle-only"),
                                      QStringLiteral("Only the idle polling figure."));
    const QCommandLineOption onlyOption(
        QStringLiteral("only"),
        QStringLiteral("Only these parts, for profiling one: one (one slot alone), window (the "
                       "main window), full (every slot), idle (empty slots polling)."),
        QStringLiteral("PARTS"));
    parser.addOptions({quick, slotsOption, idleOnly, onlyOption});
    parser.process(app);
    QStringList only = parser.value(onlyOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parser.isSet(idleOnly))
        only = QStringList{QStringLiteral("idle")};
    const auto wants = [&only](const char *part) {
        return only.isEmpty() || only.contains(QLatin1String(part));
    };
    const int runs = parser.isSet(quick) ? 1 : 3;
    const int slots = std::clamp(parser.value(slotsOption).toInt(), 2, LineJob::kMaxSlots);
    const QStringList line{QStringLiteral("--baud"), QStringLiteral("9600")};
    QTemporaryDir dir;
    NoBeep beeper;
    BenchReport report;
    QString error;

    // One slot alone: the time a unit takes.
    std::vector<Millis> alone;
    std::vector<double> aloneCpu;
    if (wants("one")) {
        std::unique_ptr<Station> one = openStation(1, line, dir, beeper, &error);
        if (!one) {
            std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
            return 1;
        }
        for (int r = 0; r < runs; ++r) {
            // The unit is taken out and put back, so the slot asks for a tag again.
            unplugAll(one->sims, true);
            runUntil(
                *one->model,
                [&] {
                    return one->model->slotAt(1).state() == StationSlot::State::Disconnected ||
                           one->model->slotAt(1).state() == StationSlot::State::Empty;
                },
                std::chrono::milliseconds(5000));
            unplugAll(one->sims, false);
            const Run run = runJobs(*one, 100 + r, false);
            if (!run.ok) {
                std::fprintf(stderr, "one slot: no verdict\n");
                return 1;
            }
            alone.push_back(run.lastVerdict);
            aloneCpu.push_back(run.cpuPerExchangeUs);
        }
    }
    const Millis aloneMs = alone.empty() ? Millis(0) : median(alone);
    const double aloneCpuUs = aloneCpu.empty() ? 0.0 : median(aloneCpu);

    // The main window doing the same job, measured the same way: the yardstick.
    std::vector<Millis> window;
    std::vector<double> windowCpu;
    if (wants("window")) {
        const HostedSim sim = startSim(line, &error);
        if (!sim) {
            std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
            return 1;
        }
        BenchConsole console;
        if (!console.start(sim->linkPath())) {
            std::fprintf(stderr, "main window: no converter\n");
            return 1;
        }
        for (int r = 0; r < runs; ++r) {
            const Run run = runWindowJob(console, *sim);
            if (!run.ok) {
                std::fprintf(stderr, "main window: the job did not run whole (%lld exchanges)\n",
                             static_cast<long long>(run.exchanges));
                return 1;
            }
            window.push_back(run.lastVerdict);
            windowCpu.push_back(run.cpuPerExchangeUs);
        }
    }
    const Millis windowMs = window.empty() ? Millis(0) : median(window);
    const double windowCpuUs = windowCpu.empty() ? 0.0 : median(windowCpu);

    // Every slot, each on its own simulator, all started by a scan each.
    std::vector<Millis> full;
    std::vector<Millis> slowest;
    Millis worstStall{0};
    Millis worstStallCpu{0};
    Millis worstStallEnd{0};
    std::vector<double> fullCpu;
    int passed = 0;
    if (wants("full")) {
        std::unique_ptr<Station> station = openStation(slots, line, dir, beeper, &error);
        if (!station) {
            std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
            return 1;
        }
        // Every other run with the heartbeat: at least one of each.
        const int fullRuns = std::max(2, runs);
        for (int r = 0; r < fullRuns; ++r) {
            const bool heartbeat = r % 2 == 0;
            unplugAll(station->sims, true);
            runUntil(
                *station->model,
                [&] {
                    for (int n = 1; n <= station->model->slotCount(); ++n) {
                        if (station->model->slotAt(n).state() == StationSlot::State::Pass)
                            return false;
                    }
                    return true;
                },
                std::chrono::milliseconds(5000));
            unplugAll(station->sims, false);
            const Run run = runJobs(*station, 1000 + 100 * r, heartbeat);
            if (!run.ok) {
                std::fprintf(stderr, "%d slots: not every verdict came\n", slots);
                return 1;
            }
            full.push_back(run.lastVerdict);
            slowest.push_back(run.slowestSlot);
            if (heartbeat && run.stall > worstStall) {
                worstStall = run.stall;
                worstStallCpu = run.stallCpu;
                worstStallEnd = run.stallEnd;
            }
            if (!heartbeat)
                fullCpu.push_back(run.cpuPerExchangeUs);
            passed = run.passed;
        }
    }
    const double fullCpuUs = fullCpu.empty() ? 0.0 : median(fullCpu);
    const Millis fullMs = full.empty() ? Millis(0) : median(full);
    const Millis slowestMs = slowest.empty() ? Millis(0) : median(slowest);
    const double ratio = alone.empty() ? 0.0 : slowestMs.count() / aloneMs.count();

    // Every slot polling a port where no converter answers. The simulators run detached, their
    // reports to nowhere, so this process's time is the station's alone.
    double idlePercent = 0;
    if (wants("idle")) {
        LineJob job;
        job.tagPattern = QStringLiteral("^SN-[0-9]{5}$");
        std::vector<qint64> pids;
        for (int i = 0; i < slots; ++i) {
            const QString link = dir.filePath(QStringLiteral("idle%1").arg(i + 1));
            QProcess sim;
            sim.setProgram(SimProcess::simulatorPath());
            sim.setArguments(
                QStringList{QStringLiteral("--link"), link, QStringLiteral("--silent")} + line);
            sim.setStandardOutputFile(QProcess::nullDevice());
            qint64 pid = 0;
            if (!sim.startDetached(&pid)) {
                std::fprintf(stderr, "cannot start the simulator\n");
                return 1;
            }
            pids.push_back(pid);
            job.ports << LineJob::Port{link, {}, {}};
        }
        QDeadlineTimer linked(5000);
        while (!linked.hasExpired() &&
               !std::all_of(job.ports.cbegin(), job.ports.cend(),
                            [](const LineJob::Port &p) { return QFileInfo::exists(p.name); }))
            QThread::msleep(20);
        RecordConfig config;
        config.sqlitePath = dir.filePath(QStringLiteral("idle.sqlite"));
        config.spoolPath = dir.filePath(QStringLiteral("idle-spool.sqlite"));
        JobRecorder recorder(config, QStringLiteral("kurvix7"), QStringLiteral("bench"));
        StationModel model(job, recorder, [](const QString &port) { return port; });
        StationWindow window(model, QStringLiteral("idle.kxjob"), beeper);
        window.show();
        model.start();
        QEventLoop settle;
        QTimer::singleShot(2000, &settle, &QEventLoop::quit);
        settle.exec();
        constexpr int kIdleMs = 10000;
        const qint64 cpu0 = processCpuNs();
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QTimer::singleShot(kIdleMs, &loop, &QEventLoop::quit);
        loop.exec();
        idlePercent = 100.0 * double(processCpuNs() - cpu0) / double(clock.nsecsElapsed());
        model.endProgram();
        for (qint64 pid : pids)
            ::kill(pid_t(pid), SIGTERM);
    }

    // A part left out (--only) is not measured, whatever its zeros would say.
    const auto verdictIf = [](bool measured, bool met) {
        return !measured ? BenchReport::Verdict::NotMeasured
               : met     ? BenchReport::Verdict::Met
                         : BenchReport::Verdict::Missed;
    };
    report.addRow(QStringLiteral("one slot alone, scan to verdict (median of %1)").arg(runs),
                  BenchReport::ms(aloneMs.count()), QString(), std::nullopt, QString(),
                  BenchReport::Verdict::NoGoal);
    report.addRow(QStringLiteral("%1 slots, first scan to last verdict (scans %2 ms apart)")
                      .arg(slots)
                      .arg(kScanGap.count()),
                  BenchReport::ms(fullMs.count()), QString(), std::nullopt, QString(),
                  BenchReport::Verdict::NoGoal);
    report.addRow(QStringLiteral("%1 slots, slowest slot's scan to its verdict").arg(slots),
                  BenchReport::ms(slowestMs.count()), BenchReport::ms(aloneMs.count() * kRatioGoal),
                  ratio / kRatioGoal, QStringLiteral("<= 1.10 x one slot"),
                  verdictIf(!alone.empty() && !full.empty(), ratio <= kRatioGoal));
    report.addRow(QStringLiteral("%1 slots, longest window stall (1 ms heartbeat)").arg(slots),
                  BenchReport::ms(worstStall.count()), BenchReport::ms(kStallGoal.count()),
                  worstStall / kStallGoal, QStringLiteral("<= 10 ms"),
                  verdictIf(!full.empty(), worstStall <= kStallGoal));
    report.addRow(QStringLiteral("  of it processor time of the window's thread"),
                  BenchReport::ms(worstStallCpu.count()), QString(), std::nullopt, QString(),
                  BenchReport::Verdict::NoGoal);
    // Beside the main window's: the same job, baud, records and accounting.
    const double cpuGoalUs = windowCpuUs * kCpuRatioGoal;
    const auto cpuRow = [&](const QString &figure, bool measured, double us) {
        report.addRow(figure, QStringLiteral("%1 us").arg(us, 0, 'f', 1),
                      QStringLiteral("%1 us").arg(cpuGoalUs, 0, 'f', 1),
                      windowCpuUs > 0 ? std::optional<double>(us / cpuGoalUs) : std::nullopt,
                      QStringLiteral("<= 1.20 x the main window"),
                      verdictIf(measured && windowCpuUs > 0, us <= cpuGoalUs));
    };
    cpuRow(QStringLiteral("processor time per exchange, %1 slots").arg(slots), !fullCpu.empty(),
           fullCpuUs);
    cpuRow(QStringLiteral("processor time per exchange, one slot"), !aloneCpu.empty(), aloneCpuUs);
    report.addRow(
        QStringLiteral("processor time per exchange, the main window (median of %1)").arg(runs),
        QStringLiteral("%1 us").arg(windowCpuUs, 0, 'f', 1), QString(), std::nullopt, QString(),
        BenchReport::Verdict::NoGoal);
    report.addRow(QStringLiteral("  the main window's job, command to verdict"),
                  BenchReport::ms(windowMs.count()), QString(), std::nullopt, QString(),
                  BenchReport::Verdict::NoGoal);
    report.addRow(QStringLiteral("%1 empty slots polling, share of one core").arg(slots),
                  QStringLiteral("%1 %").arg(idlePercent, 0, 'f', 2),
                  QStringLiteral("%1 %").arg(kIdleCpuGoalPercent, 0, 'f', 1),
                  idlePercent / kIdleCpuGoalPercent, QStringLiteral("< 1 % of one core"),
                  verdictIf(wants("idle"), idlePercent < kIdleCpuGoalPercent));
    report.addNote(
        QStringLiteral("%1 of %2 units passed in the last full run; simulators at 9600 "
                       "baud, one process each; write with read-back (as-found off), %3 "
                       "exchanges a unit. Processor time per exchange: this process, every "
                       "thread, from the first scan (the main window: its Download command) to "
                       "the last record stored, over the exchanges the simulators answered "
                       "meanwhile; runs without the heartbeat; the simulators' reports are read "
                       "by this process alike. The slots keep their ports open, so no lock file "
                       "is synced at a poll or a job start; the stall's time beyond the window's "
                       "processor time is the machine's (other processes running).")
            .arg(passed)
            .arg(slots)
            .arg(kJobExchanges));
    report.set(QStringLiteral("station_slots"), slots);
    report.set(QStringLiteral("station_one_slot_ms"), aloneMs.count());
    report.set(QStringLiteral("station_all_slots_last_verdict_ms"), fullMs.count());
    report.set(QStringLiteral("station_slowest_slot_ms"), slowestMs.count());
    report.set(QStringLiteral("station_ratio"), ratio);
    report.set(QStringLiteral("station_gui_stall_ms"), worstStall.count());
    report.set(QStringLiteral("station_gui_stall_cpu_ms"), worstStallCpu.count());
    report.set(QStringLiteral("station_gui_stall_end_ms"), worstStallEnd.count());
    report.set(QStringLiteral("station_cpu_per_exchange_us"), fullCpuUs);
    report.set(QStringLiteral("station_one_slot_cpu_per_exchange_us"), aloneCpuUs);
    report.set(QStringLiteral("window_cpu_per_exchange_us"), windowCpuUs);
    report.set(QStringLiteral("window_job_ms"), windowMs.count());
    report.set(QStringLiteral("station_cpu_ratio"),
               windowCpuUs > 0 ? fullCpuUs / windowCpuUs : 0.0);
    report.set(QStringLiteral("station_one_slot_cpu_ratio"),
               windowCpuUs > 0 ? aloneCpuUs / windowCpuUs : 0.0);
    report.set(QStringLiteral("station_idle_cpu_percent"), idlePercent);
    std::fputs(qPrintable(report.table()), stdout);
    std::fputs(qPrintable(report.jsonLine() + QLatin1Char('\n')), stdout);
    return 0;
}
