/*
 * Turns a job report's per-item outcomes into the texts the operator reads and into the job core's
 * verdict. reason() gives one item's cause. spans() folds ascending neighbours with the same cause
 * into one line. failureSpans() and parts() feed it the items not done, and parts() first sorts a
 * download's items into groups. verdict() maps each item's outcome to a job step, next to the
 * expected and read values.
 */
#include "session/JobReport.h"

#include "platform/MessageCatalogue.h"
#include "wire/LinkReply.h"

namespace {
QString t(MessageId id) { return MessageCatalogue::text(id); }

// A refusal for the converter's keys being operated: said as such, never as a refusal code.
bool keysRefusal(QChar code)
{
    // A refused reply is built with the code so that LinkReply's own rule decides whether it means
    // the keys were operated.
    LinkReply reply;
    reply.verdict = LinkReply::Verdict::Refused;
    reply.code = code;
    return reply.keysOperated();
}

constexpr MessageId kMsgNotRead = MessageId::NotRead;
constexpr MessageId kMsgNotWritten = MessageId::NotWritten;
constexpr MessageId kMsgSpan = MessageId::Span;
constexpr MessageId kMsgNotConfirmed = MessageId::NotConfirmed;
constexpr MessageId kMsgNoValidReply = MessageId::NoValidReply;
constexpr MessageId kMsgConfirmedByReadBack = MessageId::ConfirmedByReadBack;
constexpr MessageId kMsgNotReadBack = MessageId::NotReadBack;
}  // namespace

QString JobReport::reason(Item item, QChar code)
{
    switch (item) {
    case Item::NoReply:
        return t(MessageId::NoReply);
    case Item::Unconfirmed:
    case Item::InvalidReply:
        return t(kMsgNoValidReply);
    case Item::Refused:
        if (keysRefusal(code))
            return t(MessageId::ReasonKeys);
        // A refusal without a code shows "?" in place of it.
        return t(MessageId::RefusedWithCode)
            .arg(code.isNull() ? QStringLiteral("?") : QString(code));
    case Item::BadData:
        return t(MessageId::ReplyWithoutValue);
    case Item::PortLost:
        return t(MessageId::PortLost);
    case Item::NotAttempted:
    case Item::Done:
        break;
    }
    // NotAttempted, and any item passed here as Done, read as not sent.
    return t(MessageId::NotSent);
}

QStringList JobReport::spans(const QList<int> &items, const std::function<QString(int)> &reason,
                             QList<int> *sizes)
{
    QStringList list;
    // i starts a span and j moves on while the next item is one higher and has the same reason.
    // Items 3, 4, 5 and 9 with one reason give two lines, with sizes 3 and 1. Items out of order
    // only split into more spans.
    for (int i = 0; i < items.size();) {
        const QString why = reason(items.at(i));
        int j = i;
        while (j + 1 < items.size() && items.at(j + 1) == items.at(j) + 1 &&
               reason(items.at(j + 1)) == why)
            ++j;
        const QString first = PointTable::itemName(items.at(i));
        // A single item is named alone; a run uses the catalogue's span text with its first and
        // last names.
        const QString span =
            i == j ? first : t(kMsgSpan).arg(first, PointTable::itemName(items.at(j)));
        list << span + QStringLiteral(": ") + why;
        if (sizes)
            *sizes << j - i + 1;
        i = j + 1;
    }
    return list;
}

QStringList JobReport::failureSpans(const std::array<Item, PointTable::kSize> &items,
                                    const std::array<QChar, PointTable::kSize> &codes)
{
    // Items are collected in ascending order, so neighbours can share a span.
    QList<int> missing;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        if (items.at(std::size_t(k)) != Item::Done)
            missing << k;
    }
    return spans(missing,
                 [&](int k) { return reason(items.at(std::size_t(k)), codes.at(std::size_t(k))); });
}

