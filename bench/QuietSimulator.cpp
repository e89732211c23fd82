/*
 * Runs the simulator as a child process on a link inside a temporary directory and reads its
 * output as it comes. Everything up to the first line starting with "ready " is held, and anything
 * later is dropped. start() blocks in a local event loop until that line arrives, the child exits
 * or the answer time passes. The destructor asks the child to quit and kills it if it does not.
 */
#include "bench/QuietSimulator.h"

#include "bench/BenchConfig.h"
#include "support/SimProcess.h"

#include <QEventLoop>
#include <QTimer>

#include <sys/prctl.h>
#include <csignal>

QuietSimulator::~QuietSimulator()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.write("quit\n");
    if (!m_process.waitForFinished(int(SimProcess::kAnswerTime.count()))) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool QuietSimulator::start(const QStringList &options)
{
    if (!m_dir.isValid())
        return false;
    m_linkPath = m_dir.filePath(QStringLiteral("lnzp"));
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                     [this] { drain(); });
    // Do not outlive the benchmark, whatever happens to it.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start(SimProcess::simulatorPath(),
                    QStringList{QStringLiteral("--link"), m_linkPath} + options);
    if (!m_process.waitForStarted(int(SimProcess::kAnswerTime.count())))
        return false;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // This lambda runs after drain(), which was connected earlier to the same signal, so m_ready
    // already reflects the bytes just read.
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &loop, [this, &loop] {
        if (m_ready)
            loop.quit();
    });
    QObject::connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
    deadline.start(SimProcess::kAnswerTime);
    // Output already buffered is read before the loop starts, so a ready line that came early does
    // not leave the loop waiting until the deadline.
    drain();
    if (!m_ready)
        loop.exec();
    return m_ready;
}

void QuietSimulator::drain()
{
    const QByteArray bytes = m_process.readAllStandardOutput();
    if (m_ready)
        return;
    m_head += bytes;
    if (m_head.startsWith("ready ") && m_head.contains('\n')) {
        m_ready = true;
        m_head = QByteArray();
        m_head.squeeze();
    }
}
