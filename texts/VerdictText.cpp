/*
 * Turns a JobVerdict into the operator's words. standing names how the job ended and item words
 * one item's verdict; reason picks one sentence for the whole job, from its outcome or else its
 * first faulty item. verdictWithReason puts the standing before that reason and slotVerdict adds
 * the slot and tag, while outcome gives a fixed text for each JobOutcome.
 */
#include "texts/VerdictText.h"

#include "model/PointTable.h"
#include "platform/JobMessageId.h"
#include "platform/MessageCatalogue.h"
#include "wire/LinkReply.h"

namespace {
QString t(MessageId id) { return MessageCatalogue::text(id); }

// A null code shows as "?" instead of leaving a gap in the sentence.
QString codeText(QChar code) { return code.isNull() ? QStringLiteral("?") : QString(code); }

// A refusal for the converter's keys being operated: said as such, never as a refusal code.
bool keysRefusal(QChar code)
{
    // Builds a refused reply carrying only the code and lets LinkReply's keysOperated decide
    // whether that code means the keys were operated.
    LinkReply reply;
    reply.verdict = LinkReply::Verdict::Refused;
    reply.code = code;
    return reply.keysOperated();
}
}  // namespace

QString VerdictText::standing(JobVerdict::Standing standing)
{
    switch (standing) {
    case JobVerdict::Standing::Pass:
        return t(MessageId::SlotPass);
    case JobVerdict::Standing::WrittenNotVerified:
        return t(JobMessageId::SlotWrittenNotVerified);
    case JobVerdict::Standing::Fail:
        // Fail leaves the switch to the return below, which also covers any value no case names.
        break;
    }
    return t(MessageId::SlotFail);
}

QString VerdictText::item(const JobVerdict &v, int k)
{
    const QString name = PointTable::itemName(k);
    // The facts are used only for the Differs case, which shows the read and expected values.
    const JobItem &facts = v.facts(k);
    switch (v.item(k)) {
    case ItemVerdict::Ok:
        return {};
    case ItemVerdict::WrittenNotVerified:
        return name + QLatin1Char(' ') + t(JobMessageId::SlotWrittenNotVerified);
    case ItemVerdict::NotReadBack:
        return t(MessageId::ReasonNotReadBack).arg(name);
    case ItemVerdict::Differs:
        // The read value comes before the expected one; either one absent shows as "?".
        return t(MessageId::ReasonDiffers)
            .arg(name, facts.read ? PointTable::formatValue(*facts.read) : QStringLiteral("?"),
                 facts.expected ? PointTable::formatValue(*facts.expected) : QStringLiteral("?"));
    case ItemVerdict::NotSent:
        return t(MessageId::ReasonNotSent).arg(name);
    case ItemVerdict::NoReply:
        return t(MessageId::ReasonNoReply).arg(name);
    case ItemVerdict::Refused:
        // A keys refusal is said with the item's name and the keys text, without its code.
        if (keysRefusal(v.code(k)))
            return name + QStringLiteral(": ") + t(MessageId::ReasonKeys);
        return t(MessageId::ReasonRefused).arg(name, codeText(v.code(k)));
    case ItemVerdict::BadData:
        return t(MessageId::ReasonBadData).arg(name);
    case ItemVerdict::PortLost:
        return t(MessageId::ReasonPortLost).arg(name);
    case ItemVerdict::Unconfirmed:
        return t(MessageId::ReasonNotConfirmed).arg(name);
    case ItemVerdict::InvalidReply:
        // InvalidReply, like any value no case names, ends at the return below.
        break;
    }
    return t(JobMessageId::ReasonInvalidReply).arg(name);
}

QString VerdictText::reason(const JobVerdict &v, int modelCode, bool adapterGone)
{
    // Outcomes about the whole job return their sentence without looking at items.
    switch (v.outcome()) {
    case JobOutcome::NoConnection:
        return t(MessageId::ReasonNoConverter);
    case JobOutcome::WrongModel:
        return t(MessageId::ReasonWrongModel).arg(modelCode);
    case JobOutcome::KeysInUse:
    case JobOutcome::KeysDuringWrite:
        return t(MessageId::ReasonKeys);
    case JobOutcome::Cancelled:
        return t(MessageId::ReasonCancelled);
    case JobOutcome::Ended:
    case JobOutcome::Interrupted:
        return t(MessageId::ReasonEnded);
    case JobOutcome::Ok:
    case JobOutcome::Differences:
    case JobOutcome::ItemsFailed:
        break;
    }
    // Only a positive first fault is taken as an item to name.
    const int first = v.firstFault();
    // A half-written job names the item where writing stopped, saying the adapter was pulled when
    // adapterGone is set and the port was lost otherwise.
    if (v.halfWritten() && first > 0)
        return t(adapterGone ? JobMessageId::ReasonAdapterPulled
                             : JobMessageId::ReasonPortLostWriting)
            .arg(PointTable::itemName(first));
    if (first > 0)
        return item(v, first);
    // With no faulty item, a written-not-verified job gets its standing text, which
    // verdictWithReason then recognises as equal to the head.
    if (v.standing() == JobVerdict::Standing::WrittenNotVerified)
        return t(JobMessageId::SlotWrittenNotVerified);
    return {};
}

QString VerdictText::verdictWithReason(const JobVerdict &v, int modelCode, bool adapterGone)
{
    const QString head = standing(v.standing());
    const QString why = reason(v, modelCode, adapterGone);
    // Written, not verified says it all in its standing.
    if (why.isEmpty() || why == head)
        return head;
    return t(JobMessageId::VerdictWithReason).arg(head, why);
}

QString VerdictText::slotVerdict(int slot, const QString &tag, const JobVerdict &v, int modelCode,
                                 bool adapterGone)
{
    // The slot number is made text so all three values fill their placeholders in one pass.
    return t(JobMessageId::SlotVerdictSpoken)
        .arg(QString::number(slot), tag, verdictWithReason(v, modelCode, adapterGone));
}

QString VerdictText::outcome(JobOutcome outcome)
{
    switch (outcome) {
    case JobOutcome::Ok:
        return t(MessageId::OutcomeOk);
    case JobOutcome::Differences:
        return t(MessageId::OutcomeDifferences);
    case JobOutcome::ItemsFailed:
        return t(MessageId::OutcomeItemsFailed);
    case JobOutcome::Cancelled:
        return t(MessageId::OutcomeCancelled);
    case JobOutcome::KeysInUse:
        return t(MessageId::OutcomeKeysInUse);
    case JobOutcome::KeysDuringWrite:
        return t(MessageId::OutcomeKeysDuringWrite);
    case JobOutcome::WrongModel:
        return t(MessageId::OutcomeWrongModel);
    case JobOutcome::NoConnection:
        return t(MessageId::OutcomeNoConnection);
    case JobOutcome::Ended:
        return t(MessageId::OutcomeEnded);
    case JobOutcome::Interrupted:
        break;
    }
    // Interrupted, and any value no case names, get the interrupted text.
    return t(MessageId::OutcomeInterrupted);
}
