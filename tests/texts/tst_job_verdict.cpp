// The job core's one judgement, row by row of plans x faults: each item's verdict, the job's
// outcome, the pass rule, what the station says and the word the records and --json give.
#include "job/JobVerdict.h"
#include "records/JobRecord.h"
#include "texts/VerdictText.h"

#include <QtTest>
#include <functional>

namespace {

// Item numbers the rows refer to by the names the texts use: the expected reasons call item 34 Y9
// and item 41 Y16. The same count says item 30 as Y5 and items 41 to 50 as Y16 to Y25.
constexpr int kY9 = 34;
constexpr int kY16 = 41;

// Read fills only the read side and WriteOnly only the write side. Verify has an expected value
// and a read but no write step, and WriteReadBack has all three. planFault derives the writes and
// verified flags it gives JobVerdict::ofEnd from the plan alone.
enum class Plan { WriteReadBack, WriteOnly, Read, Verify };

// The value written to item k, counted in tenths as the texts show them: k = 9 gives 90, which is
// said as 9.0.
qint16 ramp(int k) { return qint16(10 * k); }

// Every item as a clean run of the plan leaves it.
JobVerdict::Items clean(Plan plan)
{
    // Each item starts as a default JobItem, the state the wrong-model and program-ended rows
    // expect to be said as not-sent.
    JobVerdict::Items items{};
    for (int k = 1; k <= JobVerdict::kItems; ++k) {
        JobItem &i = items.at(std::size_t(k - 1));
        // A Read job has nothing to compare against, so it sets no expected value.
        if (plan != Plan::Read)
            i.expected = ramp(k);
        // Only the two writing plans mark the write step done.
        if (plan == Plan::WriteReadBack || plan == Plan::WriteOnly)
            i.write = JobStep::Done;
        // Every plan but WriteOnly reads the item back, and a clean read returns exactly the ramp
        // value, so no item differs.
        if (plan != Plan::WriteOnly) {
            i.readVerdict = JobStep::Done;
            i.read = ramp(k);
        }
    }
    return items;
}

// One row of the table: a plan and a fault applied to its clean items, how the job ended and
// whether the adapter went, and then what the verdict must say about one item and about the whole
// job.
struct Row {
    const char *name;
    Plan plan;
    // Empty for a clean run; otherwise it changes the items in place before the verdict is taken.
    std::function<void(JobVerdict::Items &)> fault;
    JobEnd end;
    // Passed only to VerdictText::reason. The two adapter-pulled rows differ in this flag and in
    // item 41's write, and their expected reasons differ with them.
    bool adapterGone;
    // Expected:
    int item;
    ItemVerdict verdict;
    const char *word;  // the item's word in the record's JSON and --json
    JobOutcome outcome;
    // Pass, Fail or WrittenNotVerified. planFault requires passes() to be true exactly when this
    // is Pass.
    JobVerdict::Standing standing;
    const char *reason;  // what the station's tile says
};

// Converts the 1-based item numbers the rows use into the 0-based index of Items.
JobItem &at(JobVerdict::Items &items, int k) { return items.at(std::size_t(k - 1)); }

const QList<Row> &rows()
{
    using S = JobVerdict::Standing;
    // Built once on the first call and then kept, so planFault_data and planFault index the same
    // list by position.
    static const QList<Row> list{
        {"write, read back as written",
         Plan::WriteReadBack,
         {},
         JobEnd::Completed,
         false,
         30,
         ItemVerdict::Ok,
         "ok",
         JobOutcome::Ok,
         S::Pass,
         ""},
        {"read",
         Plan::Read,
         {},
         JobEnd::Completed,
         false,
         1,
         ItemVerdict::Ok,
         "ok",
         JobOutcome::Ok,
         S::Pass,
         ""},
        {"refusal", Plan::WriteReadBack,
         [](auto &items) {
             // Item 30's read-back is also made to differ (ramp(29) = 290 against 300 written),
             // yet the row expects Refused: the refusal is said, not the difference.
             at(items, 30).write = JobStep::Refused;
             at(items, 30).code = QLatin1Char('4');
             at(items, 30).read = ramp(29);
         },
         JobEnd::Completed, false, 30, ItemVerdict::Refused, "refused:4", JobOutcome::ItemsFailed,
         S::Fail, "Y5 refused (code 4)"},
        {"no reply to a read", Plan::Read,
         [](auto &items) {
             // A read with no reply leaves no value, so this item has no value to compare.
             at(items, 9).readVerdict = JobStep::NoReply;
             at(items, 9).read.reset();
         },
         JobEnd::Completed, false, 9, ItemVerdict::NoReply, "no-reply", JobOutcome::ItemsFailed,
         S::Fail, "X9 not answered"},
        {"spoiled write reply, confirmed by the read-back", Plan::WriteReadBack,
         [](auto &items) { at(items, 9).write = JobStep::Confirmed; }, JobEnd::Completed, false, 9,
         ItemVerdict::Ok, "ok", JobOutcome::Ok, S::Pass, ""},
        {"spoiled write reply, read-back lost", Plan::WriteReadBack,
         [](auto &items) {
             // The write reply is spoiled and the read-back is lost as well. Nothing confirms the
             // value, so the item is Unconfirmed rather than Ok or NoReply.
             at(items, 9).write = JobStep::Unconfirmed;
             at(items, 9).readVerdict = JobStep::NoReply;
             at(items, 9).read.reset();
         },
         JobEnd::Completed, false, 9, ItemVerdict::Unconfirmed, "unconfirmed",
         JobOutcome::ItemsFailed, S::Fail, "X9 not confirmed"},
        // A write without a valid reply read back otherwise did not go in: a failed item.
        {"spoiled write reply, read back otherwise", Plan::WriteReadBack,
         [](auto &items) {
             at(items, 9).write = JobStep::Unconfirmed;
             // The read returns 5 against 90 written, which the reason says as 0.5 and 9.0. With a
             // value to compare, the unconfirmed write is judged Differs.
             at(items, 9).read = 5;
         },
         JobEnd::Completed, false, 9, ItemVerdict::Differs, "differs", JobOutcome::ItemsFailed,
         S::Fail, "X9 read back as 0.5, written 9.0"},
        // Said as what it is, never as "not sent".
        {"spoiled read-back", Plan::WriteReadBack,
         [](auto &items) {
             // Item 34 (Y9) got a reply, but a spoiled one; the verdict keeps InvalidReply apart
             // from NoReply.
             at(items, kY9).readVerdict = JobStep::InvalidReply;
             at(items, kY9).read.reset();
         },
         JobEnd::Completed, false, kY9, ItemVerdict::InvalidReply, "invalid-reply",
         JobOutcome::ItemsFailed, S::Fail, "Y9 answered with a spoiled reply"},
        // X1..Y15 written, Y16 on the line when the adapter went, the rest never sent.
        {"adapter pulled, a written item", Plan::WriteReadBack,
         [](auto &items) {
             // Every read is lost. Item 41 (Y16) was on the line, so its write is unconfirmed, and
             // later items were never sent. Earlier items keep their Done writes, which makes item
             // 40 written but not read back.
             for (int k = 1; k <= JobVerdict::kItems; ++k) {
                 at(items, k).readVerdict = JobStep::PortLost;
                 at(items, k).read.reset();
                 if (k == kY16)
                     at(items, k).write = JobStep::Unconfirmed;
                 else if (k > kY16)
                     at(items, k).write = JobStep::PortLost;
             }
         },
         JobEnd::Completed, true, 40, ItemVerdict::NotReadBack, "not-read-back",
         JobOutcome::ItemsFailed, S::Fail, "adapter pulled at Y16: the unit is half written"},
        {"adapter pulled, an item never sent", Plan::WriteReadBack,
         [](auto &items) {
             // Same as the row above, except that item 41 keeps its Done write. The first lost
             // write is then item 42, which the reason names Y17. adapterGone is false here, so
             // the reason says the port was lost rather than the adapter pulled.
             for (int k = 1; k <= JobVerdict::kItems; ++k) {
                 at(items, k).readVerdict = JobStep::PortLost;
                 at(items, k).read.reset();
                 if (k > kY16)
                     at(items, k).write = JobStep::PortLost;
             }
         },
         JobEnd::Completed, false, 45, ItemVerdict::PortLost, "port-lost", JobOutcome::ItemsFailed,
         S::Fail, "port lost at Y17: the unit is half written"},
        // The same moment stopped by the operator says the same of the written items.
        {"cancel at Y16", Plan::WriteReadBack,
         [](auto &items) {
             // An operator cancel at the same point: every read, and the writes from item 41 on,
             // are NotAttempted. Item 40 again comes out NotReadBack, while the reason is only
             // "cancelled".
             for (int k = 1; k <= JobVerdict::kItems; ++k) {
                 at(items, k).readVerdict = JobStep::NotAttempted;
                 at(items, k).read.reset();
                 if (k >= kY16)
                     at(items, k).write = JobStep::NotAttempted;
             }
         },
         JobEnd::Cancelled, false, 40, ItemVerdict::NotReadBack, "not-read-back",
         JobOutcome::Cancelled, S::Fail, "cancelled"},
        {"keys in use during the write", Plan::WriteReadBack,
         [](auto &items) {
             // Item 11 is refused with code 5 and every later item is left unsent. The end
             // JobEnd::KeysDuringWrite sets the outcome and the reason, while the item's word
             // still carries the code.
             for (int k = 11; k <= JobVerdict::kItems; ++k) {
                 at(items, k).write = k == 11 ? JobStep::Refused : JobStep::NotAttempted;
                 at(items, k).code = k == 11 ? QLatin1Char('5') : QChar();
             }
         },
         JobEnd::KeysDuringWrite, false, 11, ItemVerdict::Refused, "refused:5",
         JobOutcome::KeysDuringWrite, S::Fail, "keys in operation at the converter"},
        {"wrong model", Plan::Read,
         [](auto &items) {
             // Every item is reset to default, as if nothing was sent. The reason takes its code,
             // 1234, from the second argument planFault gives VerdictText::reason.
             for (JobItem &i : items)
                 i = JobItem{};
         },
         JobEnd::WrongModel, false, 1, ItemVerdict::NotSent, "not-sent", JobOutcome::WrongModel,
         S::Fail, "wrong model (code 1234)"},
        {"program ended", Plan::Read,
         [](auto &items) {
             // Items from 20 on were never sent, so item 20 is NotSent while the items before it
             // stay clean.
             for (int k = 20; k <= JobVerdict::kItems; ++k)
                 at(items, k) = JobItem{};
         },
         JobEnd::Ended, false, 20, ItemVerdict::NotSent, "not-sent", JobOutcome::Ended, S::Fail,
         "program ended"},
        {"verify, a value differs", Plan::Verify, [](auto &items) { at(items, 2).read = 0; },
         JobEnd::Completed, false, 2, ItemVerdict::Differs, "differs", JobOutcome::Differences,
         S::Fail, "X2 read back as 0.0, written 2.0"},
        // A write without read-back is never a pass, and says so.
        {"write without read-back",
         Plan::WriteOnly,
         {},
         JobEnd::Completed,
         false,
         30,
         ItemVerdict::WrittenNotVerified,
         "ok",
         JobOutcome::Ok,
         S::WrittenNotVerified,
         "written, not verified"},
    };
    return list;
}

}  // namespace

