#pragma once

#include "wire/LinkCommand.h"
#include "wire/LinkReply.h"

#include <QObject>
#include <QString>
#include <chrono>

// The operations the console uses on its communication object. An exchange is started by
// Transact and answered later by the replied signal, exactly once, never from inside Transact;
// nothing here waits.
class CommObject : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CommObject() override = default;

    // Sends the command; replied() follows when the reply is complete, bad, late or impossible.
    // A Transact while another exchange is in flight is answered with Failure::Busy.
    virtual void Transact(const LinkCommand &command) = 0;
    // Discard whatever arrived and was not read (a late reply must not answer the next request).
    virtual void discardUnread() = 0;
    // Reset the reply assembly.
    virtual void resetReplyAssembly() = 0;
    // Harmless on a closed port; an exchange in flight is answered with Failure::PortLost.
    virtual void ClosePort() = 0;
    // Reply time for the whole reply, counted from the end of the request.
    virtual void setTimingValue(std::chrono::milliseconds replyTime) = 0;
    // True when the port is open and usable; True again on a port that is already open.
    virtual bool OpenPort() = 0;
    // "COM1" to "COM8", or a device path.
    virtual void setPortName(const QString &portName) = 0;
    // True asks for DTR and RTS raised after opening.
    virtual void setOpenOption(bool raiseModemLines) = 0;

    // Gives up a request that has not gone on the line yet (it waits for a late reply to pass);
    // it is answered with Failure::Aborted. One already sent runs to its reply.
    virtual void Abort() {}
    // True from Transact until its replied().
    virtual bool isBusy() const = 0;
    // The device last tried and why it could not be opened or was lost; empty when fine.
    virtual QString deviceName() const { return {}; }
    virtual QString portError() const { return {}; }
    // The port is open now (false when the object cannot tell).
    virtual bool isPortOpen() const { return false; }

Q_SIGNALS:
    void replied(const LinkReply &reply);
};
