#pragma once

#include "sim/ConverterModel.h"
#include "sim/PtyLink.h"
#include "sim/SimOptions.h"
#include "wire/RequestParser.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <deque>
#include <random>

// Runs the simulated converter: answers requests on the pseudo-terminal with the configured
// faults and line time, takes commands on stdin and reports on stdout, one line each:
//   ready <link> <terminal>               the link exists, requests are answered
//   rx <request hex> <verdict> <reply hex or ->   one per received frame (verdict: ack, nak:<c>,
//                                         esc, ignored, dropped, silent, hangup; "+bad-bcc" when
//                                         --spoil-bcc spoiled the reply)
//   keys on|off, silent on|off, reset     acknowledge the stdin commands of the same name
//   unplug, replug                        the same: the link vanishes (terminal and symlink), then
//                                         comes back on a new terminal under the same symlink
//   dump enabled=<0|1> keys=<0|1> values=<50 comma-separated numbers, X1..X25 then Y1..Y25>
//   pong                                  answers ping: every earlier frame has been reported
//   <the command list>                    answers help, one line per command
//   hangup                                the link was closed (--hangup-after)
//   bye                                   answers quit, the last line
//   error <text>                          an unknown command
class SimServer {
public:
    using Clock = std::chrono::steady_clock;

    explicit SimServer(const SimOptions &options);
    // Until quit, SIGINT, SIGTERM or SIGHUP; the exit status.
    int run();

    // Junk sent before each reply with --junk: no byte a reply can start or end with.
    static inline const QByteArray kJunk = QByteArrayLiteral("\xFF\x00~?");

private:
    struct PendingByte {
        Clock::time_point due;
        char byte;
    };

    void readLink();
    void handleRequest(const LinkRequest &request, Clock::time_point complete);
    void sendDue();
    void hangUp();
    void readStdin();
    void command(const QString &line);
    void say(const QString &line);
    Clock::duration charTime() const;

    SimOptions m_options;
    ConverterModel m_model;
    PtyLink m_link;
    RequestParser m_parser;
    std::deque<PendingByte> m_output;
    Clock::time_point m_lineFree{};   // when the line from the console has carried its last byte
    Clock::time_point m_outputEnd{};  // when the last queued reply byte will have left
    int m_replies = 0;
    std::mt19937 m_chaos;
    bool m_stdinOpen = true;
    QByteArray m_stdinBuffer;
    bool m_quit = false;
};