class tst_job_verdict : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void planFault_data();
    void planFault();
    void slotVerdictSpoken();
};

// One data row per table entry, named by the row's name and carrying only its index into rows().
void tst_job_verdict::planFault_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < rows().size(); ++i)
        QTest::newRow(rows().at(i).name) << i;
}

void tst_job_verdict::planFault()
{
    QFETCH(int, row);
    const Row &r = rows().at(row);
    // Start from a clean run of the row's plan, then apply the row's fault to it.
    JobVerdict::Items items = clean(r.plan);
    if (r.fault)
        r.fault(items);
    // Verify reads and compares but counts as neither writing nor verified; only WriteReadBack is
    // verified.
    const bool writes = r.plan == Plan::WriteReadBack || r.plan == Plan::WriteOnly;
    const bool verified = r.plan == Plan::WriteReadBack;
    const JobVerdict v = JobVerdict::ofEnd(writes, verified, items, r.end);

    QCOMPARE(int(v.item(r.item)), int(r.verdict));
    QCOMPARE(int(v.outcome()), int(r.outcome));
    QCOMPARE(int(v.standing()), int(r.standing));
    // The one pass rule: only a pass passes, a write without read-back never.
    QCOMPARE(v.passes(), r.standing == JobVerdict::Standing::Pass);
    // 1234 is the model code the wrong-model reason prints; it appears in no other row's expected
    // reason.
    QCOMPARE(VerdictText::reason(v, 1234, r.adapterGone), QString::fromUtf8(r.reason));

    // The record holds the same facts and says the same, word for word.
    JobRecord record;
    // The record is given only the operation, the verified flag, the items and the outcome.
    // itemWord and verdict() derive the rest from these, and the results must match what the live
    // verdict said.
    record.operation = writes                   ? JobRecord::Operation::Write
                       : r.plan == Plan::Verify ? JobRecord::Operation::Verify
                                                : JobRecord::Operation::Read;
    record.verified = verified;
    record.items = items;
    record.outcome = v.outcome();
    // The WriteOnly row checks that an unverified write's word is still "ok"; the missing
    // read-back shows only in the standing and the reason.
    QCOMPARE(record.itemWord(r.item), QString::fromLatin1(r.word));
    QCOMPARE(record.verdict().passes(), v.passes());
    QCOMPARE(record.itemJson(r.item).value(QStringLiteral("verdict")).toString(),
             QString::fromLatin1(r.word));
    // A record read back says what the job said when it ended.
    QCOMPARE(int(record.verdict().outcome()), int(r.outcome));
}

