/*
 * Runs the simulator as a single-threaded ppoll loop over the pseudo-terminal's master and
 * standard input, both non-blocking. Console bytes get arrival times at the emulated line rate and
 * go one at a time into m_parser. Each finished request is answered by the ConverterModel and then
 * altered by the fault options and chaos draws. Its reply bytes are queued in m_output with due
 * times, and sendDue writes them once those times are reached. Standard input carries line
 * commands that change the model or the link, and each event is reported as one line on standard
 * output.
 */
#include "sim/SimServer.h"

#include "wire/LinkFrame.h"

#include <QStringList>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {
// Set only by the signal handler and polled by run's loop, hence the signal-safe type.
volatile std::sig_atomic_t g_stop = 0;

void onStopSignal(int) { g_stop = 1; }

void installSignals()
{
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: poll must wake up
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // Ignored so that a write to a closed pipe fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
}

QString compactHex(const QByteArray &bytes)
{
    // An empty frame logs as a dash, so every rx log line keeps all its fields; the bytes 02 41
    // log as 0241.
    return bytes.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(bytes.toHex().toUpper());
}

constexpr int kBitsPerChar = 10;  // start, 8 data, stop
constexpr char kWriteKind = 'P';
constexpr char kReadKind = ' ';
}  // namespace

SimServer::SimServer(const SimOptions &options)
    : m_options(options)
{
    m_model.setPoints(options.points);
    m_model.setModelCode(options.modelCode);
    m_model.setStation(options.station);
    m_model.setSilent(options.silent);
    m_model.setEscForModel(options.escForModel);
    m_model.setKeyOperation(options.keys);
    for (auto it = options.refused.cbegin(); it != options.refused.cend(); ++it)
        m_model.refuse(it.key(), it.value());
    for (const QString &item : options.dropped)
        m_model.drop(item);
    if (options.chaosSeed)
        m_chaos.seed(*options.chaosSeed);
}

SimServer::Clock::duration SimServer::charTime() const
{
    // A character takes 10 bits divided by the bit rate: at 9600 baud, 10/9600 s, about 1.04 ms.
    // Without --baud the time is zero, which callers treat as no line time.
    if (m_options.baud <= 0)
        return Clock::duration::zero();
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(kBitsPerChar) / m_options.baud));
}

int SimServer::run()
{
    // Handlers go in before the link opens, so a signal during setup still ends the loop, and the
    // close after it removes the symlink.
    installSignals();
    QString error;
    if (!m_link.open(m_options.linkPath, &error)) {
        std::fprintf(stderr, "lnzp-sim: %s\n", qPrintable(error));
        return 1;
    }
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    // The ready line names both the path to open and the terminal behind it.
    say(QStringLiteral("ready %1 %2").arg(m_link.path(), m_link.slavePath()));

    while (!m_quit && !g_stop) {
        // Due bytes go out before waiting, so the timeout below is always measured to a byte that
        // is still pending.
        sendDue();
        pollfd fds[2];
        nfds_t count = 0;
        int linkIndex = -1;
        int stdinIndex = -1;
        // The descriptor list is rebuilt on each pass, because unplug, a hang-up or end of input
        // can remove an entry between passes.
        if (m_link.isOpen()) {
            linkIndex = int(count);
            fds[count++] = {m_link.masterFd(), POLLIN, 0};
        }
        if (m_stdinOpen) {
            stdinIndex = int(count);
            fds[count++] = {STDIN_FILENO, POLLIN, 0};
        }
        timespec wait{};
        timespec *timeout = nullptr;
        // With output pending, the wait ends when the first queued byte is due, clamped to zero
        // when it is already late; 1.5 ms left gives 0 s and 1500000 ns. Without output, only
        // input or a signal ends the wait.
        if (!m_output.empty()) {
            const auto left =
                std::max(m_output.front().due - Clock::now(), Clock::duration::zero());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            wait.tv_sec = time_t(ns / 1000000000);
            wait.tv_nsec = long(ns % 1000000000);
            timeout = &wait;
        }
        // A stop signal interrupts ppoll with EINTR, and the loop condition then sees g_stop.
        const int ready = ::ppoll(fds, count, timeout, nullptr);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            std::perror("lnzp-sim: poll");
            return 1;
        }
        if (linkIndex >= 0 && fds[linkIndex].revents != 0) {
            if (fds[linkIndex].revents & POLLIN) {
                readLink();
            } else {
                // Hang-up without data (nobody holds the terminal): wait instead of spinning.
                ::usleep(20000);
            }
        }
        // Standard input is read after the link, so a ping in the same pass is answered after
        // every frame read in that pass has been logged.
        if (stdinIndex >= 0 && fds[stdinIndex].revents != 0)
            readStdin();
    }
    // Closing here removes the symlink on quit and on every stop signal.
    m_link.close();
    return 0;
}

