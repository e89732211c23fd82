#include "session/LNZCom.h"

#include "platform/MessageCatalogue.h"
#include "session/DriverSerialLatency.h"
#include "session/PortLockOwner.h"
#include "wire/LinkFrame.h"

#include <QFileInfo>

Q_LOGGING_CATEGORY(lcSerial, "kurvix.serial", QtInfoMsg)

namespace {
// The child timer that carries a failure to the caller on a later event-loop turn.
const QString kQueuedAnswer = QStringLiteral("queuedAnswer");

QTimer *queuedAnswer(const QObject *owner)
{
    return owner->findChild<QTimer *>(kQueuedAnswer, Qt::FindDirectChildrenOnly);
}

DriverSerialLatency g_driverLatency;
}  // namespace

LNZCom::LNZCom(PortResolver resolver, QObject *parent)
    : CommObject(parent),
      m_resolver(std::move(resolver)),
      m_latency(&g_driverLatency)
{
    m_replyTimer.setSingleShot(true);
    m_replyTimer.setTimerType(Qt::PreciseTimer);
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_replyTimer, &QTimer::timeout, this, &LNZCom::onReplyTimeout);
    connect(&m_settleTimer, &QTimer::timeout, this, &LNZCom::onSettled);
    connect(&m_port, &QSerialPort::readyRead, this, &LNZCom::onReadyRead);
    connect(&m_port, &QSerialPort::bytesWritten, this, &LNZCom::onBytesWritten);
    connect(&m_port, &QSerialPort::errorOccurred, this, &LNZCom::onPortError);
}

LNZCom::~LNZCom()
{
    m_replyTimer.stop();
    m_settleTimer.stop();
    if (m_port.isOpen())
        m_port.close();
}

void LNZCom::Transact(const LinkCommand &command)
{
    if (m_phase != Phase::Idle) {
        qCDebug(lcSerial) << "refused: another exchange is waiting for its reply";
        // Answers this caller without ending the exchange in flight.
        QTimer::singleShot(0, this,
                           [this] { Q_EMIT replied(LinkReply::failed(LinkReply::Failure::Busy)); });
        return;
    }
    m_command = command;
    m_phase = Phase::Waiting;
    if (!m_port.isOpen()) {
        qCDebug(lcSerial) << "refused: port not open";
        answerLater(LinkReply::Failure::NotOpen);
        return;
    }
    m_request = command.encode();
    if (m_request.isEmpty()) {
        qCDebug(lcSerial) << "refused: request fields not of their form";
        answerLater(LinkReply::Failure::Unsendable);
        return;
    }
    if (!m_settle.hasExpired()) {
        // A converter that answered too late may still be answering; its reply could pass for
        // this request's. The line gets the rest of one reply time to fall quiet first.
        m_phase = Phase::Settling;
        m_settleTimer.start(std::chrono::duration_cast<std::chrono::milliseconds>(
            m_settle.remainingTimeAsDuration()));
        return;
    }
    send();
}

void LNZCom::Abort()
{
    if (m_phase == Phase::Settling) {
        qCDebug(lcSerial) << "request given up before it was sent";
        answerLater(LinkReply::Failure::Aborted);
    }
}

void LNZCom::onSettled()
{
    if (m_phase != Phase::Settling)
        return;
    qCDebug(lcSerial) << "waited for a late reply to pass";
    m_settle = QDeadlineTimer(0);
    discardInput();
    m_assembler.reset();
    m_phase = Phase::Waiting;
    if (!m_port.isOpen()) {
        finish(LinkReply::failed(LinkReply::Failure::PortLost));
        return;
    }
    send();
}

void LNZCom::send()
{
    // A finished reply belongs to the exchange before; only a partial one is left to
    // resetReplyAssembly.
    if (m_assembler.state() != ReplyAssembler::State::Incomplete)
        m_assembler.reset();
    m_unwritten = m_request.size();
    m_sentAtMs = -1;
    m_clock.start();
    qCDebug(lcSerial).noquote() << "TX" << LinkFrame::hex(m_request);
    if (m_port.write(m_request) != m_request.size()) {
        qCDebug(lcSerial).noquote() << "write failed:" << m_port.errorString();
        answerLater(LinkReply::Failure::PortLost);
        return;
    }
    m_replyTimer.start(kWriteAllowance + m_replyTime);
    // Out now, not after whatever the event loop would run before the write notifier.
    m_port.flush();
}

