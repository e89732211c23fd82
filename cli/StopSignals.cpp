#include "cli/StopSignals.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace {
// The handler may touch nothing but these: one write end and async-signal-safe calls.
int g_writeFd = -1;
int g_readFd = -1;
constexpr int kStopSignals[] = {SIGINT, SIGTERM};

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
    // From now on a second signal ends the process by its default action.
    setDisposition(SIG_DFL);
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_writeFd, &byte, 1);
    errno = savedErrno;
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
    // A full socket must not block the handler; the first byte is all that counts.
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    g_writeFd = fds[0];
    g_readFd = fds[1];
    m_notifier = std::make_unique<QSocketNotifier>(qintptr(g_readFd), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &StopSignals::onReadable);
    setDisposition(onStopSignal);
}

StopSignals::~StopSignals()
{
    if (!m_notifier)
        return;
    setDisposition(SIG_DFL);
    m_notifier.reset();
    ::close(g_writeFd);
    ::close(g_readFd);
    g_writeFd = -1;
    g_readFd = -1;
}

void StopSignals::onReadable()
{
    char byte = 0;
    if (::read(g_readFd, &byte, 1) != 1)
        return;
    Q_EMIT stopRequested(int(byte));
}
#else
// Elsewhere the signals keep their default action.
StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{
}

StopSignals::~StopSignals() = default;

void StopSignals::onReadable() {}
#endif
