#include "bench/StartupProbe.h"

#include "session/ConverterLink.h"
#include "session/LNZCom.h"
#include "platform/PortSetting.h"
#include "app/MainDisp.h"
#include "platform/MessageCatalogue.h"
#include "platform/Services.h"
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

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Calls back once, after the whole paint pass that delivered the watched widget's first paint.
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(std::function<void()> painted)
        : m_painted(std::move(painted))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Posted events run after the paint pass and its flush have finished.
            QTimer::singleShot(0, this, m_painted);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_painted;
    bool m_seen = false;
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
    services.makeComm = [&settings] {
        return std::make_unique<LNZCom>(
            [&settings](const QString &port) { return PortSetting::deviceFor(settings, port); });
    };
    QString portText = linkPath;

    qint64 painted = -1;
    QEventLoop *waiting = nullptr;
    FirstPaintWatch watch([&] {
        painted = steadyNs();
        if (waiting)
            waiting->quit();
    });
    auto window = std::make_unique<MainDisp>(services, portText, QDir::tempPath());
    window->installEventFilter(&watch);
    window->show();
    window->link().communicate();
    if (painted < 0) {
        QEventLoop loop;
        QTimer::singleShot(BenchConfig::kStartupDeadline, &loop, &QEventLoop::quit);
        waiting = &loop;
        loop.exec();
        waiting = nullptr;
    }
    if (painted < 0) {
        std::fprintf(stderr, "no paint of the main window\n");
        return 1;
    }
    std::printf("%s%lld %lld %d\n", qPrintable(kMarksPrefix), static_cast<long long>(beforeApp),
                static_cast<long long>(painted), int(window->link().OnlineFlag()));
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
    if (!child.waitForFinished(int(BenchConfig::kStartupDeadline.count()))) {
        child.kill();
        child.waitForFinished();
        result.failure = QStringLiteral("start-up child did not finish");
        return result;
    }
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(child.readAllStandardError()).trimmed();
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        if (!line.startsWith(kMarksPrefix))
            continue;
        const QStringList parts = line.mid(kMarksPrefix.size()).split(QLatin1Char(' '));
        if (parts.size() != 3)
            break;
        const qint64 beforeApp = parts.at(0).toLongLong();
        const qint64 painted = parts.at(1).toLongLong();
        if (parts.at(2) != QLatin1String("1")) {
            result.failure = QStringLiteral("start-up child found no converter");
            return result;
        }
        result.launchToPaint = std::chrono::nanoseconds(painted - launched);
        result.appToPaint = std::chrono::nanoseconds(painted - beforeApp);
        result.launchToApp = std::chrono::nanoseconds(beforeApp - launched);
        result.ok = true;
        return result;
    }
    result.failure = QStringLiteral("start-up child gave no marks: ") + err;
    return result;
}
