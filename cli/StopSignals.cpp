#include "cli/StopSignals.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace {
// The handler may touch nothing but these: one write end and async-signal-safe calls.
int g_writeFd = -1;
int g_readFd = -1;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void setDisposition(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Neither handler runs inside the other.
    for (int s : kStopSignals)
        sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;
    for (int s : kStopSignals)
        ::sigaction(s, &action, nullptr);
}

void onStopSignal(int signal)
{
    const int savedErrno = errno;
    const char byte = char(signal);
    // A full socket drops the byte: the signals before it are still to be read.
    [[maybe_unused]] const ssize_t written = ::write(g_writeFd, &byte, 1);
    errno = savedErrno;
}

bool isPipeOrSocket(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}
}  // namespace

StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{
    if (g_writeFd >= 0)
        return;  // one per process: the handler has a single place to write to
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    // A full socket must not block the handler.
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    g_writeFd = fds[0];
    g_readFd = fds[1];
    m_notifier = std::make_unique<QSocketNotifier>(qintptr(g_readFd), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &StopSignals::onReadable);
    setDisposition(onStopSignal);
    // A write to a closed pipe fails with EPIPE instead of ending the process unrecorded.
    ::signal(SIGPIPE, SIG_IGN);
    if (isPipeOrSocket(STDOUT_FILENO)) {
        connect(&m_outputCheck, &QTimer::timeout, this, &StopSignals::checkOutput);
        m_outputCheck.start(kOutputCheckMs);
    }
}

StopSignals::~StopSignals()
{
    if (!m_notifier)
        return;
    setDisposition(SIG_DFL);
    // SIGPIPE stays ignored: what is left unwritten is flushed at exit, to a reader maybe gone.
    m_notifier.reset();
    ::close(g_writeFd);
    ::close(g_readFd);
    g_writeFd = -1;
    g_readFd = -1;
}

void StopSignals::onReadable()
{
    char bytes[16];
    const ssize_t n = ::read(g_readFd, bytes, sizeof bytes);
    for (ssize_t i = 0; i < n; ++i)
        Q_EMIT stopRequested(int(bytes[i]));
}

void StopSignals::checkOutput()
{
    // Asked for no event: poll still reports POLLERR once the pipe's reader has closed it.
    pollfd p{STDOUT_FILENO, 0, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
        m_outputCheck.stop();
        Q_EMIT stopRequested(SIGPIPE);
    }
}
#else
// Elsewhere the signals keep their default action.
StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{
}

StopSignals::~StopSignals() = default;

void StopSignals::onReadable() {}
void StopSignals::checkOutput() {}
#endif
