/*
 * Drives the simulator as a child process: each command is a line written to its stdin, and
 * answers come back as stdout lines. takeLines sorts that output three ways: rx lines become
 * Exchange records, a hangup line sets a flag, and any other line waits in m_lines until
 * waitForLine claims it by prefix. ask pairs a write with such a wait. sync's ping lets a query
 * see every exchange reported before the pong.
 */
#include "support/SimProcess.h"

#include "wire/LinkFrame.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <sys/prctl.h>
#include <csignal>

namespace {
const QString kReady = QStringLiteral("ready ");
const QString kRx = QStringLiteral("rx ");
const QString kHangup = QStringLiteral("hangup");
const QString kPong = QStringLiteral("pong");
const QString kDump = QStringLiteral("dump ");
constexpr int kPointCount = 50;
}  // namespace

SimProcess::~SimProcess() { stop(); }

QString SimProcess::simulatorPath() { return QStringLiteral(KURVIX_SIM_PATH); }

// Each start drops all state of the previous run; stop comes first so the old simulator has quit
// before emplace deletes its temporary folder and symlink.
bool SimProcess::start(const QStringList &options)
{
    stop();
    m_error.clear();
    m_pending.clear();
    m_lines.clear();
    m_exchanges.clear();
    m_hungUp = false;
    m_dir.emplace();
    if (!m_dir->isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_dir->errorString();
        return false;
    }
    m_linkPath = m_dir->filePath(QStringLiteral("lnzp"));
    m_process.setProgram(simulatorPath());
    m_process.setArguments(QStringList{QStringLiteral("--link"), m_linkPath} + options);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Do not outlive the test, whatever happens to it.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start();
    if (!m_process.waitForStarted(int(kAnswerTime.count()))) {
        m_error =
            QStringLiteral("cannot start %1: %2").arg(simulatorPath(), m_process.errorString());
        return false;
    }
    // On failure the process is given time to exit so that what it wrote to standard error can go
    // into the message.
    if (!waitForLine(kReady)) {
        m_process.waitForFinished(int(kAnswerTime.count()));
        m_error = QStringLiteral("simulator not ready: ") +
                  QString::fromLocal8Bit(m_process.readAllStandardError());
        stop();
        return false;
    }
    return true;
}

void SimProcess::takeLines()
{
    // Output is cut only at newlines, so a line split across reads stays in m_pending until its
    // end arrives.
    m_pending.append(m_process.readAllStandardOutput());
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromLocal8Bit(m_pending.left(end));
        m_pending.remove(0, end + 1);
        if (line.startsWith(kRx)) {
            const QStringList parts = line.split(QLatin1Char(' '));
            // An rx line has four space-separated fields: request hex, verdict, reply hex, with
            // "-" for no bytes; an rx line with any other field count is dropped.
            if (parts.size() == 4) {
                const auto bytes = [](const QString &hex) {
                    return hex == QLatin1String("-") ? QByteArray()
                                                     : QByteArray::fromHex(hex.toLatin1());
                };
                m_exchanges.append({bytes(parts.at(1)), parts.at(2), bytes(parts.at(3))});
            }
        } else if (line == kHangup) {
            m_hungUp = true;
        } else {
            m_lines << line;
        }
    }
}