void SimServer::readLink()
{
    const QByteArray bytes = m_link.readAvailable();
    const Clock::time_point now = Clock::now();
    const Clock::duration perChar = charTime();
    for (char byte : bytes) {
        // Each byte has been on the line for one char time once the previous one has arrived.
        Clock::time_point arrived = now;
        // At 9600 baud, three bytes read together on an idle line arrive at now + 1.04, 2.08 and
        // 3.13 ms. With a backlog they queue after m_lineFree, so arrival times keep the line's
        // pace.
        if (perChar != Clock::duration::zero()) {
            arrived = std::max(now, m_lineFree) + perChar;
            m_lineFree = arrived;
        }
        // Feeding one byte at a time lets each request carry the arrival time of its own last
        // byte, not of the whole read.
        m_parser.feed(QByteArrayView(&byte, 1));
        while (auto request = m_parser.next()) {
            handleRequest(*request, arrived);
            // A hang-up inside handleRequest closes the link, and the rest of this read is
            // discarded with it.
            if (!m_link.isOpen())
                return;
        }
    }
}

void SimServer::handleRequest(const LinkRequest &request, Clock::time_point complete)
{
    // m_replies counts frames actually sent, so with --hangup-after 2 the third request hangs up.
    // A hang-up does not reset it, so after a replug each further request hangs up too.
    if (m_options.hangupAfter >= 0 && m_replies >= m_options.hangupAfter) {
        say(QStringLiteral("rx %1 hangup -").arg(compactHex(request.raw)));
        hangUp();
        return;
    }
    // A random fault for this request, when asked for. A refusal is decided before the model
    // sees the request, so a refused write changes nothing; the other faults hit the reply of a
    // request the model has served.
    enum class Chaos { None, Drop, BadBcc, Refuse, Junk, Cut, Late };
    Chaos chaos = Chaos::None;
    // Each checked request gets two draws: the first is tested against the percent, and the second
    // picks one of six kinds, so 14 % 6 = 2 gives Chaos(3), Refuse. Only well-formed requests
    // draw, so the sequence for a seed follows the frames received.
    if (m_options.chaosSeed && request.status == LinkRequest::Status::Ok &&
        int(m_chaos() % 100) < m_options.chaosPercent)
        chaos = Chaos(1 + m_chaos() % 6);
    ConverterModel::Answer answer;
    // A chaos refusal while silent falls back to the model, whose silence then sends nothing.
    if (chaos == Chaos::Refuse && !m_model.silent()) {
        answer.frame = LinkFrame::encodeNak(m_model.station(), '3');
        answer.verdict = QStringLiteral("chaos-refused");
    } else {
        answer = m_model.respond(request);
    }
    QByteArray reply = answer.frame;
    // Reply faults are applied and named only when there is a frame, so a fault drawn for an
    // ignored, dropped or silent request leaves no trace. A chaos refusal keeps its own verdict.
    if (!reply.isEmpty() && chaos != Chaos::None && chaos != Chaos::Refuse) {
        static const char *const kChaosNames[] = {"", "drop", "bad-bcc", "", "junk", "cut", "late"};
        answer.verdict += QStringLiteral("+chaos-") + QLatin1String(kChaosNames[int(chaos)]);
        if (chaos == Chaos::Drop) {
            reply.clear();
        } else if (chaos == Chaos::BadBcc) {
            // Flips the last character between 0 and 1 and turns any other character into 0, so
            // the result always differs from what the model sent.
            reply[reply.size() - 1] = reply.at(reply.size() - 1) == '0' ? '1' : '0';
        } else if (chaos == Chaos::Junk) {
            reply.prepend(kJunk);
        } else if (chaos == Chaos::Cut) {
            // Half the frame is kept, rounded down: 11 bytes become 5.
            reply.truncate(reply.size() / 2);
        }
    }
    // Noise on the way back from a converter that has served the request.
    const bool spoiled =
        request.status == LinkRequest::Status::Ok &&
        ((request.commod == kWriteKind && m_options.spoiledWrites.contains(request.commNo)) ||
         (request.commod == kReadKind && m_options.spoiledReads.contains(request.commNo)));
    // The spoil touches only the reply; the model has already served the request, so a spoiled
    // write is stored.
    if (!reply.isEmpty() && spoiled) {
        answer.verdict += QStringLiteral("+bad-bcc");
        reply[reply.size() - 1] = reply.at(reply.size() - 1) == '0' ? '1' : '0';
    }
    if (!reply.isEmpty()) {
        // The BCC is recomputed over the frame without its first byte and last two hex characters,
        // then inverted. The new pair always differs from the right one: a correct 3A becomes C5.
        if (m_options.badBcc) {
            const QByteArrayView checked = QByteArrayView(reply).sliced(1, reply.size() - 3);
            const quint8 wrong = quint8(LinkFrame::bcc(checked) ^ 0xFF);
            reply.chop(2);
            reply.append(QByteArray(1, char(wrong)).toHex().toUpper());
        }
        // Noise is added after the BCC work, so the BCC is still taken over the frame itself.
        if (m_options.junk)
            reply.prepend(kJunk);
        const Clock::duration perChar = charTime();
        // Late: past any reply time the console uses.
        const auto extra =
            chaos == Chaos::Late ? std::chrono::milliseconds(400) : std::chrono::milliseconds(0);
        // A reply never starts before the last queued byte, so back-to-back replies do not overlap
        // on the line.
        Clock::time_point due = std::max(complete + m_options.delay + extra, m_outputEnd);
        // Each byte is due one character time after the one before it, with the split pause placed
        // before the middle byte. At 9600 baud with --delay 50, a 10-byte reply has byte 0 due
        // 51.04 ms after the request ended and byte 9 at about 60.42 ms plus the pause. With no
        // line time, every byte shares one due time and goes out in a single write.
        for (qsizetype i = 0; i < reply.size(); ++i) {
            if (i == reply.size() / 2)
                due += m_options.splitReply;
            due += perChar;
            m_output.push_back({due, reply.at(i)});
        }
        m_outputEnd = due;
        // A chaos drop empties the reply, so it does not count toward --hangup-after.
        ++m_replies;
    }
    // One log line per request: the raw request, the verdict with any fault suffixes, and the
    // reply as queued.
    say(QStringLiteral("rx %1 %2 %3")
            .arg(compactHex(request.raw), answer.verdict, compactHex(reply)));
}

