/*
 * Turns the text of a reply, already without its BCC, into a LinkReply according to its lead
 * character, or builds one for an exchange that failed. Either kind is then mapped to a status
 * mark and a short description. A decoded reply keeps failure at None, and a failed one keeps
 * verdict at None. mark() and describe() look at the verdict first and fall back to the failure or
 * the text.
 */
#include "wire/LinkReply.h"

#include "wire/LinkFrame.h"

LinkReply LinkReply::decode(const QString &replyText)
{
    LinkReply reply;
    reply.text = replyText;
    if (replyText.isEmpty())
        return reply;
    const QChar lead = replyText.at(0);
    // The station is taken for any lead, including one that is not recognised.
    if (replyText.size() >= 2)
        reply.station = replyText.at(1);
    if (lead == QLatin1Char(LinkFrame::ACK)) {
        reply.verdict = Verdict::Accepted;
        reply.field = LinkFrame::replyField(replyText, 1);
        // The line carries upper-case digits only; "ff9c" is not a value.
        if (LinkFrame::isUpperHex(reply.field, LinkFrame::kDataLength))
            reply.value = LinkFrame::valueFromHex(reply.field);
    } else if (lead == QLatin1Char(LinkFrame::NAK)) {
        reply.verdict = Verdict::Refused;
        // The code is the third character, after NAK and the station. A '5' there is what
        // keysOperated() tests for.
        if (replyText.size() >= 3)
            reply.code = replyText.at(2);
    } else if (lead == QLatin1Char(LinkFrame::ESC)) {
        reply.verdict = Verdict::NotServed;
    }
    return reply;
}

LinkReply LinkReply::failed(Failure why)
{
    LinkReply reply;
    reply.failure = why;
    return reply;
}

LinkReply::Mark LinkReply::mark() const
{
    switch (verdict) {
    case Verdict::Accepted:
        return Mark::Ok;
    case Verdict::Refused:
    case Verdict::NotServed:
        return Mark::Ng;
    case Verdict::None:
        break;
    }
    // With no verdict, an empty text means nothing came back (Clear), while a text with an unknown
    // lead counts as a bad reply (Ng).
    return text.isEmpty() ? Mark::Clear : Mark::Ng;
}

QString LinkReply::describe() const
{
    switch (verdict) {
    case Verdict::Accepted:
        return QStringLiteral("accepted");
    case Verdict::Refused:
        return QStringLiteral("refused (%1)").arg(code);
    case Verdict::NotServed:
        return QStringLiteral("not served");
    case Verdict::None:
        break;
    }
    switch (failure) {
    case Failure::TimedOut:
        return QStringLiteral("no reply");
    case Failure::BadBcc:
        return QStringLiteral("bad BCC");
    case Failure::PortLost:
        return QStringLiteral("port lost");
    case Failure::NotOpen:
        return QStringLiteral("port not open");
    case Failure::Busy:
        return QStringLiteral("another exchange waiting");
    case Failure::Unsendable:
        return QStringLiteral("request not sendable");
    case Failure::Aborted:
        return QStringLiteral("not sent: aborted");
    case Failure::None:
        break;
    }
    // Reached only when neither a verdict nor a failure is set.
    return text.isEmpty() ? QStringLiteral("no reply") : QStringLiteral("unexpected reply");
}