void LNZCom::answerLater(LinkReply::Failure why)
{
    m_replyTimer.stop();
    m_settleTimer.stop();
    // The first failure answers; a second one (a close after a refused request) must not stay
    // queued and answer the next exchange.
    if (queuedAnswer(this))
        return;
    auto *answer = new QTimer(this);
    answer->setObjectName(kQueuedAnswer);
    answer->setSingleShot(true);
    connect(answer, &QTimer::timeout, this, [this, why] { finish(LinkReply::failed(why)); });
    answer->start(0);
}

void LNZCom::finish(const LinkReply &reply)
{
    // The exchange ends here: an answer still queued for it is void.
    if (QTimer *queued = queuedAnswer(this)) {
        queued->stop();
        queued->setObjectName(QString());
        queued->deleteLater();
    }
    m_phase = Phase::Idle;
    m_replyTimer.stop();
    m_settleTimer.stop();
    if (reply.failure == LinkReply::Failure::TimedOut)
        m_settle = QDeadlineTimer(m_replyTime);
    if (reply.none() && reply.failure != LinkReply::Failure::NotOpen &&
        reply.failure != LinkReply::Failure::Unsendable)
        qCDebug(lcSerial).noquote() << "no reply:" << reply.describe() << "after" << traceTiming();
    Q_EMIT replied(reply);
}

void LNZCom::discardInput()
{
    if (!m_port.isOpen())
        return;
    const qint64 pending = m_port.bytesAvailable();
    m_port.clear(QSerialPort::Input);
    m_port.readAll();
    if (pending > 0)
        qCDebug(lcSerial) << "discarded" << pending << "unread bytes";
}

void LNZCom::discardUnread()
{
    // Inside an exchange the input holds that exchange's reply: leave it alone.
    if (m_phase == Phase::Idle)
        discardInput();
}

void LNZCom::resetReplyAssembly()
{
    if (m_phase == Phase::Idle)
        m_assembler.reset();
}

void LNZCom::ClosePort()
{
    if (m_port.isOpen()) {
        m_port.close();
        qCDebug(lcSerial).noquote() << "closed" << m_port.portName();
    }
    if (m_phase != Phase::Idle)
        answerLater(LinkReply::Failure::PortLost);
}

void LNZCom::setTimingValue(std::chrono::milliseconds replyTime)
{
    m_replyTime = std::max(replyTime, std::chrono::milliseconds(0));
}

bool LNZCom::OpenPort()
{
    if (m_port.isOpen())
        return true;
    m_device = m_resolver ? m_resolver(m_portName) : m_portName;
    if (m_device.isEmpty()) {
        m_portError = QStringLiteral("no device for the port");
        qCDebug(lcSerial).noquote() << "no device for port" << m_portName;
        return false;
    }
    m_port.setPortName(m_device);
    m_port.setBaudRate(kBaudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);

    m_opening = true;
    const bool opened = m_port.open(QIODevice::ReadWrite);
    // A port another program holds is said to be in use, by whom where the lock file says.
    m_portError = opened ? QString() : PortLockOwner::openError(m_device, m_port.errorString());
    if (opened)
        requestLowLatency();
    // A port that cannot drive modem lines (pseudo-terminal, some adapters) is still usable.
    if (opened && m_raiseModemLines) {
        if (!m_port.setDataTerminalReady(true) || !m_port.setRequestToSend(true))
            qCDebug(lcSerial) << "modem lines not raised (not supported by this port)";
    }
    m_port.clearError();
    m_opening = false;

    if (opened)
        qCDebug(lcSerial).noquote() << "opened" << m_portName << "as" << m_device;
    else
        qCDebug(lcSerial).noquote()
            << "cannot open" << m_portName << "as" << m_device << ":" << m_portError;
    return opened;
}

void LNZCom::setPortName(const QString &portName) { m_portName = portName; }

void LNZCom::setOpenOption(bool raiseModemLines) { m_raiseModemLines = raiseModemLines; }

void LNZCom::setLatencyControl(SerialLatency *latency)
{
    m_latency = latency ? latency : &g_driverLatency;
}

