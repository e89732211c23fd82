// The rules of kurvix7-cli without a converter: exit codes, the command line, the input file.
#include "cli/CliMessages.h"
#include "cli/CliOptions.h"
#include "cli/CommandOptions.h"
#include "cli/ExitCode.h"
#include "cli/HistoryRun.h"
#include "cli/OutcomeJudge.h"
#include "cli/ResultWriter.h"
#include "cli/TextWidth.h"
#include "model/DataFile.h"
#include "platform/MessageCatalogue.h"
#include "records/RecordExport.h"
#include "session/ConverterSession.h"
#include "texts/DataFileCheck.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

using Item = JobReport::Item;

// A report with every item Done and every value read as the table holds it.
JobReport goodReport(JobReport::Job job, const PointTable &table, bool verified = false)
{
    // Fields left unset keep their defaults; only the job, the verified flag, the written table
    // for a write, the items, the values and, when verified, the read-back items are filled here.
    JobReport r;
    r.job = job;
    r.verified = verified;
    // Only a write keeps the table it sent, so a write report carries both what was written and,
    // separately, what was read back.
    if (job == JobReport::Job::Download)
        r.written = table;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        r.items.at(std::size_t(k)) = Item::Done;
        // A read or verify job always has its values, while a write has values only when it was
        // verified; an unverified write has nothing read and its values stay empty.
        if (job != JobReport::Job::Download || verified) {
            r.values.at(std::size_t(k)) = table.value(k);
            // Read-back items are marked Done only when verified, so an unverified write has no
            // read-back verdicts at all.
            if (verified)
                r.readItems.at(std::size_t(k)) = Item::Done;
        }
    }
    return r;
}

// Items first to last, every step-th, not done for the reason given: no value read.
JobReport without(JobReport r, int first, int last, int step, Item why)
{
    // With first 1, last 50 and step 2, items 1, 3, …, 49 are changed: 25 items, which leaves 25
    // of 50 read.
    for (int k = first; k <= last; k += step) {
        r.items[std::size_t(k)] = why;
        // Clearing the value as well keeps the report consistent: an item that was not done has
        // nothing read for it.
        r.values[std::size_t(k)].reset();
    }
    return r;
}

// The job's record as the one observer makes it: outcome and verdicts come from here.
JobRecord recordOf(const JobReport &report, const std::optional<PointTable> &expected)
{
    // A Download maps to Write and an Upload to Read; every other job, ReadBack here, is Verify.
    JobRecord::Context c;
    c.operation = report.job == JobReport::Job::Download ? JobRecord::Operation::Write
                  : report.job == JobReport::Job::Upload ? JobRecord::Operation::Read
                                                         : JobRecord::Operation::Verify;
    c.expected = expected;
    // The expected table is passed through unchanged; it is empty for rows that compare against
    // nothing.
    return JobRecord::fromReport(report, c);
}

// Item k holds 10 × k, so item 10 is 100 and appears in the messages as 10.0; item 50 is 500,
// shown as 50.0.
PointTable ramp()
{
    PointTable t;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        t.setValue(k, qint16(10 * k));
    return t;
}

}  // namespace
// Registered so the enums can serve as QTest data columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(JobReport::Job)
Q_DECLARE_METATYPE(JobReport::Item)

class tst_cli_logic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // English is set before any test so the expected English message strings match; the Japanese
    // test switches back when it is done.
    void initTestCase() { MessageCatalogue::setLanguage(MessageCatalogue::Language::English); }
    // Each _data slot fills the rows that the slot of the same name fetches and checks, one row at
    // a time.
    void worst_data();
    void worst();
    void historyColumnsByWidth_data();
    void historyColumnsByWidth();
    void exitCodeTable_data();
    void exitCodeTable();
    void itemVerdicts_data();
    void itemVerdicts();
    void bothCodesKept();
    void reportLines_data();
    void reportLines();
    void reportLinesInJapanese_data();
    void reportLinesInJapanese();
    void refusals_data();
    void refusals();
    void identity_data();
    void identity();
    void parse_data();
    void parse();
    void optionsTable_data();
    void optionsTable();
    void helpNamesEveryOutcomeWord();
    void storedByInEveryHumanOutput();
    void historySince_data();
    void historySince();
    void outputPerPort_data();
    void outputPerPort();
    void inputFile_data();
    void inputFile();
};

void tst_cli_logic::worst_data()
{
    // The rows rank the codes 2 above 5, 5 above 3, 3 above 4, 4 above 1 and 1 above 0, so the
    // worst code is not the largest number.
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<int>("worst");
    // An empty list gives 0, the same as all fine.
    QTest::newRow("none") << QList<int>{} << 0;
    QTest::newRow("all fine") << QList<int>{0, 0, 0} << 0;
    QTest::newRow("differences over success") << QList<int>{0, 1} << 1;
    QTest::newRow("items over differences") << QList<int>{1, 4, 0} << 4;
    QTest::newRow("no connection over items") << QList<int>{4, 3} << 3;
    QTest::newRow("keys over no connection") << QList<int>{3, 5, 4} << 5;
    QTest::newRow("file error over all") << QList<int>{5, 2, 3} << 2;
    QTest::newRow("order does not matter") << QList<int>{2, 5, 3, 4, 1, 0} << 2;
}

