/*
 * Checks that a job report is worded once and told alike by the window and the command line, in
 * English and Japanese, and that other messages keep the same facts in their window and one-line
 * forms. ReportText::parts turns a JobReport into headed parts. windowText lays these out as
 * indented blocks, while CliMessages::jobLines prints each part as one line, and the test matches
 * the two part by part. The other tests cover the too-large data file reason, the port error
 * detail beside its one-line form, and the words PortLockOwner builds from a lock file. The
 * cleanup slot puts the message language back to English after each test, because the Japanese
 * rows switch it and later tests expect English.
 */
#include "cli/CliMessages.h"
#include "platform/MessageCatalogue.h"
#include "session/PortLockOwner.h"
#include "texts/DataFileCheck.h"
#include "texts/FileErrorText.h"
#include "texts/PortText.h"
#include "texts/ReportText.h"

#include <unistd.h>
#include <QtTest>

using Item = JobReport::Item;

namespace {

// Item k holds 10 * k over the table's item range: the values a clean download writes and the
// command line compares against.
PointTable ramp()
{
    PointTable t;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        t.setValue(k, qint16(10 * k));
    return t;
}

// A report of a job that went right: every item Done, and for a download the ramp as the values
// written.
JobReport doneReport(JobReport::Job job, bool verified)
{
    JobReport r;
    r.job = job;
    r.verified = verified;
    if (job == JobReport::Job::Download)
        r.written = ramp();
    // The item arrays here are indexed by the item number itself, not by the number minus one.
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        r.items.at(std::size_t(k)) = Item::Done;
        // A download without read-back reads no values, so only uploads and verified downloads get
        // values, and only a verified job marks its reads done.
        if (job != JobReport::Job::Download || verified) {
            r.values.at(std::size_t(k)) = ramp().value(k);
            if (verified)
                r.readItems.at(std::size_t(k)) = Item::Done;
        }
    }
    return r;
}

}  // namespace

// The job report is made once: the window and the command line tell the same parts.
class tst_reporttext : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { MessageCatalogue::setLanguage(MessageCatalogue::Language::English); }
    void samePartsForWindowAndCommandLine_data();
    void samePartsForWindowAndCommandLine();
    void tooLargeFileOnOneLine_data();
    void tooLargeFileOnOneLine();
    void portDetail_data();
    void portDetail();
    void portHeldByAnotherProgram_data();
    void portHeldByAnotherProgram();
};

