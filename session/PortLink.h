#pragma once

#include "session/CommObject.h"
#include "wire/LinkCommand.h"
#include "wire/LinkReply.h"

#include <QChar>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>

// The session's serial link: owns the communication object, runs one exchange at a time and
// knows whether the port is held open between jobs. It decides nothing about replies.
class PortLink : public QObject {
    Q_OBJECT
public:
    using CommFactory = std::function<CommObject *()>;
    using ReplyHandler = std::function<void(const LinkReply &)>;

    explicit PortLink(CommFactory factory, QObject *parent = nullptr);
    ~PortLink() override;

    void setPortName(const QString &portName)
    {
        if (portName != m_portName)
            m_reopen = true;
        m_portName = portName;
    }
    // Kept open: a port left open between checks and after jobs is used as it is; it is opened
    // again only once it was closed (a fault, a device gone, a new port name). Off by default: the
    // port is opened afresh for each check and job and closed after it.
    void setKeepOpen(bool keep) { m_keepOpen = keep; }
    bool keepsOpen() const { return m_keepOpen; }
    QString portName() const { return m_portName; }

    // A new communication object (the old one releases its port first), set up and opened
    // twice; true when the second open succeeded. Kept open, an open port is used as it is.
    bool bringUp(std::chrono::milliseconds replyTime);
    // Drops what the port holds unread, then sends; the reply goes to handler, once, later.
    void exchange(const LinkCommand &command, ReplyHandler handler);
    // The pending reply, if any, goes nowhere.
    void forgetReply() { m_handler = nullptr; }
    // Gives up a request that has not gone on the line yet; one on the line runs to its reply.
    void abort();
    void closePort();

    // The port is held open between jobs: the next job needs no new bring-up.
    bool isLinkHeld() const { return m_held; }
    // Holds the link for a job: the port is opened afresh unless already held.
    void hold();
    // A job ended normally: the held port is closed.
    void releaseHold();
    // The operator refused to close the program: a link released for the question is held again.
    void resumeHold();
    // The console holds the port open for converter traffic (set by the checks, cleared at the
    // end of a job).
    bool isLinkActive() const { return m_active; }
    void setLinkActive(bool active) { m_active = active; }

    // Remembers the device and the port error of the object now, for messages later.
    void noteDevice();
    QString lastDevice() const { return m_lastDevice; }
    // A new job starts: the station and port error seen belong to the job before.
    void forgetLastJob()
    {
        m_stationSeen = QChar();
        m_lastPortError.clear();
    }
    QString lastPortError() const { return m_lastPortError; }
    // The station address the converter answered with last; null before any reply.
    QChar stationSeen() const { return m_stationSeen; }
    CommObject *comm() const { return m_com; }

    // The program ends: no reply is handed on any more, the port is closed.
    void shutdown();

private:
    bool keptOpen() const;
    void adopt(CommObject *com);
    void releaseComm();
    void onReplied(const LinkReply &reply);

    CommFactory m_factory;
    QPointer<CommObject> m_com;
    QString m_portName;
    ReplyHandler m_handler;
    bool m_held = false;
    bool m_active = false;
    bool m_keepOpen = false;
    bool m_reopen = false;  // the port name changed since the object was brought up
    bool m_ending = false;
    QString m_lastDevice;
    QString m_lastPortError;
    QChar m_stationSeen;
};
