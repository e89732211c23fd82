// The road from command to redrawn graph against the converter simulator on a real
// pseudo-terminal: the exact frames the converter received and what the window shows.
#include "SimConsole.h"

#include "wire/LinkFrame.h"
#include "display/GraphView.h"
#include "display/PointTableView.h"
#include "display/ValueCell.h"
#include "model/DataFile.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>

namespace {
const QString kEnabling = QStringLiteral("  P00004827");
const QString kModel = QStringLiteral("  a0030");
const QString kProbe = QStringLiteral("  P00700001");
const QString kNoAnswer =
    QStringLiteral("Communication error\r\nCheck the communication setting again.");

LNZCom *lnz(MainDisp &w) { return static_cast<LNZCom *>(w.session().LNZCom()); }

// A characteristic with the extremes of the wire encoding at both ends.
PointTable fileTable()
{
    PointTable t;
    for (int k = 1; k <= 25; ++k) {
        t.setValue(k, qint16(40 * k));
        t.setValue(k + 25, qint16(40 * k + 3));
    }
    t.setValue(1, -100);   // FF9C
    t.setValue(26, 1100);  // 044C
    return t;
}
}  // namespace

class tst_sim_road : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startUpOnline();
    void startUpOffline_data();
    void startUpOffline();
    void uploadAllValues();
    void downloadAllValues();
    void probeRefusedForKeys();
    void keysOperatedDuringDownload();
    void outcomes_data();
    void outcomes();
    void silentAfterOnlineStart();
    void editDownloadUploadAgain();
};

void tst_sim_road::startUpOnline()
{
    SimConsole c;
    QVERIFY2(c.startSim({}), qPrintable(c.sim.errorString()));
    MainDisp &w = c.startWindow();
    QCOMPARE(c.receivedBodies(), QStringList{"   0050"});
    QVERIFY(w.session().OnlineFlag());
    QVERIFY(w.session().LinkActive());
    QVERIFY(lnz(w)->isOpen());
    QCOMPARE(w.Frame1()->cellText(1), QString("0.0"));
    QVERIFY(c.commandSetEnabled());
    QVERIFY(c.prompter.shown.isEmpty());
}

void tst_sim_road::startUpOffline_data()
{
    QTest::addColumn<bool>("portMissing");
    QTest::newRow("port missing") << true;
    QTest::newRow("silent converter") << false;
}

void tst_sim_road::startUpOffline()
{
    QFETCH(bool, portMissing);
    SimConsole c;
    QVERIFY(c.startSim({"--silent"}));
    if (portMissing)
        c.port = QDir::temp().filePath("no-such-serial-device");
    MainDisp &w = c.startWindow();
    QCOMPARE(c.receivedBodies().size(), portMissing ? 0 : 1);
    QVERIFY(!w.session().OnlineFlag());
    QVERIFY(!lnz(w)->isOpen());
    for (int k = 1; k <= 50; ++k)
        QCOMPARE(w.Frame1()->cellText(k), QString("0.0"));
    QVERIFY(c.commandSetEnabled());
    QVERIFY(c.prompter.shown.isEmpty());
}

void tst_sim_road::uploadAllValues()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("points.dat");
    QVERIFY(DataFile::write(file, fileTable()).ok());
    SimConsole c;
    QVERIFY(c.startSim({"--load", file}));
    MainDisp &w = c.startWindow();
    QVERIFY(c.runCommand(true));

    QStringList expected{"   0050", kEnabling, kModel};
    for (int k = 1; k <= 50; ++k)
        expected << QStringLiteral("   ") + w.session().CommNoTable()[std::size_t(k)];
    QCOMPARE(c.receivedBodies(), expected);
    QVERIFY(w.pointTable() == fileTable());
    QCOMPARE(w.Frame1()->cellText(1), QString("-10.0"));
    QCOMPARE(w.Frame1()->cellText(26), QString("110.0"));
    QCOMPARE(w.Picture1()->xTexts().at(0), QString("-10.0"));  // the graph was redrawn
    QCOMPARE(w.ProgressBar1()->value(), 50);
    QVERIFY(!w.Frame4()->isVisible());
    QVERIFY(!lnz(w)->isOpen());
    QVERIFY(!w.session().Timer1Running());
    QVERIFY(!w.session().LinkActive());
    QVERIFY(c.commandSetEnabled());
    QCOMPARE(c.prompter.shown.size(), 1);
    QVERIFY(!w.Text_readmsg2()->isVisible());
}

