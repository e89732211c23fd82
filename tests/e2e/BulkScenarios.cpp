/*
 * End-to-end scenarios shared by every backend that makeBackend returns. Each test describes the
 * converter in a Setup and skips when the backend cannot build it, then starts the main window and
 * drives one command. The checks cover the requests received, the converter's values afterwards,
 * the window's table, cells, graph and progress, and every message the fake prompter recorded. The
 * cases are the start-up check, a full upload, a full download, a table of faults, key operation
 * at the probe and during a download, and an edit that goes down and comes back.
 */
#include "BulkScenarios.h"

#include "display/GraphView.h"
#include "display/PointTableView.h"
#include "display/ValueCell.h"
#include "platform/MessageCatalogue.h"
#include "wire/LinkFrame.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace {
// Each command sends kEnabling and then kModel before any point item; a download also sends kProbe
// before its writes, as the expected request lists assert.
const QString kEnabling = QStringLiteral("P00004827");
const QString kModel = QStringLiteral("a0030");
const QString kProbe = QStringLiteral("P00700001");
// Texts compared verbatim with the prompter's record; BulkBackend sets the catalogue to English.
const QString kNoAnswer =
    QStringLiteral("Communication error\r\nCheck the communication setting again.");
const QString kWrongModel = QStringLiteral(
    "Connected unit doesn't match unit information. Please check the connected unit.");

// The session's table is indexed by the item number itself, so item 7 gives the number that fault
// strings such as "refuse:1007" name.
QString commNo(int item) { return ConverterSession::makeCommNoTable()[std::size_t(item)]; }

// "X7", "Y25": how the job report names item 1 to 50.
QString pointName(int item)
{
    // Item 26 gives "Y1" and item 50 gives "Y25".
    return item <= 25 ? QStringLiteral("X%1").arg(item) : QStringLiteral("Y%1").arg(item - 25);
}

// Values the converter holds that no table of the window starts with.
PointTable converterTable()
{
    PointTable t;
    // Item k holds k, which differs from the 500+k the outcome tests load into the window, so the
    // origin of each value is visible.
    for (int k = 1; k <= 50; ++k)
        t.setValue(k, qint16(k));
    return t;
}

// The upload's converter: the extremes of the wire encoding at both ends of X and Y.
PointTable uploadTable()
{
    PointTable t;
    // Item k holds 20k-120, so item 50 holds 880 ("88.0"); items 1 and 26 are then set to -100 and
    // 1100.
    for (int k = 1; k <= 50; ++k)
        t.setValue(k, qint16(20 * k - 120));
    t.setValue(1, -100);   // FF9C
    t.setValue(26, 1100);  // 044C
    return t;
}
}  // namespace

// Skips a row this backend cannot set up, saying why.
#define SET_UP_OR_SKIP(backend, setup)              \
    do {                                            \
        const QString why = (backend).setUp(setup); \
        if (!why.isEmpty())                         \
            QSKIP(qPrintable(why));                 \
    } while (false)

// Rows give: no device at the port, whether the converter answers the check, and whether the
// session ends up online.
void BulkScenarios::startUp_data()
{
    QTest::addColumn<bool>("portMissing");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("online");
    QTest::newRow("converter answers") << false << true << true;
    QTest::newRow("silent converter") << false << false << false;
    QTest::newRow("port missing") << true << true << false;
}

