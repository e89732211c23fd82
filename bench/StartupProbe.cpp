/*
 * Times the console's start-up across two processes of the same program. measure() notes the time,
 * then starts the program with the child option on the offscreen platform. In runChild(), the
 * child marks the moment just before QApplication, the window's first paint pass,
 * connectionChecked, and the first paint pass after the check. It prints these with the session's
 * online flag on one line, which the parent turns into durations from its own launch mark.
 */
#include "bench/StartupProbe.h"

#include "app/MainDisp.h"
#include "platform/MessageCatalogue.h"
#include "platform/PortSetting.h"
#include "platform/Services.h"
#include "session/ConverterSession.h"
#include "session/LNZCom.h"
#include "support/FakeBeeper.h"
#include "support/FakePrompter.h"
#include "support/MemorySettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {
const QString kMarksPrefix = QStringLiteral("startup-marks ");

// Marks from parent and child are subtracted from each other, which needs both processes to count
// from the same epoch, as the monotonic clock does on Linux.
qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Marks the end of the window's first paint pass, and of the first one after the connection
// check. Paints of any of its widgets count: after the check only the controls may repaint.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *window)
        : m_window(window)
    {
    }

    void checked() { m_checkedNs = steadyNs(); }
    qint64 firstNs() const { return m_firstNs; }
    qint64 checkedNs() const { return m_checkedNs; }
    qint64 readyNs() const { return m_readyNs; }
    std::function<void()> ready;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // As an application-wide filter it sees every object's events. Only paints of widgets in
        // the watched window count, and the event is always passed on.
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == m_window) {
            // Posted events run after the paint pass and its flush have finished.
            if (m_firstNs < 0 && !m_firstPending) {
                m_firstPending = true;
                QTimer::singleShot(0, this, [this] { m_firstNs = steadyNs(); });
            }
            // The ready mark waits for checked(), so paints before the connection check never end
            // the probe.
            if (m_checkedNs >= 0 && m_readyNs < 0 && !m_readyPending) {
                m_readyPending = true;
                QTimer::singleShot(0, this, [this] {
                    m_readyNs = steadyNs();
                    if (ready)
                        ready();
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
    qint64 m_firstNs = -1;
    qint64 m_checkedNs = -1;
    qint64 m_readyNs = -1;
    bool m_firstPending = false;
    bool m_readyPending = false;
};
}  // namespace

int StartupProbe::runChild(int argc, char **argv, const QString &linkPath)
{
    const qint64 beforeApp = steadyNs();
    QApplication app(argc, argv);
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);

    FakePrompter prompter;
    FakeBeeper beeper;
    MemorySettingsStore settings;
    Services services;
    services.prompter = &prompter;
    services.beeper = &beeper;
    services.settings = &settings;
    auto makeComm = [&settings]() -> CommObject * {
        return new LNZCom(
            [&settings](const QString &port) { return PortSetting::deviceFor(settings, port); });
    };
    QString portText = linkPath;

    QEventLoop loop;
    // The deadline is scheduled before the window is built. If no paint follows the check, the
    // loop ends here and the child exits with 1.
    QTimer::singleShot(BenchConfig::kStartupDeadline, &loop, &QEventLoop::quit);
    auto window = std::make_unique<MainDisp>(services, makeComm, portText, QDir::tempPath());
    PaintWatch watch(window.get());
    watch.ready = [&loop] { loop.quit(); };
    // The filter is installed before show(), so the window's first paint is seen.
    app.installEventFilter(&watch);
    QObject::connect(&window->session(), &ConverterSession::connectionChecked, &watch,
                     [&watch] { watch.checked(); });
    window->show();
    window->session().checkConnection();
    loop.exec();
    app.removeEventFilter(&watch);
    if (watch.readyNs() < 0) {
        std::fprintf(stderr, "no paint of the main window after the connection check\n");
        return 1;
    }
    // One line: the prefix, four steady-clock marks in nanoseconds, then 1 or 0 for online; fflush
    // pushes it out before the process exits.
    std::printf("%s%lld %lld %lld %lld %d\n", qPrintable(kMarksPrefix),
                static_cast<long long>(beforeApp), static_cast<long long>(watch.firstNs()),
                static_cast<long long>(watch.checkedNs()), static_cast<long long>(watch.readyNs()),
                int(window->session().isOnline()));
    std::fflush(stdout);
    return 0;
}

StartupProbe::Result StartupProbe::measure(const QString &programPath, const QString &linkPath)
{
    Result result;
    QProcess child;
    child.setProgram(programPath);
    child.setArguments({kChildOption, linkPath});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    const qint64 launched = steadyNs();
    child.start();
    // A child still running after the deadline is killed and the measurement counts as failed.
    if (!child.waitForFinished(int(BenchConfig::kStartupDeadline.count()))) {
        child.kill();
        child.waitForFinished();
        result.failure = QStringLiteral("start-up child did not finish");
        return result;
    }
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(child.readAllStandardError()).trimmed();
    // Only the first line with the prefix is read. A line without five fields ends the search, and
    // the failure then carries the child's stderr.
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        if (!line.startsWith(kMarksPrefix))
            continue;
        const QStringList parts = line.mid(kMarksPrefix.size()).split(QLatin1Char(' '));
        if (parts.size() != 5)
            break;
        const qint64 beforeApp = parts.at(0).toLongLong();
        const qint64 first = parts.at(1).toLongLong();
        const qint64 checked = parts.at(2).toLongLong();
        const qint64 ready = parts.at(3).toLongLong();
        if (parts.at(4) != QLatin1String("1")) {
            result.failure = QStringLiteral("start-up child found no converter");
            return result;
        }
        // Durations are differences of steady-clock marks: a launch mark of 1000 ns and a ready
        // mark of 251000 ns give 250 µs.
        result.launchToReady = std::chrono::nanoseconds(ready - launched);
        result.appToReady = std::chrono::nanoseconds(ready - beforeApp);
        result.launchToPaint = std::chrono::nanoseconds(first - launched);
        result.launchToChecked = std::chrono::nanoseconds(checked - launched);
        result.launchToApp = std::chrono::nanoseconds(beforeApp - launched);
        result.ok = true;
        return result;
    }
    result.failure = QStringLiteral("start-up child gave no marks: ") + err;
    return result;
}