void tst_cli_logic::worst()
{
    QFETCH(QList<int>, codes);
    QFETCH(int, worst);
    QList<ExitCode::Code> list;
    for (int c : codes)
        list << ExitCode::Code(c);
    QCOMPARE(int(ExitCode::worst(list)), worst);
    // Running the same list again reversed shows that the result does not depend on where the
    // worst code sits.
    std::reverse(list.begin(), list.end());
    QCOMPARE(int(ExitCode::worst(list)), worst);
}

void tst_cli_logic::exitCodeTable_data()
{
    // Each row gives a report, whether an expected table is compared, and the exit code and
    // outcome word the record must produce.
    QTest::addColumn<JobReport>("report");
    QTest::addColumn<bool>("withExpected");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("outcome");

    const PointTable t = ramp();
    using Job = JobReport::Job;
    // A read that got every value ends with exit code 0 and the word ok.
    QTest::newRow("read, all done") << goodReport(Job::Upload, t) << false << 0 << "ok";
    JobReport readOneMissing = goodReport(Job::Upload, t);
    // One unanswered item with no value turns a read into items-failed, code 4.
    readOneMissing.items[7] = Item::NoReply;
    readOneMissing.values[7].reset();
    QTest::newRow("read, one not answered") << readOneMissing << false << 4 << "items-failed";

    QTest::newRow("verify, same") << goodReport(Job::ReadBack, t) << true << 0 << "ok";
    JobReport verifyDiffers = goodReport(Job::ReadBack, t);
    // Item 12 is expected as 120 but read as -5, so verify reports one difference, code 1.
    verifyDiffers.values[12] = qint16(-5);
    QTest::newRow("verify, one differs") << verifyDiffers << true << 1 << "differences";
    JobReport verifyRefused = verifyDiffers;
    // A refused item outranks the difference already in the report, giving code 4 rather than 1.
    verifyRefused.items[40] = Item::Refused;
    verifyRefused.values[40].reset();
    QTest::newRow("verify, differs and refused") << verifyRefused << true << 4 << "items-failed";

    // A write with no read-back has no values to compare and still ends ok.
    QTest::newRow("write, not verified") << goodReport(Job::Download, t) << true << 0 << "ok";
    QTest::newRow("write, verified") << goodReport(Job::Download, t, true) << true << 0 << "ok";
    JobReport writeDiffers = goodReport(Job::Download, t, true);
    // Item 50 is read back as 0 against 500 written, which is a difference, code 1.
    writeDiffers.values[50] = qint16(0);
    QTest::newRow("write, read back differs") << writeDiffers << true << 1 << "differences";
    JobReport readBackLost = goodReport(Job::Download, t, true);
    // Losing the port on one read-back item is a failed item, code 4, even though every write was
    // done.
    readBackLost.readItems[50] = Item::PortLost;
    readBackLost.values[50].reset();
    QTest::newRow("write, read-back item lost") << readBackLost << true << 4 << "items-failed";
    JobReport writeRefused = goodReport(Job::Download, t, true);
    // The refused write still has its value read back equal to the table, yet the row still
    // expects items-failed.
    writeRefused.items[3] = Item::Refused;
    QTest::newRow("write, item refused") << writeRefused << true << 4 << "items-failed";

    // A write without a valid reply: unconfirmed until a read-back shows the value written.
    JobReport unconfirmed = goodReport(Job::Download, t);
    // Without a read-back, an unconfirmed write stays unconfirmed and counts as a failed item.
    unconfirmed.items[9] = Item::Unconfirmed;
    QTest::newRow("write, unconfirmed, no read-back") << unconfirmed << true << 4 << "items-failed";
    // Here items 9 and 30 are both unconfirmed, but their read-back values match the table, so the
    // run ends ok.
    JobReport settled = goodReport(Job::Download, t, true);
    settled.items[9] = Item::Unconfirmed;
    settled.items[30] = Item::Unconfirmed;
    QTest::newRow("write, unconfirmed, read back as written") << settled << true << 0 << "ok";
    JobReport notTaken = settled;
    // Item 30 is read back as 0 against 300; for an unconfirmed write this is a failed item, code
    // 4, not a difference, code 1.
    notTaken.values[30] = qint16(0);
    QTest::newRow("write, unconfirmed, read back another value")
        << notTaken << true << 4 << "items-failed";
    JobReport notReadBack = settled;
    // The read-back of item 30 got no reply, so nothing can confirm that write and it counts as
    // failed.
    notReadBack.readItems[30] = Item::NoReply;
    notReadBack.values[30].reset();
    QTest::newRow("write, unconfirmed, not read back")
        << notReadBack << true << 4 << "items-failed";
    // A value not read back is no difference.
    JobReport verifyNotRead = goodReport(Job::ReadBack, t);
    // Item 12 has no value, so it is a failed item and the loop in the test checks that it is not
    // listed among the differences.
    verifyNotRead.items[12] = Item::NoReply;
    verifyNotRead.values[12].reset();
    QTest::newRow("verify, one not read") << verifyNotRead << true << 4 << "items-failed";

    // The report holds only a job and an end, with no items, and the keys end alone gives code 5.
    JobReport keysAtProbe;
    keysAtProbe.job = Job::Download;
    keysAtProbe.end = JobReport::End::KeysAtProbe;
    QTest::newRow("keys at the probe") << keysAtProbe << true << 5 << "keys-in-use";
    JobReport keysDuring = goodReport(Job::Download, t);
    // Even with a refused item in the report, the keys-during-write end still decides the code, 5
    // rather than 4.
    keysDuring.end = JobReport::End::KeysDuringWrite;
    keysDuring.items[20] = Item::Refused;
    QTest::newRow("keys during the writes") << keysDuring << true << 5 << "keys-during-write";
    JobReport cancelled = goodReport(Job::Upload, t);
    // A cancelled run shares code 4 with failed items but has its own word.
    cancelled.end = JobReport::End::Cancelled;
    QTest::newRow("cancelled") << cancelled << false << 4 << "cancelled";
}