void BulkScenarios::startUp()
{
    QFETCH(bool, portMissing);
    QFETCH(bool, answered);
    QFETCH(bool, online);
    auto b = makeBackend();
    BulkBackend::Setup setup;
    setup.portMissing = portMissing;
    setup.silentAtStart = !answered;
    SET_UP_OR_SKIP(*b, setup);
    MainDisp &w = b->makeWindow();
    // Set before the check so the test can see that the check leaves the table at zero.
    w.points().setValue(7, 123);
    w.session().checkConnection();
    // Nothing waits: the check goes on in the event loop, with the commands locked.
    if (!portMissing) {
        // checkConnection returns at once; the session stays busy and the upload button disabled
        // while the event loop runs the check.
        QVERIFY(w.session().busy());
        QVERIFY(!w.Cmd_UpDown(0)->isEnabled());
    }
    QVERIFY(b->waitIdle());
    QCOMPARE(w.session().isOnline(), online);
    QCOMPARE(w.session().isLinkActive(), online);
    QCOMPARE(b->portOpen(), online);
    // The check reads item 0050, and only when the port opened.
    QCOMPARE(b->requests(), portMissing ? QStringList{} : QStringList{" 0050"});
    if (const ScriptedComm::Log *log = b->scriptedLog()) {
        QVERIFY(log->operations.contains("TimingValue=200"));
        // The port was closed last exactly when the session ended offline.
        QCOMPARE(log->operations.last() == "ClosePort", !online);
    }
    QCOMPARE(w.pointTable().value(7), qint16(0));
    for (int k = 1; k <= 50; ++k)
        QCOMPARE(w.Frame1()->cellText(k), QString("0.0"));
    // Even a failed check leaves the commands enabled, no status text and no message box.
    QVERIFY(b->commandSetEnabled());
    QVERIFY(w.statusPanel(0)->text().isEmpty());
    QVERIFY(b->prompter.shown.isEmpty());
}

void BulkScenarios::uploadReadsAllValues()
{
    auto b = makeBackend();
    BulkBackend::Setup setup;
    setup.holds = uploadTable();
    SET_UP_OR_SKIP(*b, setup);
    MainDisp &w = b->startWindow();
    b->prompter.queueAnswers({true});
    w.Cmd_UpDown_Click(0);
    QCOMPARE(b->prompter.shown.size(), 1);
    QCOMPARE(b->prompter.shown[0].text,
             QString("Do you want to upload the LNZP data on to the Main display?"));
    QCOMPARE(b->beeper.count, 1);  // upload beeps after locking the commands
    QVERIFY(!w.Cmd_UpDown(0)->isEnabled());
    // QTRY polls, because the job begins in the event loop after the click.
    QTRY_COMPARE(w.session().state(), ConverterSession::ReadJob);
    QVERIFY(w.session().isLinkHeld());
    QVERIFY(b->waitIdle());

    // Enabling write, model read, then the 50 reads in item order.
    QStringList expected{kEnabling, kModel};
    // A read is a blank followed by the item's number.
    for (int k = 1; k <= 50; ++k)
        expected << QStringLiteral(" ") + commNo(k);
    QCOMPARE(b->requests(), expected);

    QCOMPARE(w.pointTable(), uploadTable());
    // Item 1's -100 shows "-10.0", item 26's 1100 shows "110.0" in both the cell and Y1's label,
    // and item 50's 880 shows "88.0".
    QCOMPARE(w.Frame1()->cellText(1), QString("-10.0"));
    QCOMPARE(w.Frame1()->cellText(26), QString("110.0"));
    QCOMPARE(w.Frame1()->Lbl_Y(1)->text(), QString("110.0"));
    QCOMPARE(w.Frame1()->cellText(50), QString("88.0"));
    QCOMPARE(w.Picture1()->points(), uploadTable());  // the graph was redrawn
    // One step per item, 50 in all.
    QCOMPARE(w.ProgressBar1()->value(), 50);
    QVERIFY(!w.Frame4()->isVisible());
    QVERIFY(!b->portOpen());
    if (const ScriptedComm::Log *log = b->scriptedLog())
        QCOMPARE(log->operations.last(), QString("ClosePort"));
    QVERIFY(!w.session().isLinkHeld());
    QVERIFY(!w.session().isLinkActive());
    QVERIFY(w.session().isOnline());
    QVERIFY(b->commandSetEnabled());
    QCOMPARE(b->prompter.shown.size(), 1);
    QVERIFY(!w.Text_readmsg2()->isVisible());
}