std::optional<QString> SimProcess::waitForLine(const QString &prefix)
{
    const QDeadlineTimer deadline(kAnswerTime);
    for (;;) {
        takeLines();
        // Only the first matching line is removed; lines before it stay for later waits.
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (m_lines.at(i).startsWith(prefix))
                return m_lines.takeAt(i);
        }
        if (deadline.hasExpired() || m_process.state() != QProcess::Running)
            return std::nullopt;
        // Returns early when output arrives so the loop rechecks; it waits at most the rest of the
        // deadline and never less than 1 ms.
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

std::optional<QString> SimProcess::ask(const QString &command, const QString &answerPrefix)
{
    if (!isRunning())
        return std::nullopt;
    m_process.write((command + QLatin1Char('\n')).toLocal8Bit());
    m_process.waitForBytesWritten(int(kAnswerTime.count()));
    return waitForLine(answerPrefix);
}

bool SimProcess::sync() { return ask(QStringLiteral("ping"), kPong).has_value(); }

int SimProcess::pointRequests(QChar kind)
{
    int count = 0;
    for (const QByteArray &frame : receivedFrames()) {
        const int etx = frame.indexOf('\x03');
        // The body lies between STX and ETX: "<STX>   1001<ETX>23" gives "   1001", with the kind
        // at index 2 (a space, a read) and command number "1001" at 3 to 6, so it counts.
        const QString body = QString::fromLatin1(frame.mid(1, etx < 0 ? -1 : etx - 1));
        const QString commNo = body.mid(3, 4);
        if (body.size() >= 7 && body.at(2) == kind &&
            (commNo.startsWith(QLatin1String("10")) || commNo.startsWith(QLatin1String("11"))))
            ++count;
    }
    return count;
}

QList<QByteArray> SimProcess::receivedFrames()
{
    QList<QByteArray> frames;
    for (const Exchange &exchange : exchanges())
        frames << exchange.request;
    return frames;
}

QList<SimProcess::Exchange> SimProcess::exchanges()
{
    // The ping's result is not checked, so a stopped simulator still yields the exchanges already
    // collected.
    sync();
    takeLines();
    return m_exchanges;
}

std::optional<SimProcess::Dump> SimProcess::dump()
{
    const auto line = ask(QStringLiteral("dump"), kDump);
    if (!line)
        return std::nullopt;
    Dump result;
    int fields = 0;
    // Reads space-separated words: enabled= and keys= are true only when they end in 1, values=
    // needs 50 comma-separated integers, and other words are skipped.
    for (const QString &part : line->mid(kDump.size()).split(QLatin1Char(' '))) {
        if (part.startsWith(QLatin1String("enabled="))) {
            result.writesEnabled = part.endsWith(QLatin1Char('1'));
            ++fields;
        } else if (part.startsWith(QLatin1String("keys="))) {
            result.keyOperation = part.endsWith(QLatin1Char('1'));
            ++fields;
        } else if (part.startsWith(QLatin1String("values="))) {
            const QStringList values = part.mid(7).split(QLatin1Char(','));
            if (values.size() != kPointCount)
                return std::nullopt;
            for (int i = 0; i < kPointCount; ++i) {
                bool ok = false;
                result.values[size_t(i)] = qint16(values.at(i).toInt(&ok));
                if (!ok)
                    return std::nullopt;
            }
            ++fields;
        }
    }
    // A line lacking any of the three recognised fields gives nothing.
    if (fields != 3)
        return std::nullopt;
    return result;
}

bool SimProcess::setKeyOperation(bool on)
{
    const QString command = on ? QStringLiteral("keys on") : QStringLiteral("keys off");
    // The simulator answers these commands with a line starting with the command text itself, so
    // the text doubles as the answer prefix.
    return ask(command, command).has_value();
}

bool SimProcess::setSilent(bool on)
{
    const QString command = on ? QStringLiteral("silent on") : QStringLiteral("silent off");
    return ask(command, command).has_value();
}

bool SimProcess::unplug()
{
    return ask(QStringLiteral("unplug"), QStringLiteral("unplug")).has_value();
}

bool SimProcess::replug()
{
    return ask(QStringLiteral("replug"), QStringLiteral("replug")).has_value();
}

bool SimProcess::powerCycle()
{
    return ask(QStringLiteral("reset"), QStringLiteral("reset")).has_value();
}

bool SimProcess::hungUp()
{
    // After the simulator has exited no ping is sent, but output it left behind may still hold the
    // hangup line; the flag stays set until the next start.
    if (isRunning())
        sync();
    takeLines();
    return m_hungUp;
}

void SimProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // A process still starting gets no quit; it goes straight to kill.
    if (m_process.state() == QProcess::Running) {
        m_process.write("quit\n");
        m_process.waitForBytesWritten(int(kAnswerTime.count()));
        if (m_process.waitForFinished(int(kAnswerTime.count()))) {
            // Lines printed before the exit are taken, so exchanges and the hangup flag outlive
            // the stop.
            takeLines();
            return;
        }
    }
    m_process.kill();
    m_process.waitForFinished(int(kAnswerTime.count()));
}

QString SimProcess::readable(const QByteArray &frame) { return LinkFrame::readable(frame); }