QList<JobReport::Part> JobReport::parts() const
{
    // One list per group, indexed by the enum's value, sized up to NotReadBack, its last member.
    QList<QList<int>> members(int(Group::NotReadBack) + 1);
    const bool download = job == Job::Download;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        const Item item = items.at(std::size_t(k));
        // Uploads and read-backs only count items not read.
        if (!download) {
            if (item != Item::Done)
                members[int(Group::NotRead)] << k;
            continue;
        }
        // A write confirmed by the read-back is still Unconfirmed in items, so it is tested first.
        // An item can land in a write group and also in NotReadBack.
        if (confirmedByReadBack(k))
            members[int(Group::ConfirmedByReadBack)] << k;
        else if (item == Item::Unconfirmed)
            members[int(Group::NotConfirmed)] << k;
        else if (item != Item::Done)
            members[int(Group::NotWritten)] << k;
        // A read-back cut short by a cancel is told by its count, not item by item.
        if (verified && end == End::Completed && readItems.at(std::size_t(k)) != Item::Done)
            members[int(Group::NotReadBack)] << k;
    }
    // The write groups give the write's outcome and code; NotReadBack gives the read-back's.
    const auto writeReason = [this](int k) {
        return reason(items.at(std::size_t(k)), codes.at(std::size_t(k)));
    };
    const auto readReason = [this](int k) {
        return reason(readItems.at(std::size_t(k)), readCodes.at(std::size_t(k)));
    };
    QList<Part> list;
    // Groups without items are skipped. The report's order is that of the add calls below, not
    // that of the enum.
    const auto add = [&](Group group, const QString &heading,
                         const std::function<QString(int)> &why) {
        const QList<int> &these = members.at(int(group));
        if (these.isEmpty())
            return;
        Part part{group, heading, {}, {}};
        part.spans = spans(these, why, &part.spanSizes);
        list << part;
    };
    add(Group::NotRead, t(kMsgNotRead), writeReason);
    add(Group::NotConfirmed, t(kMsgNotConfirmed), writeReason);
    add(Group::NotWritten, t(kMsgNotWritten), writeReason);
    // Every confirmed item has the same reason, so any run of consecutive ones joins into one
    // span.
    add(Group::ConfirmedByReadBack, QString(), [](int) { return t(kMsgConfirmedByReadBack); });
    add(Group::NotReadBack, t(kMsgNotReadBack), readReason);
    return list;
}

JobStep JobReport::stepOf(Item item)
{
    switch (item) {
    case Item::NotAttempted:
        return JobStep::NotAttempted;
    case Item::Done:
        return JobStep::Done;
    case Item::NoReply:
        return JobStep::NoReply;
    case Item::Refused:
        return JobStep::Refused;
    case Item::BadData:
        return JobStep::BadData;
    case Item::PortLost:
        return JobStep::PortLost;
    case Item::Unconfirmed:
        return JobStep::Unconfirmed;
    case Item::InvalidReply:
        return JobStep::InvalidReply;
    }
    return JobStep::NotAttempted;
}

JobVerdict JobReport::verdict(const std::optional<PointTable> &expected) const
{
    JobVerdict::Items list{};
    const bool download = job == Job::Download;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        const auto i = std::size_t(k);
        // The verdict's list holds item k at index k - 1.
        JobItem &item = list.at(i - 1);
        if (expected)
            item.expected = expected->value(k);
        item.read = values.at(i);
        item.code = codes.at(i);
        // A download reports its write step, Confirmed when read back as written, plus the
        // read-back's step and code only when verified. Other jobs report their item outcome as
        // the read.
        if (download) {
            // What the report counts as written, the verdict does too.
            item.write = confirmedByReadBack(k) ? JobStep::Confirmed : stepOf(items.at(i));
            if (verified) {
                item.readVerdict = stepOf(readItems.at(i));
                item.readBackCode = readCodes.at(i);
            }
        } else {
            item.readVerdict = stepOf(items.at(i));
        }
    }
    return JobVerdict::ofEnd(download, verified, list, end);
}
