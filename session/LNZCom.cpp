#include "session/LNZCom.h"

#include "wire/LinkFrame.h"

#include <QEventLoop>

Q_LOGGING_CATEGORY(lcSerial, "kurvix.serial", QtInfoMsg)

LNZCom::LNZCom(PortResolver resolver)
    : m_resolver(std::move(resolver))
{
    m_replyTimer.setSingleShot(true);
    m_replyTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_replyTimer, &QTimer::timeout, &m_replyTimer, [this] { onReplyTimeout(); });
    QObject::connect(&m_port, &QSerialPort::readyRead, &m_port, [this] { onReadyRead(); });
    QObject::connect(&m_port, &QSerialPort::bytesWritten, &m_port,
                     [this](qint64 bytes) { onBytesWritten(bytes); });
    QObject::connect(&m_port, &QSerialPort::errorOccurred, &m_port,
                     [this](QSerialPort::SerialPortError error) { onPortError(error); });
}

LNZCom::~LNZCom()
{
    *m_alive = false;
    if (m_waitLoop)
        m_waitLoop->quit();
    if (m_settleLoop)
        m_settleLoop->quit();
    m_replyTimer.stop();
    if (m_port.isOpen())
        m_port.close();
}

QString LNZCom::Transact(QString &stAdr, QString &Subadr, QString &Commod, QString &CommNo,
                         QString &Commdata, qint16 &retn)
{
    Q_UNUSED(retn);  // nothing on the line carries it
    if (m_waitLoop || m_settleLoop) {
        qCDebug(lcSerial) << "refused: another exchange is waiting for its reply";
        return {};
    }
    if (!m_port.isOpen()) {
        qCDebug(lcSerial) << "refused: port not open";
        return {};
    }
    const QByteArray request = LinkFrame::encodeRequest(stAdr, Subadr, Commod, CommNo, Commdata);
    if (request.isEmpty()) {
        qCDebug(lcSerial).noquote() << "refused: request fields not of their form:" << stAdr
                                    << Subadr << Commod << CommNo << Commdata;
        return {};
    }
    m_expectData = Commod == QLatin1String(" ") || Commod == QLatin1String("a");
    // A finished reply belongs to the exchange before; only a partial one is left to PrepareSecond.
    if (m_assembler.state() != ReplyAssembler::State::Incomplete)
        m_assembler.reset();

    QEventLoop loop;
    m_waitLoop = &loop;
    m_outcome = Outcome::Waiting;
    m_unwritten = request.size();
    m_sentAtMs = -1;
    m_clock.start();
    qCDebug(lcSerial).noquote() << "TX" << LinkFrame::hex(request);
    if (m_port.write(request) != request.size()) {
        m_waitLoop = nullptr;
        qCDebug(lcSerial).noquote() << "write failed:" << m_port.errorString();
        return {};
    }
    m_replyTimer.start(kWriteAllowance + m_replyTime);
    // Out now, not after whatever the event loop would run before the write notifier.
    m_port.flush();

    const std::shared_ptr<bool> alive = m_alive;
    if (m_outcome == Outcome::Waiting)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!*alive)
        return {};
    m_waitLoop = nullptr;
    m_replyTimer.stop();

    if (m_outcome == Outcome::Replied) {
        qCDebug(lcSerial).noquote()
            << "RX" << LinkFrame::hex(m_assembler.frame()) << "ok," << traceTiming();
        return m_assembler.reply();
    }
    if (m_outcome == Outcome::BadReply)
        qCDebug(lcSerial).noquote()
            << "RX" << LinkFrame::hex(m_assembler.frame()) << "bad BCC," << traceTiming();
    else
        qCDebug(lcSerial).noquote()
            << "no reply:" << outcomeName(m_outcome) << "after" << traceTiming();
    if (m_outcome == Outcome::TimedOut)
        m_settle = QDeadlineTimer(m_replyTime);
    // A request still stuck in the output must not reach the converter after we gave up on it.
    if (m_sentAtMs < 0 && m_port.isOpen())
        m_port.clear(QSerialPort::Output);
    return {};
}

void LNZCom::PrepareFirst()
{
    // Inside another exchange's wait the input holds that exchange's reply: leave it alone.
    if (m_waitLoop || m_settleLoop || !m_port.isOpen())
        return;
    settleAfterTimeout();
    if (!m_port.isOpen())
        return;
    const qint64 pending = m_port.bytesAvailable();
    m_port.clear(QSerialPort::Input);
    m_port.readAll();
    if (pending > 0)
        qCDebug(lcSerial) << "discarded" << pending << "unread bytes";
}

void LNZCom::PrepareSecond()
{
    if (m_waitLoop)
        return;
    m_assembler.reset();
}

