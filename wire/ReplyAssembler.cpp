/*
 * Keeps arriving bytes in a buffer and rescans it on each feed. Noise before a lead is counted and
 * dropped, and so is a lead with no ETX where a reply of its kind puts one. The first frame of the
 * right shape is cut out and its BCC checked. The state reached then stays until reset(), or, for
 * Complete, until skipReply() resumes scanning the bytes left behind the frame.
 */
#include "wire/ReplyAssembler.h"

#include "wire/LinkFrame.h"

#include <cstring>

namespace {
bool isLead(char c) { return c == LinkFrame::ACK || c == LinkFrame::NAK || c == LinkFrame::ESC; }

// Characters between the lead and ETX that a reply of this kind may carry.
bool bodyLengthFits(char lead, qsizetype length)
{
    if (lead == LinkFrame::ACK)
        return length == 2 || length == 2 + LinkFrame::kDataLength;
    return length == 2;
}

// An ACK may carry four data characters, while NAK and ESC carry only their two head characters.
qsizetype longestBody(char lead) { return lead == LinkFrame::ACK ? 2 + LinkFrame::kDataLength : 2; }
}  // namespace

ReplyAssembler::State ReplyAssembler::feed(QByteArrayView bytes)
{
    if (m_state != State::Incomplete)
        return m_state;
    m_buffer.append(bytes);
    m_state = scan();
    return m_state;
}

ReplyAssembler::State ReplyAssembler::scan()
{
    for (;;) {
        qsizetype lead = 0;
        while (lead < m_buffer.size() && !isLead(m_buffer.at(lead)))
            ++lead;
        m_discarded += int(lead);
        m_buffer.remove(0, lead);
        if (m_buffer.isEmpty())
            return State::Incomplete;

        const char kind = m_buffer.at(0);
        const qsizetype limit = 1 + longestBody(kind);
        // The first ETX behind the lead, within the longest reply of its kind.
        const qsizetype window = qMin(m_buffer.size(), limit + 1) - 1;
        const char *body = m_buffer.constData() + 1;
        const void *etxAt =
            window > 0 ? std::memchr(body, LinkFrame::ETX, size_t(window)) : nullptr;
        const qsizetype etx = etxAt ? 1 + (static_cast<const char *>(etxAt) - body) : -1;
        // There is no ETX yet, but the buffer is no longer than the lead plus the longest body, so
        // later bytes may still bring it.
        if (etx < 0 && m_buffer.size() <= limit)
            return State::Incomplete;
        if (etx < 0 || !bodyLengthFits(kind, etx - 1)) {
            // Not a reply after all: drop this lead and look again behind it.
            m_buffer.remove(0, 1);
            ++m_discarded;
            continue;
        }
        // ETX was found, but the two BCC characters have not both arrived yet.
        if (m_buffer.size() < etx + 3)
            return State::Incomplete;

        m_frame = m_buffer.left(etx + 3);
        m_buffer.remove(0, etx + 3);
        const QByteArrayView checked = QByteArrayView(m_frame).sliced(1, etx);
        if (!LinkFrame::hasBcc(checked, QByteArrayView(m_frame).sliced(etx + 1, 2)))
            return State::BadBcc;
        // Keeps the lead and the ETX but not the BCC; Latin-1 maps each byte to one character.
        m_reply = QString::fromLatin1(QByteArrayView(m_frame).first(etx + 1));
        return State::Complete;
    }
}

void ReplyAssembler::reset()
{
    m_buffer.clear();
    m_frame.clear();
    m_reply.clear();
    m_state = State::Incomplete;
    m_discarded = 0;
}

ReplyAssembler::State ReplyAssembler::skipReply()
{
    if (m_state != State::Complete)
        return m_state;
    m_frame.clear();
    m_reply.clear();
    m_state = scan();
    return m_state;
}
