/*
 * Turns each item's write and read steps into an ItemVerdict and derives the job's outcome from
 * how it ended and those verdicts. The constructor decides every verdict at once, so ofEnd can
 * build with a placeholder outcome and then call outcomeAt on verdicts already decided. passes,
 * standing, firstFault and the item lists all read the stored verdicts and outcome.
 */
#include "job/JobVerdict.h"

namespace {
// Done and Confirmed both map to Ok here, so callers must settle those steps first wherever they
// mean something else.
ItemVerdict ofStep(JobStep step)
{
    switch (step) {
    case JobStep::NotAttempted:
        return ItemVerdict::NotSent;
    case JobStep::NoReply:
        return ItemVerdict::NoReply;
    case JobStep::Refused:
        return ItemVerdict::Refused;
    case JobStep::BadData:
        return ItemVerdict::BadData;
    case JobStep::PortLost:
        return ItemVerdict::PortLost;
    case JobStep::Unconfirmed:
        return ItemVerdict::Unconfirmed;
    case JobStep::InvalidReply:
        return ItemVerdict::InvalidReply;
    case JobStep::Done:
    case JobStep::Confirmed:
        break;
    }
    return ItemVerdict::Ok;
}
}  // namespace

JobVerdict::JobVerdict(bool writes, bool verified, const Items &items, JobOutcome outcome)
    : m_writes(writes),
      m_verified(verified),
      m_items(items),
      m_outcome(outcome)
{
    // Verdicts are decided once, from the copy of the items, and are never recomputed.
    decide();
}

JobVerdict JobVerdict::ofEnd(bool writes, bool verified, const Items &items, JobEnd end)
{
    // The Ok passed here is only a placeholder, replaced straight away by the outcome derived from
    // the verdicts already decided.
    JobVerdict v(writes, verified, items, JobOutcome::Ok);
    v.m_outcome = v.outcomeAt(end);
    return v;
}

bool JobVerdict::acknowledged(JobStep step)
{
    return step == JobStep::Done || step == JobStep::Confirmed;
}

bool JobVerdict::isFault(ItemVerdict verdict)
{
    return verdict != ItemVerdict::Ok && verdict != ItemVerdict::WrittenNotVerified;
}

void JobVerdict::decide()
{
    // This is true when any write of a writing job lost the port. A read job never sets it.
    bool portLostWriting = false;
    for (const JobItem &item : m_items)
        portLostWriting = portLostWriting || (m_writes && item.write == JobStep::PortLost);
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_verdicts.at(i) = decideItem(m_items.at(i), portLostWriting);
}

ItemVerdict JobVerdict::decideItem(const JobItem &i, bool portLostWriting) const
{
    if (m_writes) {
        // A confirmed write is Ok at once, without comparing its read value to the expected one.
        if (i.write == JobStep::Confirmed)
            return ItemVerdict::Ok;
        // Read back, but not as written: the write without a reply did not take.
        if (m_verified && i.write == JobStep::Unconfirmed && i.readVerdict == JobStep::Done)
            return ItemVerdict::Differs;
        // A write that was not acknowledged takes its own step's verdict: for example, NoReply
        // becomes NoReply, and Unconfirmed without a done read-back becomes Unconfirmed.
        if (i.write != JobStep::Done)
            return ofStep(i.write);
        // The converter's acknowledgement says a frame arrived, not what the item now holds.
        if (!m_verified)
            return ItemVerdict::WrittenNotVerified;
        // Written; the read-back was never reached: stopped, or the port lost during the writes
        // (an adapter pulled leaves its written items written, not lost).
        if (i.readVerdict == JobStep::NotAttempted ||
            (portLostWriting && i.readVerdict == JobStep::PortLost))
            return ItemVerdict::NotReadBack;
        // A read-back PortLost with no port lost during the writes stays a PortLost verdict.
        if (i.readVerdict != JobStep::Done)
            return ofStep(i.readVerdict);
    } else if (i.readVerdict != JobStep::Done) {
        return ofStep(i.readVerdict);
    }
    // The read value is compared only when a value was expected, so a read job with no expected
    // values is Ok once its read is Done.
    if (i.expected && i.read != i.expected)
        return ItemVerdict::Differs;
    return ItemVerdict::Ok;
}

