#pragma once

#include "session/CommObject.h"
#include "wire/LinkFrame.h"

#include <QStringList>
#include <functional>

// A communication object without a line: records every operation and answers each request
// from a script. Replies are the texts Transact returns (no BCC).
class ScriptedComm : public CommObject {
public:
    struct Request {
        QString commod;
        QString commNo;
        QString data;
        qint16 retn = 0;
    };
    struct Log {
        QStringList operations;
        QList<Request> requests;
        int opened = 0;
    };

    explicit ScriptedComm(Log &log)
        : m_log(log)
    {
    }

    // Reply for a request as sent (command kind already mapped: " ", "P", "a").
    std::function<QString(const Request &)> answer;
    bool portOpens = true;

    QString Transact(QString &stAdr, QString &Subadr, QString &Commod, QString &CommNo,
                     QString &Commdata, qint16 &retn) override
    {
        m_log.operations << QStringLiteral("Transact");
        if (!m_open || stAdr != QLatin1String(" ") || Subadr != QLatin1String(" "))
            return {};
        const Request r{Commod, CommNo, Commdata, retn};
        m_log.requests << r;
        return answer ? answer(r) : QString();
    }
    void PrepareFirst() override { m_log.operations << QStringLiteral("PrepareFirst"); }
    void PrepareSecond() override { m_log.operations << QStringLiteral("PrepareSecond"); }
    void ClosePort() override
    {
        m_log.operations << QStringLiteral("ClosePort");
        m_open = false;
    }
    void setTimingValue(int ms) override
    {
        m_log.operations << QStringLiteral("TimingValue=%1").arg(ms);
    }
    bool OpenPort() override
    {
        m_log.operations << QStringLiteral("OpenPort");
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
    QString ReplyField(QString &reply, int position) override
    {
        return LinkFrame::replyField(reply, position);
    }
    void setOpenOption(bool raise) override
    {
        m_log.operations << QStringLiteral("OpenOption=%1").arg(raise);
    }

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
};