void tst_cli_logic::exitCodeTable()
{
    QFETCH(JobReport, report);
    QFETCH(bool, withExpected);
    QFETCH(int, code);
    QFETCH(QString, outcome);
    // A row without an expected table judges the report by its items alone.
    const std::optional<PointTable> expected =
        withExpected ? std::optional<PointTable>(ramp()) : std::nullopt;
    const JobRecord record = recordOf(report, expected);
    // The exit code comes from the record's outcome, not from the report directly, so the record's
    // judgement is what is tested.
    QCOMPARE(int(OutcomeJudge::exitCodeOf(record.outcome)), code);
    QCOMPARE(JobRecord::word(record.outcome), outcome);
    // No item said to differ whose value was not read.
    for (int k : record.differences())
        QVERIFY(report.values.at(std::size_t(k)).has_value());
}

// A row fixes a job, whether it was verified, the outcome of item 9's write or read, its read-back
// outcome and its read value, then the expected step word and overall verdict.
void tst_cli_logic::itemVerdicts_data()
{
    QTest::addColumn<JobReport::Job>("job");
    QTest::addColumn<bool>("verified");
    QTest::addColumn<Item>("write");     // the item's outcome (the read for a read job)
    QTest::addColumn<Item>("read");      // the read-back's
    QTest::addColumn<int>("readValue");  // 0: none; 1: the value written; 2: another
    QTest::addColumn<QString>("writeWord");
    QTest::addColumn<QString>("verdict");

    using Job = JobReport::Job;
    // NotAttempted fills the read-back column in rows that are not verified; the test sets
    // read-back items only when verified.
    const Item none = Item::NotAttempted;
    // An acknowledged write with no read-back is ok at both levels.
    QTest::newRow("write acknowledged") << Job::Download << false << Item::Done << none << 0 << "ok"
                                        << "ok";
    QTest::newRow("write without valid reply")
        << Job::Download << false << Item::Unconfirmed << none << 0 << "unconfirmed"
        << "unconfirmed";
    // A matching read-back turns the write word into confirmed, and the overall verdict becomes
    // ok.
    QTest::newRow("unconfirmed, read back as written")
        << Job::Download << true << Item::Unconfirmed << Item::Done << 1 << "confirmed"
        << "ok";
    // A read-back of another value leaves the write unconfirmed and the item's verdict becomes
    // differs.
    QTest::newRow("unconfirmed, read back another value")
        << Job::Download << true << Item::Unconfirmed << Item::Done << 2 << "unconfirmed"
        << "differs";
    QTest::newRow("unconfirmed, not read back")
        << Job::Download << true << Item::Unconfirmed << Item::NoReply << 0 << "unconfirmed"
        << "unconfirmed";
    // A Done write with no reply to its read-back keeps write ok, and the verdict takes the
    // read-back's no-reply.
    QTest::newRow("written, not read back")
        << Job::Download << true << Item::Done << Item::NoReply << 0 << "ok"
        << "no-reply";
    QTest::newRow("written, read back another value")
        << Job::Download << true << Item::Done << Item::Done << 2 << "ok"
        << "differs";
    // A refusal carries its code, set to '3' in the test, and stays the verdict even though a
    // different value was read back.
    QTest::newRow("refused") << Job::Download << true << Item::Refused << Item::Done << 2
                             << "refused:3"
                             << "refused:3";
    // A port lost on the write is reported as port-lost in both the step word and the verdict.
    QTest::newRow("port gone before sending")
        << Job::Download << true << Item::PortLost << Item::PortLost << 0 << "port-lost"
        << "port-lost";
    // For a verify job the step word is read_verdict, and a missing reply is no-reply there as
    // well.
    QTest::newRow("verify, not read")
        << Job::ReadBack << false << Item::NoReply << none << 0 << "no-reply"
        << "no-reply";
    QTest::newRow("verify, another value")
        << Job::ReadBack << false << Item::Done << none << 2 << "ok"
        << "differs";
    // Written and acknowledged, then the job stopped before its read-back.
    QTest::newRow("written, read-back not reached")
        << Job::Download << true << Item::Done << none << 0 << "ok"
        << "not-read-back";
}

void tst_cli_logic::itemVerdicts()
{
    QFETCH(JobReport::Job, job);
    QFETCH(bool, verified);
    QFETCH(Item, write);
    QFETCH(Item, read);
    QFETCH(int, readValue);
    QFETCH(QString, writeWord);
    QFETCH(QString, verdict);
    const PointTable t = ramp();
    JobReport r = goodReport(job, t, verified);
    // Item 9's value in the ramp is 90, so a value of kind 2 reads back as 95.
    constexpr int k = 9;
    r.items[k] = write;
    // The code '3' is set on every row, but only the refused rows are expected to show it.
    r.codes[k] = QLatin1Char('3');
    if (verified)
        r.readItems[k] = read;
    // The value is always cleared first, so kind 0 leaves the item with nothing read.
    r.values[k].reset();
    if (readValue != 0)
        r.values[k] = qint16(t.value(k) + (readValue == 2 ? 5 : 0));
    const JobRecord record = recordOf(r, t);
    const QJsonObject item = record.itemJson(k);
    // The step word is stored under write for a Download job and under read_verdict for the
    // others.
    const QString step =
        job == JobReport::Job::Download ? QStringLiteral("write") : QStringLiteral("read_verdict");
    QCOMPARE(item.value(step).toString(), writeWord);
    QCOMPARE(record.itemWord(k), verdict);
    // The verdict must be the same through itemWord and in the item's JSON.
    QCOMPARE(item.value(QStringLiteral("verdict")).toString(), verdict);
}

