/*
 * Turns a job record into the certificate's verdict: a pass flag, a headline, a failure reason, a
 * heading label and summary sentences that name items. Items are sorted into lists by the record's
 * per-item verdict, and the operation picks which catalogue sentences report those lists. The pass
 * flag itself comes from the record's own verdict, not from these lists. itemList merges runs of
 * consecutive item numbers so the sentences stay short.
 */
#include "history/CertificateVerdict.h"

#include "history/HistoryTexts.h"

namespace {
using T = HistoryTexts;

// The last item number, used both as the loops' upper bound and as the item count in the
// sentences.
constexpr int kItems = PointTable::kLastItem;

}  // namespace

QString CertificateVerdict::itemList(const QList<int> &items)
{
    QStringList spans;
    // Items are expected in ascending order, as the loops in of() build them; only neighbours that
    // differ by exactly one join a span. For [3, 8, 9, 10, 11, 12], index 0 stays a single item;
    // then j runs from index 1 to 5 and gives one span from item 8 to item 12.
    for (int i = 0; i < items.size();) {
        int j = i;
        while (j + 1 < items.size() && items.at(j + 1) == items.at(j) + 1)
            ++j;
        spans << (j == i ? PointTable::itemName(items.at(i))
                         : PointTable::itemName(items.at(i)) + QStringLiteral("–") +
                               PointTable::itemName(items.at(j)));
        i = j + 1;
    }
    return spans.join(QStringLiteral(", "));
}

CertificateVerdict CertificateVerdict::of(const JobRecord &r)
{
    CertificateVerdict v;
    const JobVerdict verdict = r.verdict();
    QList<int> notOk;
    QList<int> differ;
    QList<int> other;
    // Ok and WrittenNotVerified both count as confirmed here. Every other item lands in notOk and
    // also in exactly one of differ or other.
    for (int k = PointTable::kFirstItem; k <= kItems; ++k) {
        const ItemVerdict item = verdict.item(k);
        if (item == ItemVerdict::Ok || item == ItemVerdict::WrittenNotVerified)
            continue;
        notOk << k;
        (item == ItemVerdict::Differs ? differ : other) << k;
    }
    // Adds a sentence only for a non-empty list, so a case with nothing to name adds no line.
    const auto line = [&v](MessageId id, const QList<int> &items) {
        if (!items.isEmpty())
            v.summary << T::text(id).arg(itemList(items));
    };
    const bool write = r.operation == JobRecord::Operation::Write;
    // The converter's acknowledgement says a frame arrived, not what the item now holds: only
    // a read-back confirms a write.
    const bool unverifiedWrite = write && !r.verified;
    switch (r.operation) {
    case JobRecord::Operation::Write:
        v.label = T::text(MessageId::ReadBackColumn);
        // Without a read-back the summary can only count acknowledged frames: with 50 items and 2
        // unacknowledged, it reports 48 and names the 2.
        if (unverifiedWrite) {
            QList<int> notWritten;
            for (int k = PointTable::kFirstItem; k <= kItems; ++k) {
                if (!JobVerdict::acknowledged(r.items.at(std::size_t(k - 1)).write))
                    notWritten << k;
            }
            v.summary << T::text(MessageId::CertAcknowledged).arg(kItems - notWritten.size());
            line(MessageId::CertNotWritten, notWritten);
        } else if (notOk.isEmpty()) {
            v.summary << T::text(T::kMsgReadBackAll).arg(kItems);
        } else {
            v.summary << T::text(MessageId::CertReadBackSome).arg(kItems - notOk.size());
            line(MessageId::CertReadBackNotAsWritten, differ);
            line(MessageId::CertNotConfirmed, other);
        }
        break;
    case JobRecord::Operation::Read:
        v.label = T::text(MessageId::CertReadHeading);
        if (notOk.isEmpty()) {
            v.summary << T::text(MessageId::CertReadAll);
        } else {
            v.summary << T::text(MessageId::CertReadSome).arg(kItems - notOk.size());
            line(MessageId::CertNotRead, notOk);
        }
        break;
    case JobRecord::Operation::Verify:
    case JobRecord::Operation::Compare:
        v.label = T::text(T::kMsgVerify);
        if (notOk.isEmpty())
            v.summary << T::text(MessageId::CertFileAll);
        // Both lines run even after the all-equal sentence; with empty lists they add nothing.
        line(MessageId::CertFileDiffer, differ);
        line(MessageId::CertNotRead, other);
        break;
    }
    v.pass = verdict.passes();
    if (v.pass) {
        v.headline = T::text(MessageId::CertPass);
        return v;
    }
    // The reason is chosen in order: a job outcome other than Ok comes first, then a write without
    // read-back, and only then the list of items not confirmed.
    if (r.outcome != JobRecord::Outcome::Ok)
        v.reason = T::text(MessageId::CertFailOutcome).arg(T::outcome(r.outcome));
    else if (unverifiedWrite)
        v.reason = T::text(MessageId::CertFailNotReadBack);
    else
        v.reason = T::text(MessageId::CertFailItems).arg(itemList(notOk));
    v.headline = T::text(MessageId::CertFail);
    return v;
}