void tst_sim_road::downloadAllValues()
{
    SimConsole c;
    QVERIFY(c.startSim({}));
    MainDisp &w = c.startWindow();
    const PointTable table = fileTable();
    w.points().load(table);
    w.SelectDispItem();
    QVERIFY(c.runCommand(false));

    const QStringList bodies = c.receivedBodies();
    QCOMPARE(bodies.mid(0, 4), (QStringList{"   0050", kEnabling, kModel, kProbe}));
    QStringList writes;
    for (int k = 1; k <= 50; ++k)
        writes << QStringLiteral("  P") + w.session().CommNoTable()[std::size_t(k)] +
                      LinkFrame::hexValue(table.value(k));
    QCOMPARE(bodies.mid(4), writes);
    QCOMPARE(writes.first(), QString("  P1001FF9C"));
    QCOMPARE(writes.at(25), QString("  P1101044C"));
    const auto dump = c.sim.dump();
    QVERIFY(dump);
    for (int k = 1; k <= 50; ++k)
        QCOMPARE(dump->values[std::size_t(k - 1)], table.value(k));
    QVERIFY(!lnz(w)->isOpen());
    QVERIFY(!w.session().Timer1Running());
    QVERIFY(!w.session().LinkActive());
    QVERIFY(c.commandSetEnabled());
    QVERIFY(w.pointTable() == table);
}

void tst_sim_road::probeRefusedForKeys()
{
    SimConsole c;
    QVERIFY(c.startSim({"--keys"}));
    MainDisp &w = c.startWindow();
    QVERIFY(c.runCommand(false));
    QCOMPARE(c.receivedBodies(), (QStringList{"   0050", kEnabling, kModel, kProbe}));
    QVERIFY(w.Text_readmsg3()->isVisible());
    QVERIFY(w.Timer3().isActive());
    QVERIFY(lnz(w)->isOpen());
    QVERIFY(w.session().Timer1Running());
    QVERIFY(c.commandSetEnabled());
    QCOMPARE(c.prompter.shown.size(), 1);  // the notice, not a message box
    QCOMPARE(c.beeper.count, 1);
    // Keys released: the next download writes everything, on the port held open.
    QVERIFY(c.sim.setKeyOperation(false));
    QVERIFY(c.runCommand(false));
    QCOMPARE(c.pointBodies().size(), 50);
    QVERIFY(!lnz(w)->isOpen());
}

void tst_sim_road::keysOperatedDuringDownload()
{
    SimConsole c;
    QVERIFY(c.startSim({"--baud", "9600"}));
    MainDisp &w = c.startWindow();
    // Some writes in (about 22 ms each at 9600 baud), the operator touches the keys. The job runs
    // inside one timer tick, so the watch has to be a timer of its own.
    QTimer watch;
    watch.setInterval(5);
    bool touched = false;
    connect(&watch, &QTimer::timeout, &watch, [&] {
        if (w.ProgressBar1()->value() >= 10) {
            watch.stop();
            touched = c.sim.setKeyOperation(true);
        }
    });
    watch.start();
    c.prompter.queueAnswers({true});
    w.mnuDownload_Click();
    QVERIFY(c.waitIdle());
    QVERIFY(touched);
    const int written = c.pointBodies().size();
    QVERIFY2(written > 10 && written < 50, qPrintable(QString::number(written)));
    QCOMPARE(c.prompter.shown.size(), 3);
    QCOMPARE(c.prompter.shown[1].text,
             QString("It is impossible to download data during key operation."));
    // The report counts what the simulator accepted: every write but the refused one.
    QVERIFY2(c.prompter.shown[2].text.contains(
                 QStringLiteral("%1 of 50 values were confirmed written").arg(written - 1)),
             qPrintable(c.prompter.shown[2].text));
    QVERIFY(!w.Frame4()->isVisible());
    QVERIFY(w.session().Timer1Running());
    QVERIFY(lnz(w)->isOpen());
    QVERIFY(c.commandSetEnabled());
}

