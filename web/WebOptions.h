#pragma once

#include <QString>
#include <QStringList>

// kurvix7-web's command line: where it listens (a loopback address or a Unix socket, never a
// network address: TLS and the reviewers' logins are the front's, nginx's), how many requests
// it serves at once, and whether signing is on.
struct WebOptions {
    enum class Action { Run, Help, Version, Error };
    enum Exit { Success = 0, Usage = 2, CannotListen = 3, DatabaseError = 4 };

    static constexpr char kDefaultListen[] = "127.0.0.1:8470";
    static constexpr int kDefaultThreads = 8;
    static constexpr int kMaxThreads = 64;

    Action action = Action::Run;
    QString error;
    QString helpText;

    QString socketPath;  // set for unix:PATH
    QString host;        // else a loopback address
    int port = 0;
    int threads = kDefaultThreads;
    bool signing = false;

    static WebOptions parse(const QStringList &arguments);
    // "unix:/run/kurvix7/web.sock", "127.0.0.1:8470", "[::1]:8470", "localhost:8470"; false with
    // the reason for anything else (0.0.0.0, a LAN address, a relative socket path).
    bool setListen(const QString &text);
};