// A converter that answered too late may still be answering. Its reply could arrive during the
// next exchange and, for two reads in a row, would pass for the next item's value; so the line is
// given one more reply time to fall quiet, and whatever came is thrown away.
void LNZCom::settleAfterTimeout()
{
    if (m_settle.hasExpired())
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(
        std::chrono::duration_cast<std::chrono::milliseconds>(m_settle.remainingTimeAsDuration()));
    m_settleLoop = &loop;
    const std::shared_ptr<bool> alive = m_alive;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!*alive)
        return;
    m_settleLoop = nullptr;
    m_settle = QDeadlineTimer(0);
    qCDebug(lcSerial) << "waited for a late reply to pass";
}

void LNZCom::ClosePort()
{
    if (m_settleLoop)
        m_settleLoop->quit();
    if (m_port.isOpen()) {
        m_port.close();
        qCDebug(lcSerial).noquote() << "closed" << m_port.portName();
    }
    if (m_waitLoop)
        endWait(Outcome::Closed);
}

void LNZCom::setTimingValue(int milliseconds)
{
    m_replyTime = std::chrono::milliseconds(qMax(0, milliseconds));
}

bool LNZCom::OpenPort()
{
    if (m_port.isOpen())
        return true;
    const QString device = m_resolver ? m_resolver(m_portName) : m_portName;
    if (device.isEmpty()) {
        qCDebug(lcSerial).noquote() << "no device for port" << m_portName;
        return false;
    }
    m_port.setPortName(device);
    m_port.setBaudRate(kBaudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);

    m_opening = true;
    const bool opened = m_port.open(QIODevice::ReadWrite);
    const QString why = m_port.errorString();
    // A port that cannot drive modem lines (pseudo-terminal, some adapters) is still usable.
    if (opened && m_raiseModemLines) {
        if (!m_port.setDataTerminalReady(true) || !m_port.setRequestToSend(true))
            qCDebug(lcSerial) << "modem lines not raised (not supported by this port)";
    }
    m_port.clearError();
    m_opening = false;

    if (opened)
        qCDebug(lcSerial).noquote() << "opened" << m_portName << "as" << device;
    else
        qCDebug(lcSerial).noquote() << "cannot open" << m_portName << "as" << device << ":" << why;
    return opened;
}

void LNZCom::setPortName(const QString &portName) { m_portName = portName; }

QString LNZCom::ReplyField(QString &reply, int position)
{
    return LinkFrame::replyField(reply, position);
}

void LNZCom::setOpenOption(bool raiseModemLines) { m_raiseModemLines = raiseModemLines; }

void LNZCom::onReadyRead()
{
    // Outside an exchange the bytes stay in the port for PrepareFirst to discard.
    if (!m_waitLoop)
        return;
    ReplyAssembler::State state = m_assembler.feed(m_port.readAll());
    // A late reply to an earlier request can arrive after PrepareFirst; when its shape cannot
    // answer this request (data on a write, none on a read) it is not taken for the answer.
    while (state == ReplyAssembler::State::Complete && !answersRequest(m_assembler.reply())) {
        qCDebug(lcSerial).noquote() << "RX" << LinkFrame::hex(m_assembler.frame())
                                    << "dropped: not a reply to this request";
        state = m_assembler.skipReply();
    }
    switch (state) {
    case ReplyAssembler::State::Complete:
        endWait(Outcome::Replied);
        break;
    case ReplyAssembler::State::BadBcc:
        endWait(Outcome::BadReply);
        break;
    case ReplyAssembler::State::Incomplete:
        break;
    }
}

void LNZCom::onBytesWritten(qint64 bytes)
{
    if (!m_waitLoop || m_sentAtMs >= 0)
        return;
    m_unwritten -= bytes;
    if (m_unwritten <= 0) {
        m_sentAtMs = m_clock.elapsed();
        m_replyTimer.start(m_replyTime);
    }
}

void LNZCom::onReplyTimeout()
{
    if (m_waitLoop)
        endWait(Outcome::TimedOut);
}

void LNZCom::onPortError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || m_opening)
        return;
    qCDebug(lcSerial).noquote() << "port error" << error << m_port.errorString();
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError &&
        error != QSerialPort::WriteError)
        return;
    if (m_settleLoop)
        m_settleLoop->quit();
    // The device is gone or broken: closing lets the next OpenPort find out afresh.
    if (m_port.isOpen())
        m_port.close();
    if (m_waitLoop)
        endWait(Outcome::PortFailed);
}

void LNZCom::endWait(Outcome outcome)
{
    if (m_outcome != Outcome::Waiting)
        return;
    m_outcome = outcome;
    m_replyTimer.stop();
    m_waitLoop->quit();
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

const char *LNZCom::outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Waiting:
        return "waiting";
    case Outcome::Replied:
        return "replied";
    case Outcome::BadReply:
        return "bad BCC";
    case Outcome::TimedOut:
        return "time-out";
    case Outcome::PortFailed:
        return "port failed";
    case Outcome::Closed:
        return "port closed";
    }
    return "";
}

bool LNZCom::answersRequest(const QString &reply) const
{
    if (reply.isEmpty() || reply.at(0) != QLatin1Char(LinkFrame::ACK))
        return true;
    const bool carriesData = reply.size() == 4 + LinkFrame::kDataLength;
    return carriesData == m_expectData;
}