void BulkScenarios::downloadWritesAllValues()
{
    auto b = makeBackend();
    SET_UP_OR_SKIP(*b, BulkBackend::Setup());
    MainDisp &w = b->startWindow();
    for (int k = 1; k <= 50; ++k)
        w.points().setValue(k, qint16(k * 10));
    w.points().setValue(1, -100);
    w.points().setValue(2, 0);
    w.points().setValue(26, 1100);
    w.points().setValue(50, 1100);
    const PointTable table = w.pointTable();
    b->prompter.queueAnswers({true});
    // Download goes through the menu here, while the upload test uses the button, so both entry
    // points are covered.
    w.mnuDownload_Click();
    QCOMPARE(b->prompter.shown[0].text,
             QString("Do you want to downoad the Main display data to the LNZP?"));
    QCOMPARE(b->prompter.shown[0].title, QString("KURVIX-7"));
    QCOMPARE(b->beeper.count, 0);  // download locks without a beep
    QVERIFY(b->waitIdle());

    QStringList writes;
    for (int k = 1; k <= 50; ++k)
        writes << QStringLiteral("P") + commNo(k) + LinkFrame::hexValue(table.value(k));
    QCOMPARE(b->requests(), QStringList({kEnabling, kModel, kProbe}) + writes);
    QCOMPARE(writes[0], QString("P1001FF9C"));
    QCOMPARE(writes[1], QString("P10020000"));
    QCOMPARE(writes[25], QString("P1101044C"));
    QCOMPARE(writes[49], QString("P1119044C"));
    const auto held = b->holds();
    QVERIFY(held);
    for (int k = 1; k <= 50; ++k)
        QCOMPARE((*held)[std::size_t(k - 1)], table.value(k));
    QVERIFY(!w.session().isLinkHeld());
    QVERIFY(!w.session().isLinkActive());
    QVERIFY(!b->portOpen());
    if (const ScriptedComm::Log *log = b->scriptedLog())
        QCOMPARE(log->operations.last(), QString("ClosePort"));
    QVERIFY(!w.Frame4()->isVisible());
    QVERIFY(b->commandSetEnabled());
    QCOMPARE(b->prompter.shown.size(), 1);
    QCOMPARE(w.pointTable(), table);
}

// One row per fault, run for upload and download, plus two rows about the probe that only a
// download has. itemRequests is 0 when the job stops before the point items and 50 when every item
// was sent.
void BulkScenarios::outcomes_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<bool>("startOnline");
    QTest::addColumn<QString>("fault");  // see BulkBackend::Setup
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<int>("itemRequests");
    QTest::addColumn<QString>("message");  // shown after the question, empty for none
    QTest::addColumn<bool>("commErrorShown");
    QTest::addColumn<QString>("missing");  // items the job report names, empty: no report

    for (bool upload : {true, false}) {
        const QString cmd = upload ? "upload: " : "download: ";
        QTest::newRow(qPrintable(cmd + "answered No"))
            << upload << true << "" << false << 0 << "" << false << "";
        QTest::newRow(qPrintable(cmd + "wrong model 0595"))
            << upload << true << "model:0595" << true << 0 << kWrongModel << false << "";
        QTest::newRow(qPrintable(cmd + "wrong model FFFF"))
            << upload << true << "model:FFFF" << true << 0 << kWrongModel << false << "";
        QTest::newRow(qPrintable(cmd + "silent converter"))
            << upload << true << "silent" << true << 0 << kNoAnswer << false << "";
        QTest::newRow(qPrintable(cmd + "port missing"))
            << upload << true << "noport" << true << 0 << kNoAnswer << false << "";
        QTest::newRow(qPrintable(cmd + "model refused"))
            << upload << true << "model:nak" << true << 0 << kNoAnswer << false << "";
        QTest::newRow(qPrintable(cmd + "ESC after online start"))
            << upload << true << "model:esc" << true << 50 << "" << false << "";
        QTest::newRow(qPrintable(cmd + "ESC after offline start"))
            << upload << false << "model:esc" << true << 0 << kNoAnswer << false << "";
        QTest::newRow(qPrintable(cmd + "enabling refused, model right"))
            << upload << false << "enabling:nak" << true << 50 << "" << false << "";
        QTest::newRow(qPrintable(cmd + "offline start, converter now there"))
            << upload << false << "" << true << 50 << "" << false << "";
        QTest::newRow(qPrintable(cmd + "item 1007 refused"))
            << upload << true << "refuse:1007" << true << 50 << "" << false << "X7";
        QTest::newRow(qPrintable(cmd + "model with a blank"))
            << upload << true << "model: 594" << true << 0 << kWrongModel << false << "";
        QTest::newRow(qPrintable(cmd + "model with a sign"))
            << upload << true << "model:+594" << true << 0 << kWrongModel << false << "";
        // A garbled reply gets a report only on upload; on download the converter still took the
        // value, as taken below expects.
        QTest::newRow(qPrintable(cmd + "item 1007 data with a blank"))
            << upload << true << "garble:1007: 0FF" << true << 50 << "" << false
            << (upload ? "X7" : "");
        QTest::newRow(qPrintable(cmd + "item 1007 data with a sign"))
            << upload << true << "garble:1007:+0FF" << true << 50 << "" << false
            << (upload ? "X7" : "");
        QTest::newRow(qPrintable(cmd + "item 1007 data 0x1F"))
            << upload << true << "garble:1007:0x1F" << true << 50 << "" << false
            << (upload ? "X7" : "");
        // Only a dropped reply shows the communication-error text.
        QTest::newRow(qPrintable(cmd + "item 1007 dropped"))
            << upload << true << "drop:1007" << true << 50 << "" << true << "X7";
    }
    QTest::newRow("download: probe refused with 4")
        << false << true << "probe:4" << true << 50 << "" << false << "";
    QTest::newRow("download: probe unanswered")
        << false << true << "probe:drop" << true << 50 << "" << true << "";
}