void tst_cli_logic::bothCodesKept()
{
    // A write refused with 4 and its read-back refused with 6: neither code is lost.
    const PointTable t = ramp();
    // Item 30 of a verified write gets a refused write with code 4 and a refused read-back with
    // code 6.
    JobReport r = goodReport(JobReport::Job::Download, t, true);
    r.items[30] = Item::Refused;
    r.codes[30] = QLatin1Char('4');
    r.readItems[30] = Item::Refused;
    r.readCodes[30] = QLatin1Char('6');
    r.values[30].reset();
    // The copy is rebuilt from the original's own columns, so both a record made from a report and
    // one restored from its columns are checked.
    JobRecord record = recordOf(r, t);
    JobRecord back = record;
    // setItemColumns must accept columns that another record produced.
    QVERIFY(back.setItemColumns(record.expectedColumn(), record.readColumn(),
                                record.writeVerdictColumn(), record.readVerdictColumn(),
                                record.codeColumn(), record.asFoundColumn()));
    for (const JobRecord &rec : {record, back}) {
        const QJsonObject item = rec.itemJson(30);
        QCOMPARE(item.value(QStringLiteral("write")).toString(), QStringLiteral("refused:4"));
        QCOMPARE(item.value(QStringLiteral("read_verdict")).toString(),
                 QStringLiteral("refused:6"));
        // itemWord gives the write's refusal, code 4, while the JSON keeps the read-back's code 6
        // separately.
        QCOMPARE(rec.itemWord(30), QStringLiteral("refused:4"));
    }
}

void tst_cli_logic::reportLines_data()
{
    // Each row pairs a report with the lines expected from CliMessages::jobLines.
    QTest::addColumn<JobReport>("report");
    QTest::addColumn<QStringList>("lines");  // the port's message, part by part

    const PointTable t = ramp();
    using Job = JobReport::Job;
    // The run: X9 stored, its acknowledgement and its read-back both spoiled.
    JobReport both = goodReport(Job::Download, t, true);
    // Item 9's write is unconfirmed and its read-back got no reply, so neither the write nor the
    // read-back can confirm it.
    both.items[9] = Item::Unconfirmed;
    both.readItems[9] = Item::NoReply;
    both.values[9].reset();
    // Only 49 of 50 values count as confirmed, and item 9 appears once under Not confirmed and
    // once under Not read back.
    QTest::newRow("write and read-back of X9 spoiled")
        << both
        << QStringList{"49 of 50 values were confirmed written to LNZP.",
                       "Not confirmed: X9: no valid reply", "Not read back: X9: no reply"};
    JobReport mixed = goodReport(Job::Download, t, true);
    mixed.items[9] = Item::Unconfirmed;
    mixed.readItems[9] = Item::NoReply;
    mixed.values[9].reset();
    // Item 10 is refused with code 3 and read back as 0 against 100, which adds a difference line
    // showing 10.0 and 0.0.
    mixed.items[10] = Item::Refused;
    mixed.codes[10] = QLatin1Char('3');
    mixed.values[10] = qint16(0);
    // Item 11 has no value change, so its read-back matches 110 and the write is confirmed; it
    // gets a line of its own but is not counted as unconfirmed.
    mixed.items[11] = Item::Unconfirmed;  // settled by its read-back
    // 48 of 50: items 9 and 10 are the two not confirmed.
    QTest::newRow("unconfirmed, refused, confirmed by the read-back")
        << mixed
        << QStringList{"48 of 50 values were confirmed written to LNZP.",
                       "Not confirmed: X9: no valid reply",
                       "Not written: X10: refused by the converter (code 3)",
                       "X11: confirmed by the read-back",
                       "Not read back: X9: no reply",
                       "1 of 50 values differ: X10 (file 10.0, converter 0.0)"};
    // Every other item lost: grouped neighbours, then capped.
    const JobReport scattered = without(goodReport(Job::Upload, t), 1, 50, 2, Item::NoReply);
    // Eight entries are shown and the other 25 − 8 = 17 are summed up as more items.
    QTest::newRow("many spans capped")
        << scattered
        << QStringList{"25 of 50 values were read from LNZP.",
                       "Not read: X1: no reply; X3: no reply; X5: no reply; X7: no reply; X9: no "
                       "reply; X11: no reply; X13: no reply; X15: no reply; and 17 more items"};
    // Items 20 to 50, 31 of them, are lost, leaving 19 read; as neighbours with one reason they
    // form one span, X20 to Y25.
    const JobReport lost = without(goodReport(Job::Upload, t), 20, 50, 1, Item::PortLost);
    QTest::newRow("neighbours grouped")
        << lost
        << QStringList{"19 of 50 values were read from LNZP.",
                       "Not read: X20 to Y25: communication port lost"};
    // Cancelled in the read-back: how far it got, not a list of items never asked for.
    JobReport cut = goodReport(Job::Download, t, true);
    cut.end = JobReport::End::Cancelled;
    // Items 31 to 50 were never read back, so the message gives the 30 read back out of 50 instead
    // of listing the 20 others.
    for (int k = 31; k <= 50; ++k) {
        cut.readItems[std::size_t(k)] = Item::NotAttempted;
        cut.values[std::size_t(k)].reset();
    }
    QTest::newRow("read-back cancelled")
        << cut
        << QStringList{"50 of 50 values were confirmed written to LNZP.",
                       "Read back to verify: 30 of 50 values."};
    // A run with every item done and matching produces no lines.
    QTest::newRow("all done") << goodReport(Job::Download, t, true) << QStringList{};
}

