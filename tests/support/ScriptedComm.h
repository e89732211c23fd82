/*
 * Stands in for the communication object in tests by writing each call's name, with any value it
 * sets, into a Log shared with the test. Transact logs the request only while the port is open and
 * takes its reply text from answer. It then emits replied from a zero-delay timer, and isBusy
 * stays true until that timer fires. ack, nak and esc build reply texts for answer to return.
 */
#pragma once

#include "session/CommObject.h"
#include "wire/LinkFrame.h"

#include <QStringList>
#include <QTimer>
#include <functional>

// A communication object without a line: records every operation and answers each request
// from a script, on the next turn of the event loop. Replies are reply texts (no BCC); an empty
// text is no reply.
class ScriptedComm : public CommObject {
public:
    struct Request {
        QString commod;  // as sent: " ", "P", "a"
        QString commNo;
        QString data;
    };
    struct Log {
        QStringList operations;
        QList<Request> requests;
        int opened = 0;
    };

    // The log is held by reference, so it must outlive this object.
    explicit ScriptedComm(Log &log)
        : m_log(log)
    {
    }

    std::function<QString(const Request &)> answer;
    bool portOpens = true;

    void Transact(const LinkCommand &command) override
    {
        m_log.operations << QStringLiteral("Transact");
        m_busy = true;
        QString text;
        // With the port closed, nothing is logged as a request or answered, and the reply fails as
        // not open.
        LinkReply::Failure failure = LinkReply::Failure::NotOpen;
        if (m_open) {
            const Request r{QString(QLatin1Char(command.kindChar())), command.commNoText(),
                            command.dataText()};
            m_log.requests << r;
            text = answer ? answer(r) : QString();
            // When open, an empty answer text, or no answer function at all, is reported as a
            // timeout.
            failure = LinkReply::Failure::TimedOut;
        }
        // The reply is decided now and captured by value; only its delivery waits for the timer.
        QTimer::singleShot(0, this, [this, text, failure] {
            m_busy = false;
            Q_EMIT replied(text.isEmpty() ? LinkReply::failed(failure) : LinkReply::decode(text));
        });
    }
    void discardUnread() override { m_log.operations << QStringLiteral("discardUnread"); }
    void resetReplyAssembly() override { m_log.operations << QStringLiteral("resetReplyAssembly"); }
    void ClosePort() override
    {
        m_log.operations << QStringLiteral("ClosePort");
        m_open = false;
    }
    void setTimingValue(std::chrono::milliseconds ms) override
    {
        m_log.operations << QStringLiteral("TimingValue=%1").arg(ms.count());
    }
    bool OpenPort() override
    {
        m_log.operations << QStringLiteral("OpenPort");
        // Opening an open port changes nothing and is not counted again; with portOpens false the
        // call fails only if the port was closed.
        if (portOpens && !m_open) {
            m_open = true;
            ++m_log.opened;
        }
        return m_open;
    }
    void setPortName(const QString &name) override
    {
        m_log.operations << QStringLiteral("PortName=") + name;
    }
    void setOpenOption(bool raise) override
    {
        m_log.operations << QStringLiteral("OpenOption=%1").arg(raise);
    }
    bool isBusy() const override { return m_busy; }
    bool isPortOpen() const override { return m_open; }

    static QString ack(const QString &data = QString())
    {
        return QLatin1Char(LinkFrame::ACK) + QStringLiteral("  ") + data +
               QLatin1Char(LinkFrame::ETX);
    }
    static QString nak(QChar code)
    {
        return QLatin1Char(LinkFrame::NAK) + QStringLiteral(" ") + code +
               QLatin1Char(LinkFrame::ETX);
    }
    static QString esc()
    {
        return QLatin1Char(LinkFrame::ESC) + QStringLiteral("  ") + QLatin1Char(LinkFrame::ETX);
    }

private:
    Log &m_log;
    bool m_open = false;
    bool m_busy = false;
};