void BulkScenarios::outcomes()
{
    QFETCH(bool, upload);
    QFETCH(bool, startOnline);
    QFETCH(QString, fault);
    QFETCH(bool, answerYes);
    QFETCH(int, itemRequests);
    QFETCH(QString, message);
    QFETCH(bool, commErrorShown);
    QFETCH(QString, missing);

    auto b = makeBackend();
    BulkBackend::Setup setup;
    setup.silentAtStart = !startOnline;
    setup.writes = !upload;
    setup.holds = converterTable();
    setup.fault = fault;
    SET_UP_OR_SKIP(*b, setup);
    MainDisp &w = b->startWindow();
    // The window's 500+k differ from the converter's k, so any value that moved shows where it
    // came from.
    for (int k = 1; k <= 50; ++k)
        w.points().setValue(k, qint16(500 + k));
    // Refreshes the cells from the table before the command.
    w.SelectDispItem();
    const PointTable before = w.pointTable();
    // "garble:1007:+0FF" gives kind "garble" and spoilt "1007"; other kinds leave spoilt empty.
    const QString kind = fault.section(':', 0, 0);
    // The item whose exchange goes wrong, if any.
    const QString spoilt = kind == "refuse" || kind == "drop" || kind == "garble"
                               ? fault.section(':', 1, 1)
                               : QString();

    b->prompter.queueAnswers({answerYes});
    // Upload uses the menu and download the button, the other way round from the single-command
    // tests.
    if (upload)
        w.mnuUpload_Click();
    else
        w.Cmd_UpDown_Click(1);
    QVERIFY(b->waitIdle());

    QCOMPARE(b->pointRequests().size(), itemRequests);
    if (!answerYes) {
        // Answering No sends nothing at all.
        QVERIFY(b->requests().isEmpty());
        QCOMPARE(b->beeper.count, 1);
    }
    // The question, plus one message for a failure, plus one job report when items were left
    // undone.
    QCOMPARE(b->prompter.shown.size(),
             1 + (message.isEmpty() ? 0 : 1) + (missing.isEmpty() ? 0 : 1));
    if (!message.isEmpty()) {
        QCOMPARE(b->prompter.shown[1].text, message);
        QCOMPARE(b->prompter.shown[1].question, false);
    }
    // A job that left items undone says which, and only then.
    if (!missing.isEmpty()) {
        const QString report = b->prompter.shown.last().text;
        QVERIFY2(report.contains(upload ? "49 of 50 values were read"
                                        : "49 of 50 values were confirmed written"),
                 qPrintable(report));
        // A write without a reply may have been taken: only a refusal is "not written".
        const QString heading = upload             ? "Not read:"
                                : kind == "refuse" ? "Not written:"
                                                   : "Not confirmed:";
        QVERIFY2(report.contains(heading + QStringLiteral("\n  %1: ").arg(missing)),
                 qPrintable(report));
        QVERIFY(!b->prompter.shown.last().question);
    }
    QCOMPARE(w.Text_readmsg2()->isVisible(), commErrorShown);
    // The command set comes back whatever happened.
    QVERIFY(b->commandSetEnabled());
    QVERIFY(!w.Frame4()->isVisible());
    QVERIFY(!w.session().modelMismatch());
    if (kind == "silent")
        QVERIFY(!w.session().isOnline());

    const auto held = b->holds();
    QVERIFY(held);
    for (int k = 1; k <= 50; ++k) {
        // With "refuse:1007", item 7 is not reached and the other 49 are.
        const bool reached = itemRequests == 50 && commNo(k) != spoilt;
        // Only values the converter delivered change, and only by an upload.
        const bool delivered = upload && reached;
        QCOMPARE(w.pointTable().value(k), delivered ? converterTable().value(k) : before.value(k));
        QCOMPARE(w.Frame1()->cellText(k), w.pointTable().FormatPointValue(k));
        // After an upload that reached its items, what did not come from the converter shows.
        const bool marked = upload && itemRequests == 50 && !delivered;
        // After such an upload only item 7 is marked, both in its cell and as unconfirmed in the
        // model.
        QCOMPARE(w.Frame1()->cellOf(k)->isMarked(), marked);
        QCOMPARE(w.points().isUnconfirmed(k), marked);
        // The converter holds what it took (a garbled acknowledgement still took the value),
        // else its own.
        const bool taken =
            !upload && itemRequests == 50 && (commNo(k) != spoilt || kind == "garble");
        QCOMPARE((*held)[std::size_t(k - 1)], taken ? before.value(k) : converterTable().value(k));
    }
}