void SimServer::sendDue()
{
    const Clock::time_point now = Clock::now();
    QByteArray bytes;
    // Bytes are appended in rising due order, so taking from the front until one is not yet due
    // sends exactly those that are due.
    while (!m_output.empty() && m_output.front().due <= now) {
        bytes.append(m_output.front().byte);
        m_output.pop_front();
    }
    // The bytes are already off the queue, so a failed write loses them.
    if (!bytes.isEmpty() && !m_link.write(bytes))
        std::fprintf(stderr, "lnzp-sim: %lld reply bytes lost\n",
                     static_cast<long long>(bytes.size()));
}

void SimServer::hangUp()
{
    // The model keeps its points and flags. Queued reply bytes and any half-parsed request are
    // dropped so nothing reaches the next terminal, and the link stays closed until the replug
    // command.
    m_link.close();
    m_output.clear();
    m_parser.reset();
    say(QStringLiteral("hangup"));
}

void SimServer::readStdin()
{
    char chunk[512];
    // Drains the non-blocking input. End of file or a hard error stops polling it, while EAGAIN
    // only ends this read.
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n > 0) {
            m_stdinBuffer.append(chunk, int(n));
            continue;
        }
        if (n == 0)
            m_stdinOpen = false;  // no more commands; keep serving the link
        else if (errno == EINTR)
            continue;
        else if (errno != EAGAIN && errno != EWOULDBLOCK)
            m_stdinOpen = false;
        break;
    }
    qsizetype end;
    // Only complete lines run, and a partial line waits in the buffer for its newline. simplified
    // trims and collapses spaces, so "keys   on " matches keys on.
    while ((end = m_stdinBuffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromLocal8Bit(m_stdinBuffer.left(end)).simplified();
        m_stdinBuffer.remove(0, end + 1);
        if (!line.isEmpty())
            command(line);
        // Lines after quit are left unprocessed.
        if (m_quit)
            return;
    }
}