void tst_cli_logic::reportLines()
{
    QFETCH(JobReport, report);
    QFETCH(QStringList, lines);
    // The false argument is passed unchanged to jobLines in both language tests.
    QCOMPARE(CliMessages::jobLines(report, ramp(), false), lines);

    // The text result: the first part on the port's line, the others indented under it.
    PortOutcome o;
    o.port = QStringLiteral("COM1");
    o.device = QStringLiteral("COM1");
    o.outcome = QStringLiteral("items-failed");
    o.code = ExitCode::ItemsFailed;
    o.report = report;
    o.messageLines = lines;
    o.message = lines.join(QLatin1Char(' '));
    // With no lines there is no message, so the row ends after checking the lines.
    if (lines.isEmpty())
        return;
    // The port's line is port, outcome and a dash before the first part; each later part goes on
    // its own line indented by two spaces.
    QStringList expected{QStringLiteral("COM1: items-failed - ") + lines.first()};
    for (const QString &l : lines.mid(1))
        expected << QStringLiteral("  ") + l;
    QCOMPARE(ResultWriter::summaryLine(o), expected.join(QLatin1Char('\n')));
}

void tst_cli_logic::refusals_data()
{
    // Each row pairs a session refusal with the outcome word its report must have.
    QTest::addColumn<ConverterSession::Refusal>("why");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("wrong model") << ConverterSession::Refusal::WrongModel << "wrong-model";
    QTest::newRow("no connection") << ConverterSession::Refusal::NoConnection << "no-connection";
}

void tst_cli_logic::refusals()
{
    QFETCH(ConverterSession::Refusal, why);
    QFETCH(QString, outcome);
    JobReport report;
    // Only the two refusals in the rows are mapped; every refusal other than WrongModel becomes
    // NoConnection.
    report.end = why == ConverterSession::Refusal::WrongModel ? JobReport::End::WrongModel
                                                              : JobReport::End::NoConnection;
    const JobRecord record = recordOf(report, std::nullopt);
    // Both refusals share exit code 3 and differ only in their words.
    QCOMPARE(OutcomeJudge::exitCodeOf(record.outcome), ExitCode::NoConnection);
    QCOMPARE(JobRecord::word(record.outcome), outcome);
}

void tst_cli_logic::identity_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("outcome");
    // Online with model 1428 is ok.
    QTest::newRow("LNZP") << true << 1428 << 0 << "ok";
    // A model of 0 while online is still ok.
    QTest::newRow("model query not served, link up") << true << 0 << 0 << "ok";
    // Offline with another model is judged wrong-model, code 3.
    QTest::newRow("other model") << false << 1234 << 3 << "wrong-model";
    // Offline with a model of 0 is judged no-connection, also code 3.
    QTest::newRow("no answer") << false << 0 << 3 << "no-connection";
}

void tst_cli_logic::identity()
{
    QFETCH(bool, online);
    QFETCH(int, model);
    QFETCH(int, code);
    QFETCH(QString, outcome);
    const OutcomeJudge::Verdict v = OutcomeJudge::judgeIdentity(online, qint16(model));
    QCOMPARE(int(v.code), code);
    QCOMPARE(JobRecord::word(v.outcome), outcome);
}

void tst_cli_logic::parse_data()
{
    // The ports and verify columns are only compared in rows whose action is Run.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CliOptions::Action>("action");
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<bool>("verify");

    using A = CliOptions::Action;
    // verify is expected to be true unless --no-verify is given.
    QTest::newRow("one port") << QStringList{"read", "--port", "COM1"} << A::Run
                              << QStringList{"COM1"} << true;
    // The --port entry comes first wherever it stands; --ports is split on commas, with spaces
    // trimmed and the empty entry dropped.
    QTest::newRow("--port first, then --ports")
        << QStringList{"info", "--ports", "COM1, COM2,,/dev/ttyS0", "--port", "COM8"} << A::Run
        << QStringList{"COM8", "COM1", "COM2", "/dev/ttyS0"} << true;
    QTest::newRow("--no-verify") << QStringList{"write", "--port", "COM1", "f.dat", "--no-verify"}
                                 << A::Run << QStringList{"COM1"} << false;
    // A lower-case port name and a device path that is not absolute are both refused.
    QTest::newRow("lower-case port name")
        << QStringList{"info", "--port", "com1"} << A::Error << QStringList{} << true;
    QTest::newRow("relative device")
        << QStringList{"info", "--port", "ttyS0"} << A::Error << QStringList{} << true;
    // verify takes one file only, and info takes none.
    QTest::newRow("verify takes one file")
        << QStringList{"verify", "--port", "COM1", "a.dat", "b.dat"} << A::Error << QStringList{}
        << true;
    QTest::newRow("info takes no file")
        << QStringList{"info", "--port", "COM1", "a.dat"} << A::Error << QStringList{} << true;
    QTest::newRow("--no-verify with verify")
        << QStringList{"verify", "--port", "COM1", "a.dat", "--no-verify"} << A::Error
        << QStringList{} << true;
    // --help gives Help even though write lacks a port and a file.
    QTest::newRow("help wins") << QStringList{"write", "--help"} << A::Help << QStringList{}
                               << true;
    QTest::newRow("version") << QStringList{"-v"} << A::Version << QStringList{} << true;
    // Each option refused by the one table of which options each command takes.
    QTest::newRow("--pattern with write")
        << QStringList{"write", "--port", "COM1", "f.dat", "--pattern", "x"} << A::Error
        << QStringList{} << true;
    QTest::newRow("--tag with info")
        << QStringList{"info", "--port", "COM1", "--tag", "t"} << A::Error << QStringList{} << true;
    QTest::newRow("--csv with read")
        << QStringList{"read", "--port", "COM1", "--csv"} << A::Error << QStringList{} << true;
    QTest::newRow("--port with fit") << QStringList{"fit", "m.csv", "-o", "f.dat", "--port", "COM1"}
                                     << A::Error << QStringList{} << true;
    QTest::newRow("--as-found with verify")
        << QStringList{"verify", "--port", "COM1", "f.dat", "--as-found"} << A::Error
        << QStringList{} << true;
    // --tag is accepted with write, and the other checks still hold.
    QTest::newRow("--tag with write")
        << QStringList{"write", "--port", "COM1", "f.dat", "--tag", "SN-1"} << A::Run
        << QStringList{"COM1"} << true;
}