void tst_job_verdict::slotVerdictSpoken()
{
    // Item 5 is refused with code 3. The slot line puts the slot number, the tag, FAIL and the
    // item's reason together.
    JobVerdict::Items items = clean(Plan::WriteReadBack);
    at(items, 5).write = JobStep::Refused;
    at(items, 5).code = QLatin1Char('3');
    const JobVerdict v = JobVerdict::ofEnd(true, true, items, JobEnd::Completed);
    QCOMPARE(VerdictText::slotVerdict(1, QStringLiteral("SN-00001"), v),
             QStringLiteral("Slot 1, SN-00001, FAIL: X5 refused (code 3)"));
    // A clean verified write reads as plain PASS.
    const JobVerdict pass =
        JobVerdict::ofEnd(true, true, clean(Plan::WriteReadBack), JobEnd::Completed);
    QCOMPARE(VerdictText::verdictWithReason(pass), QStringLiteral("PASS"));
    // A write-only job's verdict line is the unverified phrase, never PASS.
    const JobVerdict unverified =
        JobVerdict::ofEnd(true, false, clean(Plan::WriteOnly), JobEnd::Completed);
    QCOMPARE(VerdictText::verdictWithReason(unverified), QStringLiteral("written, not verified"));
    // The keys' refusal code is said as the keys, never as a code to look up.
    JobVerdict::Items keys = clean(Plan::WriteReadBack);
    at(keys, 5).write = JobStep::Refused;
    at(keys, 5).code = QLatin1Char('5');
    QCOMPARE(VerdictText::item(JobVerdict::ofEnd(true, true, keys, JobEnd::Completed), 5),
             QStringLiteral("X5: keys in operation at the converter"));
}

QTEST_GUILESS_MAIN(tst_job_verdict)
#include "tst_job_verdict.moc"
