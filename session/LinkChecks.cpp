#include "session/LinkChecks.h"

#include "session/PortLink.h"
#include "wire/LinkCommand.h"

LinkChecks::LinkChecks(PortLink &link, QObject *parent)
    : QObject(parent),
      m_link(link)
{
}

// ---- connection check -------------------------------------------------------------------

void LinkChecks::communicate()
{
    if (!m_link.bringUp(kCheckTiming)) {
        m_online = false;
        endCheck(true);
        return;
    }
    m_link.exchange(LinkCommand::read(kCheckCommNo),
                    [this](const LinkReply &reply) { onCheckReply(reply); });
}

void LinkChecks::onCheckReply(const LinkReply &reply)
{
    // Only the verdict counts; the data is not examined.
    m_online = reply.accepted();
    if (m_online)
        m_link.setLinkActive(true);
    endCheck(!m_online);
}

void LinkChecks::endCheck(bool closePort)
{
    m_link.noteDevice();
    if (closePort)
        m_link.closePort();
    Q_EMIT exchangeMark(LinkReply::Mark::Clear);
    Q_EMIT connectionChecked(m_online);
}

// ---- identification check -----------------------------------------------------------------

void LinkChecks::communicate1()
{
    if (!m_link.bringUp(kJobTiming)) {
        m_link.closePort();
        m_online = false;
        m_modelMismatch = false;
        m_modelCode = 0;  // no converter: nothing of the one before holds
        Q_EMIT exchangeMark(LinkReply::Mark::Clear);
        endIdentification();
        return;
    }
    m_link.exchange(LinkCommand::write(kEnablingCommNo, kEnablingCode),
                    [this](const LinkReply &reply) { onEnablingReply(reply); });
}

void LinkChecks::onEnablingReply(const LinkReply &reply)
{
    // The check goes on whatever the verdict; no reply leaves the panel as it was.
    const LinkReply::Mark mark = reply.mark();
    if (mark != LinkReply::Mark::Clear)
        Q_EMIT exchangeMark(mark);
    Q_EMIT exchangeMark(LinkReply::Mark::Clear);
    m_link.exchange(LinkCommand::modelQuery(kModelCommNo),
                    [this](const LinkReply &reply) { onModelReply(reply); });
}

void LinkChecks::onModelReply(const LinkReply &reply)
{
    if (reply.accepted()) {
        m_link.setLinkActive(true);
        Q_EMIT exchangeMark(LinkReply::Mark::Ok);
        // Only four hex digits are a model code; anything else counts as another model.
        m_modelCode = reply.value.value_or(0);
        m_online = reply.value == kSupportedModel;
        m_modelMismatch = !m_online;
    } else if (reply.verdict == LinkReply::Verdict::NotServed) {
        // Not answered by this unit: the flags keep what the last check left.
        Q_EMIT exchangeMark(LinkReply::Mark::Ng);
    } else if (reply.none() && reply.text.isEmpty()) {
        // No answer: the port stays open.
        m_online = false;
        m_modelMismatch = false;
        m_modelCode = 0;
    } else {
        Q_EMIT exchangeMark(LinkReply::Mark::Ng);
        m_link.closePort();
        m_online = false;
        m_modelCode = 0;
    }
    Q_EMIT exchangeMark(LinkReply::Mark::Clear);
    endIdentification();
}

void LinkChecks::endIdentification()
{
    m_link.noteDevice();
    Q_EMIT identified();
}