void tst_cli_logic::optionsTable_data()
{
    // Each row asks the options table whether a command takes an option, named without its leading
    // dashes.
    QTest::addColumn<CliOptions::Command>("command");
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("takes");
    using C = CliOptions::Command;
    QTest::newRow("history --port") << C::History << "port" << true;
    QTest::newRow("history --note") << C::History << "note" << false;
    QTest::newRow("line-job --pattern") << C::LineJob << "pattern" << true;
    QTest::newRow("ports --port") << C::Ports << "port" << false;
    QTest::newRow("fit --keep-inputs") << C::Fit << "keep-inputs" << true;
    QTest::newRow("read --output") << C::Read << "output" << true;
    QTest::newRow("compare --output") << C::Compare << "output" << false;
    QTest::newRow("ports --json") << C::Ports << "json" << true;
}

void tst_cli_logic::optionsTable()
{
    QFETCH(CliOptions::Command, command);
    QFETCH(QString, option);
    QFETCH(bool, takes);
    QCOMPARE(CommandOptions::takes(command, option), takes);
}

void tst_cli_logic::helpNamesEveryOutcomeWord()
{
    // The program name comes first, as in the process arguments.
    const CliOptions o = CliOptions::parse({"kurvix7-cli", "--help"});
    QCOMPARE(o.action, CliOptions::Action::Help);
    // Line breaks become spaces so the searches ignore where the help text breaks its lines.
    const QString help = QString(o.helpText).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // These four words are checked on top of every word OutcomeJudge::runWords gives.
    for (const char *word : {"interrupted", "ended", "file-error", "keys-during-write"})
        QVERIFY2(help.contains(QLatin1String(word)), word);
    for (const QString &word : OutcomeJudge::runWords())
        QVERIFY2(help.contains(word), qPrintable(word));
}

void tst_cli_logic::storedByInEveryHumanOutput()
{
    // A record with a server user and a storage time; the copy made below has neither.
    JobRecord r;
    r.id = 7;
    r.uuid = QStringLiteral("u-7");
    r.osUser = QStringLiteral("root");
    r.computer = QStringLiteral("vm");
    r.serverUser = QStringLiteral("alice");
    r.insertedAt = QDateTime(QDate(2026, 12, 14), QTime(8, 0), Qt::UTC);
    JobRecord older = r;
    older.serverUser.clear();
    older.insertedAt = QDateTime();
    // The detail view shows who stored the record and when, in UTC with seconds.
    QVERIFY(HistoryRun::detail(r).contains(
        QStringLiteral("Stored by alice at 2026-12-14 08:00:00 UTC")));
    // With no server user and no time, the detail does not mention storing at all.
    QVERIFY(!HistoryRun::detail(older).contains(QLatin1String("Stored")));
    const QStringList table = HistoryRun::textTable({r, older}).split(QLatin1Char('\n'));
    // The table gains a Stored by column at the end when at least one of its records has a server
    // user.
    QVERIFY2(table.at(0).endsWith(QLatin1String("Stored by")), qPrintable(table.at(0)));
    QVERIFY2(table.at(1).endsWith(QLatin1String("alice")), qPrintable(table.at(1)));
    // When none of the records has a server user, the column is left out.
    QVERIFY(!HistoryRun::textTable({older}).contains(QLatin1String("Stored by")));
    // The CSV keeps both columns in every case, and each line ends in a carriage return and a line
    // feed.
    QVERIFY(RecordExport::csvHeader().endsWith(QLatin1String(",stored_by,stored_at_utc\r\n")));
    QVERIFY2(
        RecordExport::csvLine(r).endsWith(QLatin1String(",alice,2026-12-14T08:00:00.000Z\r\n")),
        qPrintable(RecordExport::csvLine(r)));
    // A record with neither field ends in two empty fields.
    QVERIFY(RecordExport::csvLine(older).endsWith(QLatin1String(",,\r\n")));
}

