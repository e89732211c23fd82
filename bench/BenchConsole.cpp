/*
 * Drives a real main window through scripted jobs for the benchmark, and time-stamps each phase
 * the session signals. start builds the window on in-memory prompter and settings and waits for
 * the connection check. runJob clicks a menu command and runs a local event loop until the job
 * finishes, is refused or passes the deadline. run and runCancelled turn the collected marks into
 * JobTiming or CancelTiming. Every mark holds -1 until it is seen; resetMarks must come before
 * each job, and m_watching keeps every handler quiet outside a job.
 */
#include "bench/BenchConsole.h"

#include "app/MainDisp.h"
#include "bench/Heartbeat.h"
#include "model/PointTable.h"
#include "platform/MessageCatalogue.h"
#include "platform/PortSetting.h"
#include "session/LNZCom.h"

#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <sys/resource.h>
#include <ctime>

namespace {
// CPU time of the whole process in nanoseconds, counting all its threads.
qint64 processCpuNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// tv_usec is in microseconds, hence the factor of 1000.
qint64 timevalNs(const timeval &tv) { return qint64(tv.tv_sec) * 1000000000 + tv.tv_usec * 1000; }

// A missing mark (-1) gives -1 ms instead of a meaningless span. For example, 2,000,000 to
// 5,500,000 ns gives 3.5 ms.
BenchConfig::Millis span(qint64 fromNs, qint64 toNs)
{
    if (fromNs < 0 || toNs < 0)
        return BenchConfig::Millis(-1);
    // nanoseconds converts implicitly to the double-based milliseconds of Millis.
    return std::chrono::nanoseconds(toNs - fromNs);
}
}  // namespace

BenchConsole::BenchConsole()
{
    m_services.prompter = &m_prompter;
    m_services.beeper = &m_beeper;
    m_services.settings = &m_settings;
    // The plain download; the verified write is measured by the command-line benchmark.
    m_settings.values.insert(QStringLiteral("VerifyAfterDownload"), QStringLiteral("0"));
    m_clock.start();
}

BenchConsole::~BenchConsole() = default;

bool BenchConsole::start(const QString &linkPath)
{
    // Catalogue texts reach the failure strings through the prompter's notices, so they are fixed
    // to English.
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    m_portText = linkPath;
    // As the program does it: the port name resolves through the settings; a path stands as is.
    auto makeComm = [this]() -> CommObject * {
        return new LNZCom(
            [this](const QString &port) { return PortSetting::deviceFor(m_settings, port); });
    };
    m_window = std::make_unique<MainDisp>(m_services, makeComm, m_portText, QDir::tempPath());
    m_window->show();

    ConverterSession &session = m_window->session();
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&session, &ConverterSession::connectionChecked, &loop, &QEventLoop::quit);
    deadline.start(BenchConfig::kJobDeadline);
    // The check may finish before this returns, and then connectionChecked has already fired. The
    // loop is entered only while the session is still busy, or it would wait until the deadline.
    session.checkConnection();
    if (session.busy())
        loop.exec();

    // The filter counts the progress bar's repaints during a job.
    m_window->ProgressBar1()->installEventFilter(this);
    connect(&session, &ConverterSession::activityChanged, this, &BenchConsole::onActivityChanged);
    connect(&session, &ConverterSession::transferStarted, this, [this] {
        // Only the first transfer frame of a watched job is marked.
        if (m_watching && m_frameNs < 0)
            m_frameNs = now();
    });
    connect(&session, &ConverterSession::progressStarted, this, [this] {
        if (m_watching && m_itemsStartNs < 0)
            m_itemsStartNs = now();
    });
    connect(&session, &ConverterSession::progress, this, &BenchConsole::onProgress);
    connect(&session, &ConverterSession::jobFinished, this, &BenchConsole::onJobFinished);
    // A refused job never starts, so the reason is kept and any waiting loop is ended.
    connect(&session, &ConverterSession::bulkRefused, this, [this](ConverterSession::Refusal why) {
        m_refusal = why == ConverterSession::Refusal::WrongModel
                        ? QStringLiteral("refused: wrong model")
                        : QStringLiteral("refused: no connection");
        if (m_loop)
            m_loop->quit();
    });
    // True only when the check has finished and found the converter online.
    return !session.busy() && session.isOnline();
}

void BenchConsole::setLink(const QString &linkPath) { m_portText = linkPath; }

void BenchConsole::setWindowUpdates(bool enabled)
{
    m_window->setUpdatesEnabled(enabled);
    // The whole window is due for a repaint now; done here, it falls in no later figure.
    if (enabled)
        m_window->repaint();
}

