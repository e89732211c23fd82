#pragma once

#include "session/CommObject.h"
#include "session/SerialLatency.h"
#include "wire/ReplyAssembler.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSerialPort>
#include <QTimer>

#include <chrono>
#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcSerial)

// The console's communication object: one request, one reply at a time over a serial port,
// driven by the port's signals and single-shot timers. Traffic is traced under the logging
// category "kurvix.serial" (debug).
class LNZCom : public CommObject {
    Q_OBJECT
public:
    // Maps a port name ("COM1".."COM8") to the device to open.
    using PortResolver = std::function<QString(const QString &portName)>;

    explicit LNZCom(PortResolver resolver = {}, QObject *parent = nullptr);
    ~LNZCom() override;

    void Transact(const LinkCommand &command) override;
    void discardUnread() override;
    void resetReplyAssembly() override;
    void ClosePort() override;
    void setTimingValue(std::chrono::milliseconds replyTime) override;
    bool OpenPort() override;
    void setPortName(const QString &portName) override;
    void setOpenOption(bool raiseModemLines) override;
    // Who is asked for low latency when the port opens; the serial driver unless a test says
    // otherwise. Not owned; must outlive this object.
    void setLatencyControl(SerialLatency *latency);
    void Abort() override;
    bool isBusy() const override { return m_phase != Phase::Idle; }
    QString deviceName() const override { return m_device; }
    bool isPortOpen() const override { return m_port.isOpen(); }
    QString portError() const override { return m_portError; }

    bool isOpen() const { return m_port.isOpen(); }
    std::chrono::milliseconds timingValue() const { return m_replyTime; }

    static constexpr qint32 kBaudRate = 9600;
    // Reply time until the first setTimingValue.
    static constexpr std::chrono::milliseconds kDefaultReplyTime{300};
    // How long a request may take to leave the port before the exchange is given up.
    static constexpr std::chrono::milliseconds kWriteAllowance{1000};

private:
    enum class Phase { Idle, Settling, Waiting };

    void send();
    void finish(const LinkReply &reply);
    void answerLater(LinkReply::Failure why);
    void discardInput();
    bool answersRequest(const QString &reply) const;
    void onReadyRead();
    void onBytesWritten(qint64 bytes);
    void onReplyTimeout();
    void onSettled();
    void onPortError(QSerialPort::SerialPortError error);
    void requestLowLatency();
    QString traceTiming() const;

    QSerialPort m_port;
    QTimer m_replyTimer;
    QTimer m_settleTimer;
    ReplyAssembler m_assembler;
    PortResolver m_resolver;
    QString m_portName;
    QString m_device;
    QString m_portError;
    std::chrono::milliseconds m_replyTime = kDefaultReplyTime;
    SerialLatency *m_latency = nullptr;
    bool m_raiseModemLines = false;
    bool m_opening = false;

    Phase m_phase = Phase::Idle;
    LinkCommand m_command;
    QByteArray m_request;
    // Until then a reply to a timed-out request may still come.
    QDeadlineTimer m_settle{0};
    qint64 m_unwritten = 0;
    QElapsedTimer m_clock;
    qint64 m_sentAtMs = -1;
};