JobOutcome JobVerdict::outcomeAt(JobEnd end) const
{
    // Any end other than Completed fixes the outcome, whatever the items' verdicts are.
    switch (end) {
    case JobEnd::KeysAtProbe:
        return JobOutcome::KeysInUse;
    case JobEnd::KeysDuringWrite:
        return JobOutcome::KeysDuringWrite;
    case JobEnd::WrongModel:
        return JobOutcome::WrongModel;
    case JobEnd::NoConnection:
        return JobOutcome::NoConnection;
    case JobEnd::Cancelled:
        return JobOutcome::Cancelled;
    case JobEnd::Ended:
        return JobOutcome::Ended;
    case JobEnd::Completed:
        break;
    }
    bool differs = false;
    // The first fault returns ItemsFailed even after earlier differences. A Differs from an
    // Unconfirmed write falls through to isFault and counts as a failed item.
    for (int k = 1; k <= kItems; ++k) {
        const ItemVerdict v = item(k);
        if (v == ItemVerdict::Differs && facts(k).write != JobStep::Unconfirmed)
            differs = true;
        else if (isFault(v))
            return JobOutcome::ItemsFailed;
    }
    return differs ? JobOutcome::Differences : JobOutcome::Ok;
}

QChar JobVerdict::code(int k) const
{
    const JobItem &i = facts(k);
    // For an acknowledged write, the verdict came from the read-back, so its code is returned.
    if (m_writes && acknowledged(i.write))
        return i.readBackCode;
    return i.code;
}

bool JobVerdict::passes() const
{
    if (m_outcome != JobOutcome::Ok)
        return false;
    for (ItemVerdict v : m_verdicts) {
        if (v != ItemVerdict::Ok)
            return false;
    }
    return true;
}

JobVerdict::Standing JobVerdict::standing() const
{
    if (passes())
        return Standing::Pass;
    // In an unverified write, acknowledged items are WrittenNotVerified, which is not a fault.
    // This standing therefore needs every write acknowledged or confirmed and an Ok outcome.
    if (m_outcome == JobOutcome::Ok && m_writes && !m_verified && faults().isEmpty())
        return Standing::WrittenNotVerified;
    return Standing::Fail;
}

int JobVerdict::firstFault() const
{
    // A write that failed before a read-back that did: an adapter pulled at X10 is told at X10,
    // not at X1's read-back.
    for (int k = 1; k <= kItems && m_writes; ++k) {
        // Writing jobs only: this loop looks first for a fault whose write was not acknowledged,
        // ahead of read-back faults on earlier items.
        if (isFault(item(k)) && !acknowledged(facts(k).write))
            return k;
    }
    for (int k = 1; k <= kItems; ++k) {
        if (isFault(item(k)))
            return k;
    }
    return 0;
}

// Both facts are checked over all items regardless of their order, so an acknowledged item after
// the lost one counts too.
bool JobVerdict::halfWritten() const
{
    if (!m_writes)
        return false;
    bool lost = false;
    bool written = false;
    for (const JobItem &i : m_items) {
        lost = lost || i.write == JobStep::PortLost;
        written = written || acknowledged(i.write);
    }
    return lost && written;
}

// The list holds 1-based item numbers, in increasing order.
QList<int> JobVerdict::itemsWith(ItemVerdict verdict) const
{
    QList<int> list;
    for (int k = 1; k <= kItems; ++k) {
        if (item(k) == verdict)
            list << k;
    }
    return list;
}

QList<int> JobVerdict::faults() const
{
    QList<int> list;
    for (int k = 1; k <= kItems; ++k) {
        if (isFault(item(k)))
            list << k;
    }
    return list;
}
