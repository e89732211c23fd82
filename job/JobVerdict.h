#pragma once

#include "job/ItemVerdict.h"
#include "job/JobEnd.h"
#include "job/JobItem.h"
#include "job/JobOutcome.h"

#include <QList>
#include <array>

// The one judgement of a job: each item's verdict decided from what happened on the line, the
// job's outcome from those and how it ended, and the pass rule. The window's report, the command
// line's --json, the record, the station's tile and yield and the certificate all read it.
class JobVerdict {
public:
    static constexpr int kItems = 50;
    using Items = std::array<JobItem, kItems>;  // item k at index k - 1

    // What a job's end shows: passed; every item written and acknowledged with no read-back
    // asked (so nothing verified: not a pass); or failed.
    enum class Standing { Pass, WrittenNotVerified, Fail };

    JobVerdict() = default;
    // A job whose outcome is already known (read from a record).
    JobVerdict(bool writes, bool verified, const Items &items, JobOutcome outcome);
    // A job that just ended: its outcome derived from its end and its items.
    static JobVerdict ofEnd(bool writes, bool verified, const Items &items, JobEnd end);

    ItemVerdict item(int k) const { return m_verdicts.at(std::size_t(k - 1)); }
    // The refusal code that goes with item k's verdict (the write's or the read-back's).
    QChar code(int k) const;
    const JobItem &facts(int k) const { return m_items.at(std::size_t(k - 1)); }
    JobOutcome outcome() const { return m_outcome; }
    bool writes() const { return m_writes; }
    bool verified() const { return m_verified; }

    // The pass rule: outcome ok and every item Ok. A write without read-back never passes.
    bool passes() const;
    Standing standing() const;
    // The item a failure is told at: the first write that did not go in, else the first item
    // whose verdict is a fault; 0 when none.
    int firstFault() const;
    // The port was lost during the writes after some went in: the unit holds part of the table.
    bool halfWritten() const;
    QList<int> itemsWith(ItemVerdict verdict) const;
    // Items whose verdict is neither Ok nor WrittenNotVerified.
    QList<int> faults() const;

    // How a job's end and its items' verdicts make its outcome: the end, then failed items,
    // then values that differ. A write without a valid reply read back not as written is a
    // failed item: it differs, and it did not go in.
    JobOutcome outcomeAt(JobEnd end) const;
    // A write the converter acknowledged, or one a read-back confirmed.
    static bool acknowledged(JobStep step);
    // A verdict that is a fault of the item (not Ok, not merely unverified).
    static bool isFault(ItemVerdict verdict);

private:
    void decide();
    ItemVerdict decideItem(const JobItem &item, bool portLostWriting) const;

    bool m_writes = false;
    bool m_verified = false;
    Items m_items{};
    std::array<ItemVerdict, kItems> m_verdicts{};
    JobOutcome m_outcome = JobOutcome::Ok;
};
