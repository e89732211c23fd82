/*
 * Owns one communication object made by the factory and routes its replied signal to a single
 * stored handler, so only one reply handler waits at a time. bringUp either reuses a port that is
 * kept open or swaps in a fresh object, sets it up and opens it; exchange then clears leftovers
 * and sends. hold, releaseHold and resumeHold track whether the port stays open between jobs.
 * shutdown and the destructor set m_ending, after which onReplied passes nothing on.
 */
#include "session/PortLink.h"

#include <QTimer>
#include <utility>

PortLink::PortLink(CommFactory factory, QObject *parent)
    : QObject(parent),
      m_factory(std::move(factory))
{
    qRegisterMetaType<LinkReply>();
    // The communication object exists from the window's load on, as it always has.
    if (m_factory)
        adopt(m_factory());
}

PortLink::~PortLink()
{
    // Set before ClosePort, so a failure answer that closing queues is dropped by onReplied.
    m_ending = true;
    if (m_com)
        m_com->ClosePort();
}

void PortLink::adopt(CommObject *com)
{
    m_com = com;
    if (!m_com)
        return;
    m_com->setParent(this);
    connect(m_com, &CommObject::replied, this, &PortLink::onReplied);
}

void PortLink::releaseComm()
{
    if (!m_com)
        return;
    // Cut first so a failure the old object still has queued cannot reach the next exchange's
    // handler.
    disconnect(m_com, nullptr, this, nullptr);
    m_com->ClosePort();
    // It may be the sender of the reply being handled now.
    m_com->deleteLater();
    m_com = nullptr;
}

bool PortLink::bringUp(std::chrono::milliseconds replyTime)
{
    if (keptOpen()) {
        m_com->setTimingValue(replyTime);
        return true;
    }
    m_reopen = false;
    releaseComm();
    adopt(m_factory ? m_factory() : nullptr);
    if (!m_com)
        return false;
    m_com->setPortName(m_portName);
    m_com->setTimingValue(replyTime);
    m_com->setOpenOption(true);
    m_com->ClosePort();
    m_com->OpenPort();
    // Only the second open's result counts; the first may fail while the device settles.
    return m_com->OpenPort();
}

void PortLink::exchange(const LinkCommand &command, ReplyHandler handler)
{
    m_handler = std::move(handler);
    if (!m_com) {
        // Answered on a later event-loop turn, as a real reply would be, never before exchange
        // returns.
        QTimer::singleShot(0, this,
                           [this] { onReplied(LinkReply::failed(LinkReply::Failure::NotOpen)); });
        return;
    }
    m_com->discardUnread();
    m_com->resetReplyAssembly();
    m_com->Transact(command);
}

void PortLink::onReplied(const LinkReply &reply)
{
    if (m_ending || !m_handler)
        return;
    // A reply without a station keeps the one seen before.
    if (!reply.station.isNull())
        m_stationSeen = reply.station;
    // The handler may start the next exchange, which sets a handler of its own.
    const ReplyHandler handler = std::exchange(m_handler, nullptr);
    handler(reply);
}

void PortLink::abort()
{
    if (m_com)
        m_com->Abort();
}

void PortLink::closePort()
{
    if (m_com)
        m_com->ClosePort();
}

bool PortLink::keptOpen() const { return m_keepOpen && !m_reopen && m_com && m_com->isPortOpen(); }

void PortLink::hold()
{
    if (m_held)
        return;
    m_held = true;
    // A port kept open is used as it is; otherwise it is reopened.
    if (m_com && !keptOpen()) {
        m_com->ClosePort();
        m_com->OpenPort();
    }
    m_active = true;
}

void PortLink::releaseHold()
{
    if (!m_held)
        return;
    m_held = false;
    m_active = false;
    if (!m_keepOpen)
        closePort();
}

void PortLink::resumeHold()
{
    m_held = true;
    if (m_com)
        m_com->OpenPort();
}

void PortLink::noteDevice()
{
    if (!m_com)
        return;
    m_lastDevice = m_com->deviceName();
    m_lastPortError = m_com->portError();
}

void PortLink::shutdown()
{
    m_ending = true;
    m_held = false;
    m_handler = nullptr;
    closePort();
}
