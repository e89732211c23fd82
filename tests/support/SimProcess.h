#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <chrono>
#include <optional>

// Runs the converter simulator lnzp-sim for a test, on a pseudo-terminal reached through a
// symlink in a temporary folder of its own (so tests can run side by side).
//
//     SimProcess sim;
//     QVERIFY2(sim.start({"--keys", "--delay", "50"}), qPrintable(sim.errorString()));
//     LNZCom com;                      // identity resolver: the link path is the port name
//     com.setPortName(sim.linkPath());
//     ... exchanges ...
//     QCOMPARE(sim.receivedFrames().size(), 3);      // raw request bytes, oldest first
//     QCOMPARE(sim.dump()->values[0], qint16(-100));  // X1
//
// Options are those of lnzp-sim (--silent, --esc-model, --refuse ITEM[:CODE], --drop ITEM,
// --bad-bcc, --spoil-bcc ITEM[:write|read], --junk, --delay MS, --split-reply MS, --baud N,
// --keys, --hangup-after N, --model N, --load FILE, --station C); --link is added here. The
// simulator dies with the test process.
//
// The query functions synchronise with the simulator first (a ping round trip), so they see every
// frame the simulator had received when they were called. All waits are blocking and bounded by
// kAnswerTime; they do not run the caller's event loop.
class SimProcess {
public:
    // One received request frame and what the simulator did with it.
    struct Exchange {
        QByteArray request;  // raw bytes, STX to BCC
        QString verdict;     // "ack", "nak:<code>", "esc", "ignored", "dropped", "silent", "hangup"
        QByteArray reply;    // raw bytes sent back (junk included); empty when none
    };
    // The simulator's state: X1..X25 are values[0..24], Y1..Y25 values[25..49].
    struct Dump {
        bool writesEnabled = false;
        bool keyOperation = false;
        std::array<qint16, 50> values{};
    };

    static constexpr std::chrono::milliseconds kAnswerTime{5000};

    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // Starts the simulator and waits for its ready line; false (see errorString) when it did not
    // come up. A running simulator is stopped first.
    bool start(const QStringList &options = {});
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QString errorString() const { return m_error; }
    // The symlink to the simulator's terminal: give it to LNZCom as the port name.
    QString linkPath() const { return m_linkPath; }

    // Request frames received so far as raw bytes, oldest first.
    QList<QByteArray> receivedFrames();
    // Point requests received (items X1..Y25): reads have a space as command kind, writes "P".
    int pointRequests(QChar kind);
    // The same with verdicts and replies.
    QList<Exchange> exchanges();
    // Nothing when the simulator did not answer.
    std::optional<Dump> dump();
    // Keys operated at the converter (writes refused with "5") or not; true once acknowledged.
    bool setKeyOperation(bool on);
    // Stop or resume answering at all.
    bool setSilent(bool on);
    // The adapter pulled out: the terminal and the symlink vanish (the values stay).
    bool unplug();
    // Plugged in again: a new terminal under the same symlink.
    bool replug();
    // Power the converter off and on: writes must be enabled again.
    bool powerCycle();
    // True once the simulator has closed the link (--hangup-after).
    bool hungUp();
    // Asks it to quit, and kills it when it does not. Harmless when not running.
    void stop();

    // Frame bytes with control chars named: "<STX>   1001<ETX>23".
    static QString readable(const QByteArray &frame);
    static QString simulatorPath();

private:
    // Sends a stdin command and waits for the first line starting with answerPrefix.
    std::optional<QString> ask(const QString &command, const QString &answerPrefix);
    std::optional<QString> waitForLine(const QString &prefix);
    void takeLines();
    bool sync();

    QProcess m_process;
    std::optional<QTemporaryDir> m_dir;
    QString m_linkPath;
    QString m_error;
    QByteArray m_pending;
    QStringList m_lines;  // lines not yet taken by a wait, other than rx and hangup
    QList<Exchange> m_exchanges;
    bool m_hungUp = false;
};