void tst_sim_road::outcomes_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<int>("pointRequests");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("keptItem");  // an item that must keep its value
    QTest::addColumn<bool>("commError");

    const QString wrongModel =
        "Connected unit doesn't match unit information. Please check the connected unit.";
    for (bool upload : {true, false}) {
        const QString cmd = upload ? "upload: " : "download: ";
        QTest::newRow(qPrintable(cmd + "answered No"))
            << upload << QStringList{} << false << 0 << ""
            << "" << false;
        QTest::newRow(qPrintable(cmd + "wrong model"))
            << upload << QStringList{"--model", "1429"} << true << 0 << wrongModel << "" << false;
        QTest::newRow(qPrintable(cmd + "ESC after online start"))
            << upload << QStringList{"--esc-model"} << true << 50 << ""
            << "" << false;
        QTest::newRow(qPrintable(cmd + "item refused"))
            << upload << QStringList{"--refuse", "1007"} << true << 50 << ""
            << "1007" << false;
        QTest::newRow(qPrintable(cmd + "item dropped"))
            << upload << QStringList{"--drop", "1007"} << true << 50 << ""
            << "1007" << true;
    }
    QTest::newRow("download: probe refused with 4")
        << false << QStringList{"--refuse", "0070:4"} << true << 50 << ""
        << "" << false;
}

void tst_sim_road::outcomes()
{
    QFETCH(bool, upload);
    QFETCH(QStringList, options);
    QFETCH(bool, answerYes);
    QFETCH(int, pointRequests);
    QFETCH(QString, message);
    QFETCH(QString, keptItem);
    QFETCH(bool, commError);

    SimConsole c;
    QVERIFY(c.startSim(options));
    MainDisp &w = c.startWindow();
    for (int k = 1; k <= 50; ++k)
        w.points().setValue(k, qint16(900 + k));
    w.SelectDispItem();
    const PointTable before = w.pointTable();
    const int framesBefore = c.receivedBodies().size();
    QVERIFY(c.runCommand(upload, answerYes));

    if (!answerYes) {
        QCOMPARE(c.receivedBodies().size(), framesBefore);
        QCOMPARE(c.beeper.count, 1);
    }
    QCOMPARE(c.pointBodies().size(), pointRequests);
    // A refused or dropped item is reported after the job, naming it.
    const bool reported = !keptItem.isEmpty();
    QCOMPARE(c.prompter.shown.size(), 1 + (message.isEmpty() ? 0 : 1) + (reported ? 1 : 0));
    if (!message.isEmpty())
        QCOMPARE(c.prompter.shown[1].text, message);
    if (reported)
        QVERIFY2(c.prompter.shown.last().text.contains("  X7: "),
                 qPrintable(c.prompter.shown.last().text));
    QCOMPARE(w.Text_readmsg2()->isVisible(), commError);
    QVERIFY(c.commandSetEnabled());
    const auto dump = c.sim.dump();
    QVERIFY(dump);
    for (int k = 1; k <= 50; ++k) {
        const QString commNo = w.session().CommNoTable()[std::size_t(k)];
        const qint16 converter = dump->values[std::size_t(k - 1)];
        if (!upload || pointRequests == 0 || commNo == keptItem)
            QCOMPARE(w.pointTable().value(k), before.value(k));
        else
            QCOMPARE(w.pointTable().value(k), converter);
        // A download leaves the table alone and the converter holds what was accepted.
        if (!upload && pointRequests == 50 && commNo != keptItem)
            QCOMPARE(converter, before.value(k));
    }
}

void tst_sim_road::silentAfterOnlineStart()
{
    SimConsole c;
    QVERIFY(c.startSim({}));
    MainDisp &w = c.startWindow();
    QVERIFY(w.session().OnlineFlag());
    QVERIFY(c.sim.setSilent(true));
    QVERIFY(c.runCommand(true));
    QCOMPARE(c.prompter.shown.size(), 2);
    QCOMPARE(c.prompter.shown[1].text, kNoAnswer);
    QVERIFY(!w.session().OnlineFlag());
    QVERIFY(c.pointBodies().isEmpty());
    QVERIFY(c.commandSetEnabled());
}

void tst_sim_road::editDownloadUploadAgain()
{
    SimConsole c;
    QVERIFY(c.startSim({}));
    MainDisp &w = c.startWindow();
    QVERIFY(c.runCommand(true));
    const PointTable converter = w.pointTable();
    // The operator changes Y5 (item 30), writes everything, and reads it back.
    w.points().setValue(30, 777);
    w.Frame1()->setCellText(30, "77.7");
    QVERIFY(c.runCommand(false));
    w.points().setValue(30, 0);
    w.SelectDispItem();
    QVERIFY(c.runCommand(true));
    QCOMPARE(w.pointTable().value(30), qint16(777));
    QCOMPARE(w.Frame1()->Lbl_Y(5)->text(), QString("77.7"));
    for (int k = 1; k <= 50; ++k)
        if (k != 30)
            QCOMPARE(w.pointTable().value(k), converter.value(k));
}

QTEST_MAIN(tst_sim_road)
#include "tst_sim_road.moc"
