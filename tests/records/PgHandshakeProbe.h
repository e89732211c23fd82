#pragma once

#include <QString>
#include <atomic>
#include <thread>

// A TCP listener on 127.0.0.1 that speaks the first step of PostgreSQL's protocol only: it
// answers a client's TLS request with a fixed letter ('N': no TLS here, as a server without
// TLS; 'S': go ahead) and notes whether the client then sent its plain start-up message. Shows
// what sslmode a client really asked for, without a server that has TLS or listens on TCP.
class PgHandshakeProbe {
public:
    explicit PgHandshakeProbe(char tlsAnswer);
    ~PgHandshakeProbe();
    PgHandshakeProbe(const PgHandshakeProbe &) = delete;
    PgHandshakeProbe &operator=(const PgHandshakeProbe &) = delete;

    bool listening() const { return m_port > 0; }
    int port() const { return m_port; }
    // After the client is done (its connect returned).
    bool tlsRequested() const { return m_tlsRequested; }
    bool plainStartup() const { return m_plainStartup; }

private:
    void serve();

    char m_answer;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_tlsRequested{false};
    std::atomic<bool> m_plainStartup{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