bool BenchConsole::eventFilter(QObject *watched, QEvent *event)
{
    // Only paints between the job's start and its end are counted.
    if (event->type() == QEvent::Paint && m_watching && m_jobNs >= 0 && m_endNs < 0)
        ++m_progressPaints;
    return QObject::eventFilter(watched, event);
}

void BenchConsole::resetMarks()
{
    m_prompter.shown.clear();
    m_prompter.answers.clear();
    m_commandNs = m_jobNs = m_frameNs = m_itemsStartNs = m_itemsEndNs = m_endNs = -1;
    m_jobCpuNs = m_endCpuNs = m_jobUserNs = m_jobSystemNs = m_endUserNs = m_endSystemNs = -1;
    m_stepNs.clear();
    // One slot is reserved per item up to kLastItem, so the pushes made during a job do not
    // reallocate.
    m_stepNs.reserve(PointTable::kLastItem + 1);
    m_progressPaints = 0;
    m_refusal.clear();
    m_report = JobReport();
    m_lastItem = 0;
    m_lastReplyNs = m_clickNs = m_clickSinceReplyNs = -1;
    m_clickItem = 0;
}

bool BenchConsole::runJob(Command command, QString *failure)
{
    m_watching = true;
    // Taken before the click, so the check span covers everything up to the start of job activity.
    m_commandNs = now();
    if (command == Command::Upload)
        m_window->mnuUpload_Click();
    else
        m_window->mnuDownload_Click();
    // The click may already have finished the job, which sets m_endNs. Only a session that is idle
    // with no end counts as no job.
    if (!m_window->session().busy() && m_endNs < 0) {
        m_watching = false;
        *failure = QStringLiteral("no job started");
        return false;
    }
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(BenchConfig::kJobDeadline);
    // Lets the signal handlers end this loop. It is set back to null afterwards, so no handler
    // reaches a loop that no longer exists.
    m_loop = &loop;
    // The loop is skipped when the job ended or was refused during the click itself.
    if (m_endNs < 0 && m_refusal.isEmpty())
        loop.exec();
    m_loop = nullptr;
    m_watching = false;
    // A refusal is reported before the timeout, because a refused job also has no end mark.
    if (!m_refusal.isEmpty()) {
        *failure = m_refusal;
        return false;
    }
    if (m_endNs < 0) {
        *failure = QStringLiteral("job did not end in time");
        return false;
    }
    return true;
}

BenchConsole::JobTiming BenchConsole::run(Command command, Heartbeat *heartbeat)
{
    JobTiming timing;
    resetMarks();
    // beatsFromNs is on this class's clock, so the heartbeat's gap end, added to it as time since
    // the heartbeat started, can be placed by phaseAt.
    qint64 beatsFromNs = 0;
    if (heartbeat) {
        heartbeat->start();
        beatsFromNs = now();
    }
    const bool ended = runJob(command, &timing.failure);
    if (heartbeat) {
        heartbeat->stop();
        timing.stall = heartbeat->longestGap();
        timing.stallCpu = heartbeat->longestGapCpu();
        timing.stallPhase =
            phaseAt(beatsFromNs +
                    std::chrono::duration_cast<std::chrono::nanoseconds>(heartbeat->longestGapEnd())
                        .count());
    }
    // A job that did not end gives only the stall figures.
    if (!ended)
        return timing;

    timing.report = m_report;
    timing.check = span(m_commandNs, m_jobNs);
    timing.total = span(m_jobNs, m_endNs);
    timing.toFrame = span(m_jobNs, m_frameNs);
    timing.shortWait = span(m_frameNs, m_itemsStartNs);
    timing.items = span(m_itemsStartNs, m_itemsEndNs);
    timing.tail = span(m_itemsEndNs, m_endNs);
    timing.cpu = span(m_jobCpuNs, m_endCpuNs);
    timing.cpuUser = span(m_jobUserNs, m_endUserNs);
    timing.cpuSystem = span(m_jobSystemNs, m_endSystemNs);
    timing.commErrorShown = m_window->Text_readmsg2()->isVisible();
    timing.progressPaints = m_progressPaints;
    // Gaps between consecutive progress signals, so n steps give n-1 gaps. Steps at 10, 12.5 and
    // 14 ms give 2.5 and 1.5.
    for (std::size_t i = 1; i < m_stepNs.size(); ++i)
        timing.stepMs.push_back((m_stepNs[i] - m_stepNs[i - 1]) / 1e6);
    // All four marks are needed; without them the phase spans would hold -1.
    if (m_jobNs < 0 || m_frameNs < 0 || m_itemsStartNs < 0 || m_itemsEndNs < 0) {
        timing.failure = QStringLiteral("job phases not seen");
        return timing;
    }
    timing.ok = true;
    // Beside the question, any notice tells of a job not fully done.
    timing.succeeded = m_report.fullySucceeded() && m_prompter.shown.size() == 1;
    if (!timing.succeeded)
        timing.failure = m_prompter.shown.size() > 1
                             ? QStringLiteral("notice: ") + m_prompter.shown.last().text
                             : QStringLiteral("job not fully done");
    return timing;
}