void tst_cli_logic::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(CliOptions::Action, action);
    QFETCH(QStringList, ports);
    QFETCH(bool, verify);
    // The program name is put first, as the parser receives it.
    const CliOptions o = CliOptions::parse(QStringList{"kurvix7-cli"} + arguments);
    QCOMPARE(o.action, action);
    // An error message is present exactly when the action is Error.
    QCOMPARE(o.error.isEmpty(), action != CliOptions::Action::Error);
    if (action == CliOptions::Action::Run) {
        QCOMPARE(o.ports, ports);
        QCOMPARE(o.verify, verify);
    }
    if (action == CliOptions::Action::Help)
        QVERIFY(o.helpText.contains(QStringLiteral("5  download refused")));
}

void tst_cli_logic::historySince_data()
{
    QTest::addColumn<QString>("text");
    // An invalid date and time means the text must be refused.
    QTest::addColumn<QDateTime>("since");  // invalid: refused
    const auto utc = [](int h, int m, int s, int ms) {
        return QDateTime(QDate(2026, 12, 1), QTime(h, m, s, ms), Qt::UTC);
    };
    // A bare day starts at midnight UTC.
    QTest::newRow("a day") << "2026-12-01" << utc(0, 0, 0, 0);
    // A time without a zone is taken as UTC.
    QTest::newRow("a time, UTC unless said") << "2026-12-01T08:00" << utc(8, 0, 0, 0);
    QTest::newRow("a record's time") << "2026-12-01T08:00:05.250Z" << utc(8, 0, 5, 250);
    // 09:00 at +01:00 is 08:00 UTC.
    QTest::newRow("another zone") << "2026-12-01T09:00+01:00" << utc(8, 0, 0, 0);
    QTest::newRow("not a date") << "yesterday" << QDateTime();
}

void tst_cli_logic::historySince()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, since);
    const CliOptions o = CliOptions::parse({"kurvix7-cli", "history", "--since", text});
    QCOMPARE(o.error.isEmpty(), since.isValid());
    if (since.isValid())
        QCOMPARE(o.history.filter.since.toUTC(), since);
}

void tst_cli_logic::outputPerPort_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("path");
    // {port} is replaced by the port name as given.
    QTest::newRow("port name") << "line-{port}.dat"
                               << "COM3"
                               << "line-COM3.dat";
    // As this row expects, the device path loses its leading slash and its other slash becomes an
    // underscore.
    QTest::newRow("device path") << "out/{port}.dat"
                                 << "/dev/ttyUSB0"
                                 << "out/dev_ttyUSB0.dat";
    // Without a placeholder, every port gets the same path.
    QTest::newRow("no placeholder") << "one.dat"
                                    << "COM1"
                                    << "one.dat";
}

void tst_cli_logic::outputPerPort()
{
    QFETCH(QString, output);
    QFETCH(QString, port);
    QFETCH(QString, path);
    CliOptions o;
    o.output = output;
    QCOMPARE(o.outputFor(port), path);
}

void tst_cli_logic::reportLinesInJapanese_data()
{
    QTest::addColumn<JobReport>("report");
    QTest::addColumn<QStringList>("lines");

    const PointTable t = ramp();
    using Job = JobReport::Job;
    // Item 10 is refused with code 3 and read back as 0, as in the English mixed row.
    JobReport refused = goodReport(Job::Download, t, true);
    refused.items[10] = Item::Refused;
    refused.codes[10] = QLatin1Char('3');
    refused.values[10] = qint16(0);
    QTest::newRow("refused, then read back different")
        << refused
        << QStringList{"LNZP へ 50 個中 49 個の設定値の書込みを確認しました。",
                       "書き込めなかった設定値: X10: 変換器が受け付けませんでした (コード 3)",
                       "50 個中 1 個の設定値が異なります: X10 (ファイル 10.0、変換器 0.0)"};
    // Neighbouring items are grouped here as well, joined by a full-width tilde.
    const JobReport lost = without(goodReport(Job::Upload, t), 20, 50, 1, Item::PortLost);
    QTest::newRow("neighbours grouped")
        << lost
        << QStringList{"LNZP から 50 個中 19 個の設定値を読み取りました。",
                       "読み取れなかった設定値: X20～Y25: 通信ポートが失われました"};
    const JobReport scattered = without(goodReport(Job::Upload, t), 1, 50, 2, Item::NoReply);
    QTest::newRow("many spans capped")
        << scattered
        << QStringList{
               "LNZP から 50 個中 25 個の設定値を読み取りました。",
               "読み取れなかった設定値: X1: 応答なし; X3: 応答なし; X5: 応答なし; X7: 応答なし; "
               "X9: 応答なし; X11: 応答なし; X13: 応答なし; X15: 応答なし; ほか 17 項目"};
}

void tst_cli_logic::reportLinesInJapanese()
{
    QFETCH(JobReport, report);
    QFETCH(QStringList, lines);
    // English is restored before comparing, because a failing QCOMPARE returns at once and would
    // otherwise leave Japanese set for later tests.
    MessageCatalogue::setLanguage(MessageCatalogue::Language::Japanese);
    const QStringList told = CliMessages::jobLines(report, ramp(), false);
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    QCOMPARE(told, lines);
}