void SimServer::command(const QString &line)
{
    if (line == QLatin1String("keys on") || line == QLatin1String("keys off")) {
        // Both commands set the flag from their last word and echo the line as acknowledgement.
        m_model.setKeyOperation(line.endsWith(QLatin1String("on")));
        say(line);
    } else if (line == QLatin1String("silent on") || line == QLatin1String("silent off")) {
        m_model.setSilent(line.endsWith(QLatin1String("on")));
        say(line);
    } else if (line == QLatin1String("reset")) {
        // Only the enable flag is cleared; points, keys and the model code stay.
        m_model.powerCycle();
        say(line);
    } else if (line == QLatin1String("dump")) {
        QStringList values;
        // Values print in model order, X1..X25 then Y1..Y25, joined by commas.
        for (qint16 value : m_model.points())
            values << QString::number(value);
        say(QStringLiteral("dump enabled=%1 keys=%2 values=%3")
                .arg(int(m_model.writesEnabled()))
                .arg(int(m_model.keyOperation()))
                .arg(values.join(QLatin1Char(','))));
    } else if (line == QLatin1String("unplug")) {
        // As an adapter pulled out: the terminal and its name vanish; the converter keeps its
        // values.
        m_link.close();
        // Same clean-up as a hang-up, but logged under the command's own word.
        m_output.clear();
        m_parser.reset();
        say(line);
    } else if (line == QLatin1String("replug")) {
        // Back under the same name, on a new terminal, as a replugged adapter.
        QString error;
        // If the link is still open, nothing is reopened and the command is only echoed.
        if (!m_link.isOpen() && !m_link.open(m_options.linkPath, &error))
            say(QStringLiteral("error replug: ") + error);
        else
            say(line);
    } else if (line == QLatin1String("help")) {
        const QStringList lines =
            SimOptions::stdinCommandsHelp().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Each non-empty help line becomes its own output line.
        for (const QString &help : lines)
            say(help);
    } else if (line == QLatin1String("ping")) {
        say(QStringLiteral("pong"));
    } else if (line == QLatin1String("quit")) {
        say(QStringLiteral("bye"));
        m_quit = true;
    } else {
        say(QStringLiteral("error unknown command: ") + line +
            QStringLiteral(" (help lists them)"));
    }
}

void SimServer::say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    // Flushed per line, so a process reading standard output through a pipe sees each answer at
    // once rather than when a buffer fills.
    std::fflush(stdout);
}