void BulkScenarios::keyOperationAtProbe()
{
    auto b = makeBackend();
    SET_UP_OR_SKIP(*b, BulkBackend::Setup());
    MainDisp &w = b->startWindow();
    // With the keys operated, the probe is refused and the job stops before any point write.
    QVERIFY(b->setKeys(true));
    b->prompter.queueAnswers({true});
    w.mnuDownload_Click();
    QVERIFY(b->waitIdle());
    QCOMPARE(b->requests(), (QStringList{kEnabling, kModel, kProbe}));
    QVERIFY(w.Text_readmsg3()->isVisible());
    QVERIFY(w.Timer3().isActive());
    // The notice lasts three seconds.
    QCOMPARE(w.Timer3().interval(), 3000);
    QCOMPARE(b->beeper.count, 1);
    QCOMPARE(b->prompter.shown.size(), 1);  // the notice, not a message box
    // The port stays open and Timer1 keeps ticking with nothing to do.
    QVERIFY(w.session().isLinkHeld());
    QVERIFY(w.session().isLinkActive());
    QVERIFY(b->portOpen());
    if (const ScriptedComm::Log *log = b->scriptedLog())
        QVERIFY(log->operations.last() != "ClosePort");
    QVERIFY(b->commandSetEnabled());
    QVERIFY(w.statusPanel(0)->text().isEmpty());
    // The notice goes after its three seconds.
    w.Timer3().setInterval(20);
    QTRY_VERIFY(!w.Text_readmsg3()->isVisible());
    QVERIFY(!w.Timer3().isActive());
    // ... and leaves its word in the status bar, until the next exchange.
    QCOMPARE(w.statusPanel(0)->text(), MessageCatalogue::text(MessageId::OutcomeKeysInUse));
    // Keys released: the next download writes everything, on the port held open.
    QVERIFY(b->setKeys(false));
    // The download takes the port still held from the refused job, writes all 50 and then closes
    // it.
    QVERIFY(b->runCommand(false));
    QCOMPARE(b->pointRequests().size(), 50);
    QVERIFY(!b->portOpen());
    QVERIFY(!w.session().isLinkHeld());
    QVERIFY(w.statusPanel(0)->text().isEmpty());
}