void tst_cli_logic::inputFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");

    PointTable t = ramp();
    // The ramp as DataFile::format writes it reads back without a complaint.
    QTest::newRow("window's format") << DataFile::format(t) << true << "";
    // -100 and 1100, that is -10.0 and 110.0, are the ends of the range and are still accepted.
    t.setValue(1, -100);
    t.setValue(50, 1100);
    QTest::newRow("range ends") << DataFile::format(t) << true << "";
    // -10.1 on item 2 and 110.1 on item 49, shown as Y24, are both out; items 1 and 50 stay at the
    // ends and are not listed.
    t.setValue(2, -101);
    t.setValue(49, 1101);
    QTest::newRow("both sides out") << DataFile::format(t) << false
                                    << "Out of the setting range. (-10.0 to 110.0) X2 = -10.1, "
                                       "Y24 = 110.1";
    // Neighbours share an entry, as in the report of a job.
    PointTable high = ramp();
    // Items 3 to 7 hold 1113 to 1117, one span shown as 111.3 to 111.7; item 30, shown as Y5,
    // holds 1200, which is 120.0.
    for (int k = 3; k <= 7; ++k)
        high.setValue(k, qint16(1110 + k));
    high.setValue(30, 1200);
    QTest::newRow("neighbours grouped") << DataFile::format(high) << false
                                        << "Out of the setting range. (-10.0 to 110.0) X3 to X7 "
                                           "= 111.3 to 111.7, Y5 = 120.0";
    PointTable allOut;
    // Odd items are -200 and even items 1200; all 50 form one span, with the lowest and highest
    // values shown.
    for (int k = 1; k <= 50; ++k)
        allOut.setValue(k, qint16(k % 2 == 0 ? 1200 : -200));
    QTest::newRow("every value out") << DataFile::format(allOut) << false
                                     << "Out of the setting range. (-10.0 to 110.0) X1 to Y25 = "
                                        "-20.0 to 120.0";
    // An empty file fails because the 50th value is never reached.
    QTest::newRow("empty") << QByteArray() << false << "The file ends before the 50th value.";
    // The second line is value 1, and it fails because it is not a whole number.
    QTest::newRow("word") << QByteArray("\"LNZP\"\r\nten\r\n") << false
                          << "Value 1 is not a whole number: ten";
}

void tst_cli_logic::inputFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    // The temporary directory is removed with its file when the test returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.dat"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // The file is checked against the settable range, the one the out-of-range messages name.
    const DataFileCheck::Result r = DataFileCheck::read(path, DataFileCheck::Range::Settable);
    QCOMPARE(r.ok, ok);
    // On success, formatting the parsed table must give back the exact bytes written.
    if (ok)
        QCOMPARE(DataFile::format(r.table), content);
    else
        QCOMPARE(DataFileCheck::oneLine(path, r), path + QStringLiteral(": ") + message);
}

void tst_cli_logic::historyColumnsByWidth_data()
{
    QTest::addColumn<QString>("tag");
    // Plain letters count one column each, wide characters two, and combining marks none.
    QTest::addColumn<int>("width");  // terminal columns of the tag
    QTest::newRow("latin") << QStringLiteral("LOT-7") << 5;
    // Six wide characters take 6 × 2 = 12 columns.
    QTest::newRow("japanese") << QStringLiteral("ロット七号機") << 12;
    // One plain letter and two full-width digits take 1 + 2 + 2 = 5 columns.
    QTest::newRow("mixed, full-width digits") << QStringLiteral("A\uFF11\uFF12") << 5;
    // The combining accent adds nothing, so 5 code units take 4 columns.
    QTest::newRow("combining accent") << QStringLiteral("Cafe\u0301") << 4;
    // One character outside the basic plane takes two UTF-16 units but counts once, as 2 columns.
    QTest::newRow("beyond the basic plane") << QString::fromUcs4(U"\U00020B9F") << 2;
}

void tst_cli_logic::historyColumnsByWidth()
{
    // Each tag beside a plain one: the columns after the tag start at the same terminal column.
    QFETCH(QString, tag);
    QFETCH(int, width);
    QCOMPARE(TextWidth::of(tag), width);
    // Both records share model 1428, so the column where that text starts can be measured on both
    // lines.
    QList<JobRecord> records(2);
    records[0].id = 2;
    records[0].tag = tag;
    records[0].modelCode = 1428;
    records[1].id = 1;
    records[1].tag = QStringLiteral("X");
    records[1].modelCode = 1428;
    const QStringList lines = HistoryRun::textTable(records).split(QLatin1Char('\n'));
    // Four lines: a heading, one line per record and the final line.
    QCOMPARE(lines.size(), 4);  // the heading, two records, the end
    // The width of everything before 1428 is that column's terminal position, or -1 if the text is
    // missing.
    const auto modelColumn = [](const QString &line) {
        const qsizetype at = line.indexOf(QStringLiteral("1428"));
        return at < 0 ? -1 : TextWidth::of(line.left(at));
    };
    QVERIFY(modelColumn(lines.at(1)) > 0);
    // The same column on both lines means the padding after each tag was counted in terminal
    // columns, not in characters.
    QCOMPARE(modelColumn(lines.at(1)), modelColumn(lines.at(2)));
    // The tag whole, then the gap between columns.
    const QString tagCell = lines.at(1).mid(lines.at(1).indexOf(tag));
    // The tag is printed whole, not cut, and is followed by at least a two-space gap.
    QVERIFY(tagCell.startsWith(tag + QStringLiteral("  ")));
}

// Runs the tests with a core application only, without a GUI.
QTEST_GUILESS_MAIN(tst_cli_logic)
#include "tst_cli_logic.moc"
