#include "PgHandshakeProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>

namespace {

constexpr std::uint32_t kTlsRequest = 80877103;  // SSLRequest
constexpr std::uint32_t kGssRequest = 80877104;  // GSSENCRequest
constexpr std::uint32_t kProtocol3 = 196608;     // a StartupMessage of protocol 3.0
constexpr int kWaitMs = 10000;

// Reads exactly n bytes, waiting at most kWaitMs for each piece; false when the peer went.
bool readAll(int fd, unsigned char *buffer, std::size_t n)
{
    std::size_t got = 0;
    while (got < n) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kWaitMs) <= 0)
            return false;
        const ssize_t r = ::read(fd, buffer + got, n - got);
        if (r <= 0)
            return false;
        got += std::size_t(r);
    }
    return true;
}

std::uint32_t bigEndian(const unsigned char *b)
{
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 |
           std::uint32_t(b[3]);
}

}  // namespace

PgHandshakeProbe::PgHandshakeProbe(char tlsAnswer)
    : m_answer(tlsAnswer)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 1) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

PgHandshakeProbe::~PgHandshakeProbe()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

void PgHandshakeProbe::serve()
{
    int client = -1;
    while (!m_stop && client < 0) {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0)
            client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (client < 0)
        return;
    // A request for GSS encryption, then for TLS, then the start-up message: each comes as a
    // length and a code. Nothing after the start-up is answered; the client then gives up.
    for (int packet = 0; packet < 3; ++packet) {
        std::array<unsigned char, 8> head{};
        if (!readAll(client, head.data(), head.size()))
            break;
        const std::uint32_t code = bigEndian(head.data() + 4);
        if (code == kGssRequest) {
            const char no = 'N';
            if (::write(client, &no, 1) != 1)
                break;
        } else if (code == kTlsRequest) {
            m_tlsRequested = true;
            if (::write(client, &m_answer, 1) != 1)
                break;
        } else {
            m_plainStartup = code == kProtocol3;
            break;
        }
    }
    ::close(client);
}