void BulkScenarios::keyOperationDuringDownload()
{
    constexpr int kKeysFrom = 10;
    auto b = makeBackend();
    BulkBackend::Setup setup;
    // The slow line gives the backend time to operate the keys while the job is still writing.
    setup.slowLine = true;
    setup.holds = converterTable();
    SET_UP_OR_SKIP(*b, setup);
    MainDisp &w = b->startWindow();
    for (int k = 1; k <= 50; ++k)
        w.points().setValue(k, qint16(500 + k));
    const PointTable table = w.pointTable();
    b->keysFromWrite(kKeysFrom);
    b->prompter.queueAnswers({true});
    w.mnuDownload_Click();
    QVERIFY(b->waitIdle());
    QVERIFY(b->keysFromWriteTook());
    // The job stops at the refused write: the last one sent.
    const int refused = int(b->pointRequests().size());
    if (b->exact())
        QCOMPARE(refused, kKeysFrom);
    else
        QVERIFY2(refused > kKeysFrom && refused < 50, qPrintable(QString::number(refused)));
    // One event, one box: the keys, then what was and was not written (the ones before done,
    // the refused one, the rest unsent).
    QCOMPARE(b->prompter.shown.size(), 2);
    const QString report = b->prompter.shown[1].text;
    QVERIFY2(report.startsWith(QString("It is impossible to download data during key operation.")),
             qPrintable(report));
    // All writes before the refused one are confirmed: refused 10 gives "9 of 50".
    QVERIFY2(
        report.contains(
            QStringLiteral("%1 of 50 values were confirmed written to LNZP.").arg(refused - 1)),
        qPrintable(report));
    QVERIFY2(report.contains(QStringLiteral("Not written:\n  %1").arg(pointName(refused))),
             qPrintable(report));
    // The keys are said as the keys, never as a refusal code.
    QVERIFY2(
        report.contains(
            QStringLiteral("  %1: keys in operation at the converter").arg(pointName(refused))),
        qPrintable(report));
    QVERIFY2(!report.contains(QLatin1String("refused")), qPrintable(report));
    // Checked only when refused is under 49: refused 10 expects "  X11 to Y25: not sent".
    if (refused < 49)
        QVERIFY2(
            report.contains(QStringLiteral("  %1 to Y25: not sent").arg(pointName(refused + 1))),
            qPrintable(report));
    const auto held = b->holds();
    QVERIFY(held);
    // Items before the refused one hold the window's values; from the refused one on, the
    // converter keeps its own.
    for (int k = 1; k <= 50; ++k)
        QCOMPARE((*held)[std::size_t(k - 1)],
                 k < refused ? table.value(k) : converterTable().value(k));
    QVERIFY(!w.Frame4()->isVisible());
    QVERIFY(b->commandSetEnabled());
    // As at the probe, the port stays open after a refusal by the keys.
    QVERIFY(w.session().isLinkHeld());
    QVERIFY(w.session().isLinkActive());
    QVERIFY(b->portOpen());
}

void BulkScenarios::editDownloadUploadAgain()
{
    auto b = makeBackend();
    BulkBackend::Setup setup;
    setup.holds = uploadTable();
    SET_UP_OR_SKIP(*b, setup);
    MainDisp &w = b->startWindow();
    // Upload first, so the window starts from the converter's values.
    QVERIFY(b->runCommand(true));
    const PointTable converter = w.pointTable();
    QCOMPARE(converter, uploadTable());
    // The operator changes Y5 (item 30), writes everything, and reads it back.
    w.points().setValue(30, 777);
    // The cell text is set along with the model value.
    w.Frame1()->setCellText(30, "77.7");
    QVERIFY(b->runCommand(false));
    // Item 30 is cleared locally and the cells refreshed, so only the converter can bring 777
    // back.
    w.points().setValue(30, 0);
    w.SelectDispItem();
    QVERIFY(b->runCommand(true));
    QCOMPARE(w.pointTable().value(30), qint16(777));
    QCOMPARE(w.Frame1()->Lbl_Y(5)->text(), QString("77.7"));
    for (int k = 1; k <= 50; ++k)
        if (k != 30)
            QCOMPARE(w.pointTable().value(k), converter.value(k));
}
