#pragma once

#include "session/CommObject.h"
#include "wire/ReplyAssembler.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSerialPort>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class QEventLoop;

Q_DECLARE_LOGGING_CATEGORY(lcSerial)

// The console's communication object: one request, one reply at a time over a serial port.
//
// Transact waits in a local event loop (user input held back until it returns), so repaints and
// timers go on during an exchange. A Transact started while another one waits fails at once
// without sending. ClosePort, a port error or destroying the object ends a wait at once; the
// exchange then fails. Traffic is traced under the logging category "kurvix.serial" (debug).
class LNZCom : public CommObject {
public:
    // Maps a port name ("COM1".."COM8") to the device to open.
    using PortResolver = std::function<QString(const QString &portName)>;

    explicit LNZCom(PortResolver resolver = {});
    ~LNZCom() override;
    LNZCom(const LNZCom &) = delete;
    LNZCom &operator=(const LNZCom &) = delete;

    QString Transact(QString &stAdr, QString &Subadr, QString &Commod, QString &CommNo,
                     QString &Commdata, qint16 &retn) override;
    void PrepareFirst() override;
    void PrepareSecond() override;
    void ClosePort() override;
    void setTimingValue(int milliseconds) override;
    bool OpenPort() override;
    void setPortName(const QString &portName) override;
    QString ReplyField(QString &reply, int position) override;
    void setOpenOption(bool raiseModemLines) override;

    bool isOpen() const { return m_port.isOpen(); }
    // True while a Transact waits for its reply.
    bool isBusy() const { return m_waitLoop != nullptr || m_settleLoop != nullptr; }
    std::chrono::milliseconds timingValue() const { return m_replyTime; }

    static constexpr qint32 kBaudRate = 9600;
    // Reply time until the first setTimingValue.
    static constexpr std::chrono::milliseconds kDefaultReplyTime{300};
    // How long a request may take to leave the port before the exchange is given up.
    static constexpr std::chrono::milliseconds kWriteAllowance{1000};

private:
    bool answersRequest(const QString &reply) const;
    void settleAfterTimeout();
    enum class Outcome { Waiting, Replied, BadReply, TimedOut, PortFailed, Closed };

    void onReadyRead();
    void onBytesWritten(qint64 bytes);
    void onReplyTimeout();
    void onPortError(QSerialPort::SerialPortError error);
    void endWait(Outcome outcome);
    static const char *outcomeName(Outcome outcome);
    QString traceTiming() const;

    QSerialPort m_port;
    QTimer m_replyTimer;
    ReplyAssembler m_assembler;
    PortResolver m_resolver;
    QString m_portName;
    std::chrono::milliseconds m_replyTime = kDefaultReplyTime;
    bool m_raiseModemLines = false;
    // The request awaiting its reply is a read or model query, whose ACK carries data.
    bool m_expectData = false;
    bool m_opening = false;

    // State of the exchange in progress.
    QEventLoop *m_waitLoop = nullptr;
    QEventLoop *m_settleLoop = nullptr;
    // Until then a reply to a timed-out request may still come.
    QDeadlineTimer m_settle{0};
    Outcome m_outcome = Outcome::Waiting;
    qint64 m_unwritten = 0;
    QElapsedTimer m_clock;
    qint64 m_sentAtMs = -1;
    // Cleared by the destructor, so a Transact whose object went away during its wait returns
    // without touching it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