void LNZCom::requestLowLatency()
{
    // A USB adapter otherwise holds each reply's bytes for its latency timer; a port whose
    // driver has no such setting works as it is.
    const SerialLatency::Answer low = m_latency->requestLow(m_port.handle());
    if (low.granted)
        qCDebug(lcSerial).noquote() << "low latency set on" << m_device;
    else
        qCDebug(lcSerial).noquote()
            << "low latency not set on" << m_device << ":" << low.why << "- going on without it";
}

void LNZCom::onReadyRead()
{
    // Outside an exchange the bytes stay in the port for the next exchange to discard; an
    // exchange already answered with a failure takes no reply either.
    if (m_phase != Phase::Waiting || queuedAnswer(this))
        return;
    ReplyAssembler::State state = m_assembler.feed(m_port.readAll());
    // A late reply to an earlier request can still arrive; when its shape cannot answer this
    // request (data on a write, none on a read) it is not taken for the answer.
    while (state == ReplyAssembler::State::Complete && !answersRequest(m_assembler.reply())) {
        qCDebug(lcSerial).noquote() << "RX" << LinkFrame::hex(m_assembler.frame())
                                    << "dropped: not a reply to this request";
        state = m_assembler.skipReply();
    }
    switch (state) {
    case ReplyAssembler::State::Complete:
        qCDebug(lcSerial).noquote()
            << "RX" << LinkFrame::hex(m_assembler.frame()) << "ok," << traceTiming();
        finish(LinkReply::decode(m_assembler.reply()));
        break;
    case ReplyAssembler::State::BadBcc:
        qCDebug(lcSerial).noquote()
            << "RX" << LinkFrame::hex(m_assembler.frame()) << "bad BCC," << traceTiming();
        finish(LinkReply::failed(LinkReply::Failure::BadBcc));
        break;
    case ReplyAssembler::State::Incomplete:
        break;
    }
}

void LNZCom::onBytesWritten(qint64 bytes)
{
    if (m_phase != Phase::Waiting || m_sentAtMs >= 0)
        return;
    m_unwritten -= bytes;
    if (m_unwritten <= 0) {
        m_sentAtMs = m_clock.elapsed();
        m_replyTimer.start(m_replyTime);
    }
}

void LNZCom::onReplyTimeout()
{
    if (m_phase != Phase::Waiting)
        return;
    // A request still stuck in the output must not reach the converter after we gave up on it.
    if (m_sentAtMs < 0 && m_port.isOpen())
        m_port.clear(QSerialPort::Output);
    finish(LinkReply::failed(LinkReply::Failure::TimedOut));
}

void LNZCom::onPortError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || m_opening)
        return;
    qCDebug(lcSerial).noquote() << "port error" << error << m_port.errorString();
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError &&
        error != QSerialPort::WriteError)
        return;
    // A read that ends (the device hung up) or a resource lost is a device gone: unplugged,
    // switched off, a simulator ended. Its system text is a left-over of some earlier call
    // ("Inappropriate ioctl for device"), so it is said in words of our own.
    const bool gone = error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
                      !QFileInfo::exists(m_device);
    m_portError = gone ? MessageCatalogue::text(MessageId::DeviceGone) : m_port.errorString();
    // The device is gone or broken: closing lets the next OpenPort find out afresh.
    if (m_port.isOpen())
        m_port.close();
    // Later: the error can come from inside Transact (a write to a device already gone).
    if (m_phase != Phase::Idle)
        answerLater(LinkReply::Failure::PortLost);
}

// Built only when tracing is on: qCDebug evaluates nothing otherwise.
QString LNZCom::traceTiming() const
{
    const qint64 elapsed = m_clock.elapsed();
    QString text = QStringLiteral("%1 ms, ").arg(elapsed);
    text += m_sentAtMs < 0 ? QStringLiteral("request not fully written")
                           : QStringLiteral("%1 ms after sending").arg(elapsed - m_sentAtMs);
    if (m_assembler.discarded() > 0)
        text += QStringLiteral(", %1 noise bytes dropped").arg(m_assembler.discarded());
    return text;
}

bool LNZCom::answersRequest(const QString &reply) const
{
    if (reply.isEmpty() || reply.at(0) != QLatin1Char(LinkFrame::ACK))
        return true;
    const bool carriesData = reply.size() == 4 + LinkFrame::kDataLength;
    return carriesData == m_command.repliesWithData();
}
