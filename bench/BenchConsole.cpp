#include "bench/BenchConsole.h"

#include "bench/Heartbeat.h"
#include "session/ConverterLink.h"
#include "session/LNZCom.h"
#include "model/PointTable.h"
#include "platform/PortSetting.h"
#include "app/MainDisp.h"
#include "platform/MessageCatalogue.h"

#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <ctime>

namespace {
qint64 processCpuNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

BenchConfig::Millis span(qint64 fromNs, qint64 toNs)
{
    if (fromNs < 0 || toNs < 0)
        return BenchConfig::Millis(-1);
    return std::chrono::nanoseconds(toNs - fromNs);
}
}  // namespace

BenchConsole::BenchConsole()
{
    m_services.prompter = &m_prompter;
    m_services.beeper = &m_beeper;
    m_services.settings = &m_settings;
    // As the program does it: the port name resolves through the settings; a path stands as is.
    m_services.makeComm = [this] {
        return std::make_unique<LNZCom>(
            [this](const QString &port) { return PortSetting::deviceFor(m_settings, port); });
    };
    m_clock.start();
}

BenchConsole::~BenchConsole() = default;

bool BenchConsole::start(const QString &linkPath)
{
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    m_portText = linkPath;
    m_window = std::make_unique<MainDisp>(m_services, m_portText, QDir::tempPath());
    m_window->show();
    m_window->link().communicate();

    // Connected after the link's own slot: runs right after each Timer1_Timer has returned.
    connect(&m_window->link().Timer1(), &QTimer::timeout, this, &BenchConsole::onTimer1Tick);
    connect(m_window->ProgressBar1(), &QProgressBar::valueChanged, this, &BenchConsole::onProgress);
    m_window->Frame4()->installEventFilter(this);
    return m_window->link().OnlineFlag();
}

void BenchConsole::setLink(const QString &linkPath) { m_portText = linkPath; }

BenchConsole::JobTiming BenchConsole::run(Command command, Heartbeat *heartbeat)
{
    JobTiming timing;
    ConverterLink &link = m_window->link();
    m_prompter.shown.clear();
    m_prompter.answers.clear();
    m_handOverNs = m_frameNs = m_itemsStartNs = m_itemsEndNs = m_endNs = -1;
    m_stepNs.clear();
    m_stepNs.reserve(PointTable::kLastItem + 1);

    qint64 beatsFromNs = 0;
    if (heartbeat) {
        heartbeat->start();
        beatsFromNs = now();
    }
    m_watching = true;
    const qint64 cpuStart = processCpuNs();
    if (command == Command::Upload)
        m_window->mnuUpload_Click();
    else
        m_window->mnuDownload_Click();
    m_handOverNs = now();

    if (link.SeqState() == ConverterLink::NoJob) {
        m_watching = false;
        if (heartbeat)
            heartbeat->stop();
        timing.failure = QStringLiteral("no job handed over");
        if (m_prompter.shown.size() > 1)
            timing.failure += QStringLiteral(": ") + m_prompter.shown.last().text;
        return timing;
    }

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(BenchConfig::kJobDeadline);
    m_loop = &loop;
    if (m_endNs < 0)
        loop.exec();
    m_loop = nullptr;
    m_watching = false;
    timing.cpu = std::chrono::nanoseconds(processCpuNs() - cpuStart);
    if (heartbeat) {
        heartbeat->stop();
        timing.stall = heartbeat->longestGap();
        timing.stallCpu = heartbeat->longestGapCpu();
        timing.stallPhase =
            phaseAt(beatsFromNs +
                    std::chrono::duration_cast<std::chrono::nanoseconds>(heartbeat->longestGapEnd())
                        .count());
    }

    if (m_endNs < 0) {
        timing.failure = QStringLiteral("job did not end in time");
        return timing;
    }
    timing.total = span(m_handOverNs, m_endNs);
    timing.toFrame = span(m_handOverNs, m_frameNs);
    timing.shortWait = span(m_frameNs, m_itemsStartNs);
    timing.items = span(m_itemsStartNs, m_itemsEndNs);
    timing.tail = span(m_itemsEndNs, m_endNs);
    timing.commErrorShown = m_window->Text_readmsg2()->isVisible();
    for (std::size_t i = 1; i < m_stepNs.size(); ++i)
        timing.stepMs.push_back((m_stepNs[i] - m_stepNs[i - 1]) / 1e6);
    if (m_prompter.shown.size() != 1) {
        timing.failure = QStringLiteral("unexpected notice: ") + m_prompter.shown.last().text;
        return timing;
    }
    if (m_frameNs < 0 || m_itemsStartNs < 0 || m_itemsEndNs < 0) {
        timing.failure = QStringLiteral("job phases not seen");
        return timing;
    }
    timing.ok = true;
    return timing;
}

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
    if (after(m_handOverNs))
        return QStringLiteral("hand-over to transfer frame");
    return QStringLiteral("bulk command up to hand-over");
}

void BenchConsole::onTimer1Tick()
{
    // Ticks inside the job's own waits find it still running.
    if (!m_watching || m_endNs >= 0)
        return;
    const ConverterLink &link = m_window->link();
    if (link.SeqState() != ConverterLink::NoJob || link.jobRunning())
        return;
    m_endNs = now();
    if (m_loop)
        m_loop->quit();
}

void BenchConsole::onProgress(int value)
{
    if (!m_watching)
        return;
    m_stepNs.push_back(now());
    if (value == 0 && m_itemsStartNs < 0)
        m_itemsStartNs = now();
    else if (value == PointTable::kLastItem && m_itemsEndNs < 0)
        m_itemsEndNs = now();
}

bool BenchConsole::eventFilter(QObject *watched, QEvent *event)
{
    if (m_watching && event->type() == QEvent::Show && m_frameNs < 0 &&
        watched == m_window->Frame4())
        m_frameNs = now();
    return QObject::eventFilter(watched, event);
}