BenchConsole::CancelTiming BenchConsole::runCancelled(Command command, int afterItem,
                                                      std::chrono::milliseconds delay)
{
    CancelTiming timing;
    resetMarks();
    // Set before the job so onProgress can schedule the click, and set back to -1 afterwards so
    // later runs are not cancelled.
    m_cancelAfterItem = afterItem;
    m_cancelDelay = delay;
    const bool ended = runJob(command, &timing.failure);
    m_cancelAfterItem = -1;
    if (!ended)
        return timing;
    // clickCancel does nothing once the job has ended, so a job that ends first leaves no click
    // mark.
    if (m_clickNs < 0) {
        timing.failure = QStringLiteral("job ended before the click");
        return timing;
    }
    if (m_report.end != JobReport::End::Cancelled) {
        timing.failure = QStringLiteral("job not reported as cancelled");
        return timing;
    }
    timing.itemInFlight = m_clickItem;
    timing.sinceReply = std::chrono::nanoseconds(m_clickSinceReplyNs);
    timing.latency = span(m_clickNs, m_endNs);
    timing.itemsDone = m_report.doneCount();
    timing.ok = true;
    return timing;
}

void BenchConsole::onActivityChanged(ConverterSession::Activity activity)
{
    // Only the first Job activity of a watched job is marked, and only while a read or write job
    // is under way.
    if (!m_watching || activity != ConverterSession::Activity::Job || m_jobNs >= 0)
        return;
    const qint16 state = m_window->session().state();
    if (state != ConverterSession::ReadJob && state != ConverterSession::WriteJob)
        return;
    m_jobNs = now();
    m_jobCpuNs = processCpuNs();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    m_jobUserNs = timevalNs(usage.ru_utime);
    m_jobSystemNs = timevalNs(usage.ru_stime);
}

void BenchConsole::onProgress(int item)
{
    if (!m_watching)
        return;
    const qint64 t = now();
    m_stepNs.push_back(t);
    m_lastItem = item;
    m_lastReplyNs = t;
    // The first progress signal of the last item ends the item exchanges.
    if (item == PointTable::kLastItem && m_itemsEndNs < 0)
        m_itemsEndNs = t;
    // The click is scheduled only while none has happened. PreciseTimer keeps the millisecond
    // delay accurate.
    if (item == m_cancelAfterItem && m_clickNs < 0)
        QTimer::singleShot(m_cancelDelay, Qt::PreciseTimer, this, &BenchConsole::clickCancel);
}

void BenchConsole::clickCancel()
{
    if (!m_watching || m_endNs >= 0)
        return;
    m_clickNs = now();
    // The item in flight is the one after the last reply. The offset is that reply to the click: a
    // reply at 100 ms and a click at 104 ms give 4 ms.
    m_clickItem = m_lastItem + 1;
    m_clickSinceReplyNs = m_clickNs - m_lastReplyNs;
    m_window->Cmd_Cancel_Click();
}

void BenchConsole::onJobFinished(const JobReport &report)
{
    // Only the first end of a watched job is recorded.
    if (!m_watching || m_endNs >= 0)
        return;
    m_endNs = now();
    m_endCpuNs = processCpuNs();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    m_endUserNs = timevalNs(usage.ru_utime);
    m_endSystemNs = timevalNs(usage.ru_stime);
    m_report = report;
    if (m_loop)
        m_loop->quit();
}

// Returns the latest phase whose mark the instant has reached, skipping marks that were never
// seen. An instant before the job mark falls in the identification check.
QString BenchConsole::phaseAt(qint64 ns) const
{
    const auto after = [ns](qint64 mark) { return mark >= 0 && ns >= mark; };
    if (after(m_endNs))
        return QStringLiteral("after the job");
    if (after(m_itemsEndNs))
        return QStringLiteral("job end");
    if (after(m_itemsStartNs))
        return QStringLiteral("item exchanges");
    if (after(m_frameNs))
        return QStringLiteral("short wait");
    if (after(m_jobNs))
        return QStringLiteral("job start to transfer frame");
    return QStringLiteral("identification check");
}