void tst_reporttext::samePartsForWindowAndCommandLine_data()
{
    QTest::addColumn<JobReport>("report");
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("window");       // as the window's notice shows it
    QTest::addColumn<QStringList>("command");  // as the command line prints it, part by part

    // Item 9's write is unconfirmed and its read unanswered, item 10 is refused with code 3, and
    // item 12 was never sent. That leaves 47 of 50 confirmed, with item 9 listed both as not
    // confirmed and as not read back.
    JobReport mixed = doneReport(JobReport::Job::Download, true);
    mixed.items[9] = Item::Unconfirmed;
    mixed.readItems[9] = Item::NoReply;
    mixed.values[9].reset();
    mixed.items[10] = Item::Refused;
    mixed.codes[10] = QLatin1Char('3');
    mixed.items[12] = Item::NotAttempted;
    // The window puts each entry on its own indented line under its heading; the command line
    // joins the entries after the heading with "; ".
    QTest::newRow("download, English")
        << mixed << false
        << "47 of 50 values were confirmed written to LNZP.\nNot confirmed:\n  X9: no valid reply\n"
           "Not written:\n  X10: refused by the converter (code 3)\n  X12: not sent\n"
           "Not read back:\n  X9: no reply"
        << QStringList{"47 of 50 values were confirmed written to LNZP.",
                       "Not confirmed: X9: no valid reply",
                       "Not written: X10: refused by the converter (code 3); X12: not sent",
                       "Not read back: X9: no reply"};
    QTest::newRow("download, Japanese")
        << mixed << true
        << "LNZP へ 50 個中 47 個の設定値の書込みを確認しました。\n"
           "書込みを確認できなかった設定値:\n  X9: 有効な応答なし\n"
           "書き込めなかった設定値:\n  X10: 変換器が受け付けませんでした (コード 3)\n  X12: "
           "未送信\n"
           "読み戻せなかった設定値:\n  X9: 応答なし"
        << QStringList{"LNZP へ 50 個中 47 個の設定値の書込みを確認しました。",
                       "書込みを確認できなかった設定値: X9: 有効な応答なし",
                       "書き込めなかった設定値: X10: 変換器が受け付けませんでした (コード 3); "
                       "X12: 未送信",
                       "読み戻せなかった設定値: X9: 応答なし"};
    // A read answered with a spoiled reply is not said to have had none.
    JobReport spoiled = doneReport(JobReport::Job::Upload, false);
    // Item 5 answered with a spoiled reply and item 6 did not answer; both lose their values, so
    // 48 of 50 were read.
    spoiled.items[5] = Item::InvalidReply;
    spoiled.values[5].reset();
    spoiled.items[6] = Item::NoReply;
    spoiled.values[6].reset();
    QTest::newRow("upload, spoiled and missing reply")
        << spoiled << false
        << "48 of 50 values were read from LNZP.\nNot read:\n  X5: no valid reply\n"
           "  X6: no reply\nValues not read keep their previous value and are marked in colour "
           "in the table."
        << QStringList{"48 of 50 values were read from LNZP.",
                       "Not read: X5: no valid reply; X6: no reply"};
    // The window adds what only it has: the cancel and the marks in its table.
    JobReport cancelled = doneReport(JobReport::Job::Upload, false);
    // Items 41 to 50 were never sent after the cancel. Consecutive items with the same cause are
    // said as one range, Y16 to Y25.
    cancelled.end = JobReport::End::Cancelled;
    for (int k = 41; k <= 50; ++k) {
        cancelled.items[std::size_t(k)] = Item::NotAttempted;
        cancelled.values[std::size_t(k)].reset();
    }
    QTest::newRow("upload cancelled")
        << cancelled << false
        << "The transfer was cancelled.\n40 of 50 values were read from LNZP.\nNot read:\n"
           "  Y16 to Y25: not sent\nValues not read keep their previous value and are marked in "
           "colour in the table."
        << QStringList{"40 of 50 values were read from LNZP.", "Not read: Y16 to Y25: not sent"};
}

void tst_reporttext::samePartsForWindowAndCommandLine()
{
    QFETCH(JobReport, report);
    QFETCH(bool, japanese);
    QFETCH(QString, window);
    QFETCH(QStringList, command);
    if (japanese)
        MessageCatalogue::setLanguage(MessageCatalogue::Language::Japanese);
    // The parts are made once, and both the window text and the command lines come from them.
    const QList<ReportText::Part> parts = ReportText::parts(report);
    QCOMPARE(ReportText::windowText(parts), window);
    // The command line's expected table is the ramp, as the download wrote it: no differences.
    QCOMPARE(CliMessages::jobLines(report, ramp(), false), command);
    // Each line the command line prints is one part the window shows, entries under its heading.
    for (const ReportText::Part &part : parts) {
        // Only the window shows the cancel and the note on kept values, so these parts have no
        // command line to match.
        if (part.kind == ReportText::Kind::Cancelled || part.kind == ReportText::Kind::NotReadKept)
            continue;
        QVERIFY(command.contains(ReportText::line(part)));
        // Rebuilds the part's block as the window lays it out; trimmed drops surrounding
        // whitespace before the search.
        QString block = part.heading;
        for (const QString &entry : part.entries)
            block += QStringLiteral("\n  ") + entry;
        QVERIFY2(window.contains(block.trimmed()), qPrintable(block));
    }
}

void tst_reporttext::tooLargeFileOnOneLine_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("reason");
    QTest::newRow("English") << false
                             << "The file is larger than 16384 bytes. It is not a data file.";
    QTest::newRow("Japanese")
        << true << "ファイルが 16384 バイトを超えています。データファイルではありません。";
}

