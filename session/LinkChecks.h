#pragma once

#include "wire/LinkReply.h"

#include <QObject>
#include <chrono>

class PortLink;

// The two checks that decide whether the console may talk to the converter: the connection
// check of start-up (one read) and the identification check before each bulk command (the
// enabling write, then the model read). Each brings the port up anew; neither shows anything.
class LinkChecks : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCheckTiming{200};  // connection check
    static constexpr std::chrono::milliseconds kJobTiming{300};    // identification and jobs
    static constexpr qint16 kSupportedModel = 1428;
    static constexpr quint16 kCheckCommNo = 0x0050;
    static constexpr quint16 kEnablingCommNo = 0x0000;
    static constexpr qint16 kEnablingCode = 0x4827;
    static constexpr quint16 kModelCommNo = 0x0030;

    explicit LinkChecks(PortLink &link, QObject *parent = nullptr);

    // The connection check; connectionChecked() when it is over.
    void communicate();
    // The identification check; identified() when it is over, the flags below tell how.
    void communicate1();

    // The converter answered and, after an identification check, is the supported model.
    bool isOnline() const { return m_online; }
    // The last identification check read another model code.
    bool modelMismatch() const { return m_modelMismatch; }
    qint16 modelCode() const { return m_modelCode; }
    // A wrong model is told once: the bulk command that reports it clears the flag.
    void clearModelMismatch() { m_modelMismatch = false; }
    // The program ends.
    void setOffline() { m_online = false; }

Q_SIGNALS:
    // The verdict of an exchange for the status panel; Clear ends its moment.
    void exchangeMark(LinkReply::Mark mark);
    void connectionChecked(bool online);
    void identified();

private:
    void onCheckReply(const LinkReply &reply);
    void endCheck(bool closePort);
    void onEnablingReply(const LinkReply &reply);
    void onModelReply(const LinkReply &reply);
    void endIdentification();

    PortLink &m_link;
    bool m_online = false;
    bool m_modelMismatch = false;
    qint16 m_modelCode = 0;
};
