#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Gathers a converter reply from bytes arriving in any chunking and checks its BCC.
//
// Bytes before a leading ACK, NAK or ESC are line noise and are dropped; a lead whose frame does
// not have the shape of a reply (ETX not where a reply puts it) is taken for noise too, so a
// stray control byte cannot hide the real reply behind it. A frame of the right shape with a
// wrong BCC is a failure, final until reset().
class ReplyAssembler {
public:
    enum class State { Incomplete, Complete, BadBcc };

    // Adds bytes and says where the reply stands. Once Complete or BadBcc, more bytes change
    // nothing until reset().
    State feed(QByteArrayView bytes);
    State state() const { return m_state; }
    // From the leading control char up to and including ETX, BCC removed; empty unless Complete.
    QString reply() const { return m_reply; }
    // The whole frame as it arrived (with its BCC) once Complete or BadBcc, for traces.
    QByteArray frame() const { return m_frame; }
    // Noise bytes dropped since the last reset().
    int discarded() const { return m_discarded; }
    void reset();
    // Drops a complete reply that turned out not to be the one awaited and goes on with the bytes
    // that arrived behind it.
    State skipReply();

private:
    State scan();

    QByteArray m_buffer;
    QByteArray m_frame;
    QString m_reply;
    State m_state = State::Incomplete;
    int m_discarded = 0;
};