void tst_reporttext::tooLargeFileOnOneLine()
{
    QFETCH(bool, japanese);
    QFETCH(QString, reason);
    if (japanese)
        MessageCatalogue::setLanguage(MessageCatalogue::Language::Japanese);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.dat"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Resizing the empty file gives one byte over DataFile::kMaxFileSize; the expected reason
    // names the limit as 16384 bytes.
    QVERIFY(file.resize(DataFile::kMaxFileSize + 1));
    file.close();
    const DataFileCheck::Result result = DataFileCheck::read(path, DataFileCheck::Range::Settable);
    QVERIFY(!result.ok);
    QCOMPARE(result.reason, reason);
    // oneLine prefixes the path and ": " and keeps the reason on that same line.
    QCOMPARE(DataFileCheck::oneLine(path, result), path + QStringLiteral(": ") + reason);
}

void tst_reporttext::portDetail_data()
{
    QTest::addColumn<QString>("why");
    QTest::addColumn<bool>("hint");
    // Only a permission error draws the access hint; a missing device does not.
    QTest::newRow("no such device") << "No such file or directory" << false;
    QTest::newRow("permission") << "Permission denied" << true;
}

void tst_reporttext::portDetail()
{
    QFETCH(QString, why);
    QFETCH(bool, hint);
    const QString device = QStringLiteral("/dev/ttyUSB0");
    const QString window = PortText::detail(device, why);
    const QString line = PortText::oneLine(device, why);
    // The window detail and the one line name the same device and system cause, each in its own
    // frame, and the one line never breaks.
    QVERIFY(window.startsWith(QStringLiteral("Device tried: /dev/ttyUSB0 (") + why + ')'));
    QVERIFY(line.startsWith(QStringLiteral("(/dev/ttyUSB0: ") + why + ')'));
    QVERIFY(!line.contains(QLatin1Char('\n')));
    const QString access = MessageCatalogue::text(MessageId::DeviceAccessHint);
    QCOMPARE(window.contains(access), hint);
    QCOMPARE(line.contains(access), hint);
    // With no device named there is nothing to detail.
    QVERIFY(PortText::detail(QString(), why).isEmpty());
}

void tst_reporttext::portHeldByAnotherProgram_data()
{
    QTest::addColumn<QString>("systemError");
    QTest::addColumn<QByteArray>("lockFile");  // empty: none
    QTest::addColumn<QString>("said");         // %1: the owner's process id
    QTest::addColumn<bool>("hint");
    // The lock's first line is the id of this test's parent process, alive while the test runs,
    // followed by the owning program's name. openError reads that id back, and the rows' %1
    // expects it.
    const QByteArray owner = QByteArray::number(qint64(::getppid())) + "\nkurvix7-cli\nvm\n";
    QTest::newRow("lock held, owner readable")
        << "Permission error while locking the device" << owner
        << "in use by another program (kurvix7-cli, process %1)" << false;
    QTest::newRow("lock held, owner not readable")
        << "Permission error while locking the device" << QByteArray()
        << "in use by another program" << false;
    // A busy device with no lock file is still said to be held by another program.
    QTest::newRow("held exclusively")
        << "Device or resource busy" << QByteArray() << "in use by another program" << false;
    // A lock its owner left behind when it died holds nothing: the system's own words stand.
    QTest::newRow("a real permission error, a stale lock")
        << "Permission denied" << QByteArray("999999999\nkurvix7\nvm\n") << "Permission denied"
        << true;
}

void tst_reporttext::portHeldByAnotherProgram()
{
    QFETCH(QString, systemError);
    QFETCH(QByteArray, lockFile);
    QFETCH(QString, said);
    QFETCH(bool, hint);
    QTemporaryDir locks;
    QVERIFY(locks.isValid());
    // An empty lockFile column means no lock file is written at all.
    if (!lockFile.isEmpty()) {
        // The lock is named LCK.. plus the device's base name, in the folder that openError is
        // given as the only place to look.
        QFile file(locks.filePath(QStringLiteral("LCK..ttyUSB7")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lockFile);
    }
    const QString text =
        PortLockOwner::openError(QStringLiteral("/dev/ttyUSB7"), systemError, {locks.path()});
    // Only rows whose expected text holds %1 get the parent process id filled in.
    QCOMPARE(text, said.contains(QLatin1String("%1")) ? said.arg(::getppid()) : said);
    // Advice on the group only for a real permission error.
    QCOMPARE(!PortText::accessHint(text).isEmpty(), hint);
}

QTEST_GUILESS_MAIN(tst_reporttext)
#include "tst_reporttext.moc"
