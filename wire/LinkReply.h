#pragma once

#include <QMetaType>
#include <QString>
#include <optional>

// A converter reply decoded once, where it leaves the line: the verdict, the refusal code, the
// value it carries; or why there was none.
struct LinkReply {
    enum class Verdict { None, Accepted, Refused, NotServed };
    // Why an exchange yielded no reply.
    enum class Failure { None, TimedOut, BadBcc, PortLost, NotOpen, Busy, Unsendable, Aborted };
    // The verdict as the status panel marks an exchange; Clear is also the panel emptied after it.
    enum class Mark { Clear, Ok, Ng };

    Verdict verdict = Verdict::None;
    Failure failure = Failure::None;
    // The refusal code of a NAK ("5": the converter's keys are operated).
    QChar code;
    // The station address the converter answered with.
    QChar station;
    // Set when an accepted reply carries four upper-case hex digits.
    std::optional<qint16> value;
    // The data field as it came (empty, or four characters).
    QString field;
    // From the lead up to ETX, BCC removed; empty when there was no reply.
    QString text;

    // From the text of a complete reply; a text without a known lead gives no verdict.
    static LinkReply decode(const QString &replyText);
    static LinkReply failed(Failure why);

    bool accepted() const { return verdict == Verdict::Accepted; }
    bool refused() const { return verdict == Verdict::Refused; }
    bool none() const { return verdict == Verdict::None; }
    bool keysOperated() const { return refused() && code == QLatin1Char('5'); }
    // Ok for an accepted reply, Ng for any other reply; Clear when there was none.
    Mark mark() const;
    // Why, in plain words, for traces and reports ("no reply", "refused (5)").
    QString describe() const;
};

Q_DECLARE_METATYPE(LinkReply)
