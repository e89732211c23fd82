// The whole road of the bulk commands through the main window, against a scripted converter:
// every outcome of the checks and jobs, the exact requests in order, and what the window shows.
#include "app/MainDisp.h"
#include "display/PointTableView.h"
#include "display/ValueCell.h"
#include "platform/MessageCatalogue.h"
#include "platform/Services.h"
#include "session/ConverterSession.h"
#include "support/FakeBeeper.h"
#include "support/FakePrompter.h"
#include "support/MemorySettingsStore.h"
#include "support/ScriptedComm.h"
#include "wire/LinkFrame.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace {
// How the scripted converter behaves.
struct Converter {
    bool portOpens = true;
    bool silent = false;
    bool checkAnswered = true;                 // item 0050 at start-up
    QString enabling = QStringLiteral("ack");  // ack, nak, silent
    QString model = QStringLiteral("0594");    // data, "esc", "nak", "silent"
    QChar probeRefusal;                        // NAK code for the key probe, null: accepted
    int keysFromItem = 0;                      // writes refused with "5" from this item on
    QString refuseItem;                        // CommNo answered with NAK "3"
    QString dropItem;                          // CommNo not answered
    QString garbleItem;                        // CommNo answered with ACK and garbleData
    QString garbleData;
    QMap<QString, qint16> points;  // read answers
};

QString hex(qint16 v) { return LinkFrame::hexValue(v); }
}  // namespace

class tst_bulk_scripted : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void startUp_data();
    void startUp();
    void uploadReadsAllValues();
    void downloadWritesAllValues();
    void outcomes_data();
    void outcomes();
    void keyOperationAtProbe();
    void keyOperationDuringDownload();
    void bulkCommandWhileTimer1Runs();
    void tickDoesNotStartSecondJob();
    void closingDuringJobEndsIt();

private:
    std::unique_ptr<MainDisp> startWindow();
    void runUntilIdle(MainDisp &w);
    QString answer(const ScriptedComm::Request &r);
    QStringList pointRequests() const;

    Converter m_conv;
    FakePrompter m_prompter;
    FakeBeeper m_beeper;
    MemorySettingsStore m_settings;
    ScriptedComm::Log m_log;
    Services m_services;
    ConverterSession::CommFactory m_makeComm;
    QString m_port = QStringLiteral("COM1");
    int m_writes = 0;
};

void tst_bulk_scripted::init()
{
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    m_conv = Converter();
    m_prompter = FakePrompter();
    m_beeper = FakeBeeper();
    m_settings = MemorySettingsStore();
    // The plain download; the read-back after it has tests of its own.
    m_settings.values.insert(QStringLiteral("VerifyAfterDownload"), QStringLiteral("0"));
    m_log = ScriptedComm::Log();
    m_writes = 0;
    m_services = Services();
    m_services.prompter = &m_prompter;
    m_services.beeper = &m_beeper;
    m_services.settings = &m_settings;
    m_makeComm = [this]() -> CommObject * {
        auto *comm = new ScriptedComm(m_log);
        comm->portOpens = m_conv.portOpens;
        comm->answer = [this](const ScriptedComm::Request &r) { return answer(r); };
        return comm;
    };
}

QString tst_bulk_scripted::answer(const ScriptedComm::Request &r)
{
    if (m_conv.silent)
        return {};
    if (r.commNo == m_conv.dropItem)
        return {};
    if (r.commNo == QLatin1String("0050"))
        return m_conv.checkAnswered ? ScriptedComm::ack(QStringLiteral("0000")) : QString();
    if (r.commNo == QLatin1String("0000")) {
        if (m_conv.enabling == QLatin1String("silent"))
            return {};
        return m_conv.enabling == QLatin1String("nak") ? ScriptedComm::nak('4')
                                                       : ScriptedComm::ack();
    }
    if (r.commNo == QLatin1String("0030")) {
        if (m_conv.model == QLatin1String("esc"))
            return ScriptedComm::esc();
        if (m_conv.model == QLatin1String("nak"))
            return ScriptedComm::nak('3');
        if (m_conv.model == QLatin1String("silent"))
            return {};
        return ScriptedComm::ack(m_conv.model);
    }
    if (r.commNo == QLatin1String("0070"))
        return m_conv.probeRefusal.isNull() ? ScriptedComm::ack()
                                            : ScriptedComm::nak(m_conv.probeRefusal);
    if (r.commNo == m_conv.refuseItem)
        return ScriptedComm::nak('3');
    if (r.commNo == m_conv.garbleItem)
        return ScriptedComm::ack(m_conv.garbleData);
    if (r.commod == QLatin1String("P")) {
        ++m_writes;
        if (m_conv.keysFromItem > 0 && m_writes >= m_conv.keysFromItem)
            return ScriptedComm::nak('5');
        return ScriptedComm::ack();
    }
    return ScriptedComm::ack(hex(m_conv.points.value(r.commNo, 0)));
}

QStringList tst_bulk_scripted::pointRequests() const
{
    QStringList list;
    for (const auto &r : m_log.requests)
        if (r.commNo.startsWith(QLatin1String("10")) || r.commNo.startsWith(QLatin1String("11")))
            list << r.commod + r.commNo + r.data;
    return list;
}

std::unique_ptr<MainDisp> tst_bulk_scripted::startWindow()
{
    auto w = std::make_unique<MainDisp>(m_services, m_makeComm, m_port, QDir::tempPath());
    w->show();
    w->session().communicate();
    runUntilIdle(*w);
    m_log.requests.clear();
    m_log.operations.clear();
    return w;
}

void tst_bulk_scripted::runUntilIdle(MainDisp &w)
{
    QTRY_VERIFY_WITH_TIMEOUT(
        w.session().SeqState() == ConverterSession::NoJob && !w.session().busy(), 10000);
}

void tst_bulk_scripted::startUp_data()
{
    QTest::addColumn<bool>("portOpens");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("online");
    QTest::newRow("converter answers") << true << true << true;
    QTest::newRow("silent converter") << true << false << false;
    QTest::newRow("port missing") << false << true << false;
}

void tst_bulk_scripted::startUp()
{
    QFETCH(bool, portOpens);
    QFETCH(bool, answered);
    QFETCH(bool, online);
    m_conv.portOpens = portOpens;
    m_conv.checkAnswered = answered;
    auto w = std::make_unique<MainDisp>(m_services, m_makeComm, m_port, QDir::tempPath());
    w->show();
    w->points().setValue(7, 123);
    w->session().communicate();
    // Nothing waits: the check goes on in the event loop, with the commands locked.
    if (portOpens) {
        QVERIFY(w->session().busy());
        QVERIFY(!w->Cmd_UpDown(0)->isEnabled());
    }
    runUntilIdle(*w);
    QCOMPARE(w->session().OnlineFlag(), online);
    QCOMPARE(w->session().LinkActive(), online);
    // The check reads item 0050, and only when the port opened.
    QCOMPARE(m_log.requests.size(), portOpens ? 1 : 0);
    if (portOpens) {
        QCOMPARE(m_log.requests[0].commod, QString(" "));
        QCOMPARE(m_log.requests[0].commNo, QString("0050"));
    }
    QVERIFY(m_log.operations.contains("TimingValue=200"));
    QCOMPARE(m_log.operations.last() == "ClosePort", !online);
    QCOMPARE(w->pointTable().value(7), qint16(0));
    for (int k = 1; k <= 50; ++k)
        QCOMPARE(w->Frame1()->cellText(k), QString("0.0"));
    QVERIFY(w->Cmd_UpDown(0)->isEnabled() && w->Cmd_File(1)->isEnabled());
    QVERIFY(w->mnuFile()->menuAction()->isEnabled() && w->mnuSet()->menuAction()->isEnabled());
    QVERIFY(w->statusPanel(0)->text().isEmpty());
    QVERIFY(m_prompter.shown.isEmpty());
}

void tst_bulk_scripted::uploadReadsAllValues()
{
    for (int k = 1; k <= 50; ++k)
        m_conv.points.insert(ConverterSession::makeCommNoTable()[std::size_t(k)],
                             qint16(20 * k - 120));
    m_conv.points.insert("1001", -100);
    m_conv.points.insert("1101", 1100);
    auto w = startWindow();
    m_prompter.queueAnswers({true});
    w->Cmd_UpDown_Click(0);
    QCOMPARE(m_prompter.shown.size(), 1);
    QCOMPARE(m_prompter.shown[0].text,
             QString("Do you want to upload the LNZP data on to the Main display?"));
    QCOMPARE(m_beeper.count, 1);  // upload beeps after locking the commands
    QVERIFY(!w->Cmd_UpDown(0)->isEnabled());
    QTRY_COMPARE(w->session().SeqState(), qint16(ConverterSession::ReadJob));
    QVERIFY(w->session().Timer1Running());
    runUntilIdle(*w);

    // Enabling write, model read, then the 50 reads in item order.
    QCOMPARE(m_log.requests[0].commod + m_log.requests[0].commNo + m_log.requests[0].data,
             QString("P00004827"));
    QCOMPARE(m_log.requests[1].commod + m_log.requests[1].commNo, QString("a0030"));
    QStringList expected;
    for (int k = 1; k <= 50; ++k)
        expected << QStringLiteral(" ") + ConverterSession::makeCommNoTable()[std::size_t(k)];
    QCOMPARE(pointRequests(), expected);

    QCOMPARE(w->pointTable().value(1), qint16(-100));
    QCOMPARE(w->Frame1()->cellText(1), QString("-10.0"));
    QCOMPARE(w->pointTable().value(26), qint16(1100));
    QCOMPARE(w->Frame1()->Lbl_Y(1)->text(), QString("110.0"));
    QCOMPARE(w->pointTable().value(2), qint16(-80));
    QCOMPARE(w->Frame1()->cellText(50), QString("88.0"));
    QCOMPARE(w->ProgressBar1()->value(), 50);
    QVERIFY(!w->Frame4()->isVisible());
    QVERIFY(!w->session().Timer1Running());
    QVERIFY(!w->session().LinkActive());
    QVERIFY(w->session().OnlineFlag());
    QCOMPARE(m_log.operations.last(), QString("ClosePort"));
    QVERIFY(w->Cmd_UpDown(0)->isEnabled() && w->Cmd_File(1)->isEnabled());
    QVERIFY(w->mnuSet()->menuAction()->isEnabled());
    QVERIFY(!w->Text_readmsg2()->isVisible());
}

void tst_bulk_scripted::downloadWritesAllValues()
{
    auto w = startWindow();
    for (int k = 1; k <= 50; ++k)
        w->points().setValue(k, qint16(k * 10));
    w->points().setValue(1, -100);
    w->points().setValue(2, 0);
    w->points().setValue(50, 1100);
    m_prompter.queueAnswers({true});
    w->mnuDownload_Click();
    QCOMPARE(m_prompter.shown[0].text,
             QString("Do you want to downoad the Main display data to the LNZP?"));
    QCOMPARE(m_prompter.shown[0].title, QString("KURVIX-7"));
    QCOMPARE(m_beeper.count, 0);  // download locks without a beep
    runUntilIdle(*w);

    const auto &reqs = m_log.requests;
    QCOMPARE(reqs[2].commod + reqs[2].commNo + reqs[2].data, QString("P00700001"));
    QStringList expected;
    for (int k = 1; k <= 50; ++k)
        expected << QStringLiteral("P") + ConverterSession::makeCommNoTable()[std::size_t(k)] +
                        hex(w->pointTable().value(k));
    QCOMPARE(pointRequests(), expected);
    QCOMPARE(expected[0], QString("P1001FF9C"));
    QCOMPARE(expected[1], QString("P10020000"));
    QCOMPARE(expected[49], QString("P1119044C"));
    QVERIFY(!w->session().Timer1Running());
    QVERIFY(!w->session().LinkActive());
    QCOMPARE(m_log.operations.last(), QString("ClosePort"));
    QVERIFY(!w->Frame4()->isVisible());
    QVERIFY(w->Cmd_UpDown(1)->isEnabled());
    QVERIFY(m_prompter.shown.size() == 1);
}

void tst_bulk_scripted::outcomes_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<bool>("startOnline");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<int>("itemRequests");
    QTest::addColumn<QString>("message");  // shown after the question, empty for none
    QTest::addColumn<bool>("commErrorShown");
    QTest::addColumn<QString>("missing");  // items the job report names, empty: no report

    const QString noAnswer = "Communication error\r\nCheck the communication setting again.";
    const QString wrongModel =
        "Connected unit doesn't match unit information. Please check the connected unit.";
    for (bool upload : {true, false}) {
        const QString cmd = upload ? "upload: " : "download: ";
        QTest::newRow(qPrintable(cmd + "answered No"))
            << upload << true << "" << false << 0 << "" << false << "";
        QTest::newRow(qPrintable(cmd + "wrong model 0595"))
            << upload << true << "model:0595" << true << 0 << wrongModel << false << "";
        QTest::newRow(qPrintable(cmd + "wrong model FFFF"))
            << upload << true << "model:FFFF" << true << 0 << wrongModel << false << "";
        QTest::newRow(qPrintable(cmd + "silent converter"))
            << upload << true << "silent" << true << 0 << noAnswer << false << "";
        QTest::newRow(qPrintable(cmd + "port missing"))
            << upload << true << "noport" << true << 0 << noAnswer << false << "";
        QTest::newRow(qPrintable(cmd + "model refused"))
            << upload << true << "model:nak" << true << 0 << noAnswer << false << "";
        QTest::newRow(qPrintable(cmd + "ESC after online start"))
            << upload << true << "model:esc" << true << 50 << "" << false << "";
        QTest::newRow(qPrintable(cmd + "ESC after offline start"))
            << upload << false << "model:esc" << true << 0 << noAnswer << false << "";
        QTest::newRow(qPrintable(cmd + "enabling refused, model right"))
            << upload << false << "enabling:nak" << true << 50 << "" << false << "";
        QTest::newRow(qPrintable(cmd + "offline start, converter now there"))
            << upload << false << "" << true << 50 << "" << false << "";
        QTest::newRow(qPrintable(cmd + "item 1007 refused"))
            << upload << true << "refuse:1007" << true << 50 << "" << false << "X7";
        QTest::newRow(qPrintable(cmd + "model with a blank"))
            << upload << true << "model: 594" << true << 0 << wrongModel << false << "";
        QTest::newRow(qPrintable(cmd + "model with a sign"))
            << upload << true << "model:+594" << true << 0 << wrongModel << false << "";
        QTest::newRow(qPrintable(cmd + "item 1007 data with a blank"))
            << upload << true << "garble:1007: 0FF" << true << 50 << "" << false
            << (upload ? "X7" : "");
        QTest::newRow(qPrintable(cmd + "item 1007 data with a sign"))
            << upload << true << "garble:1007:+0FF" << true << 50 << "" << false
            << (upload ? "X7" : "");
        QTest::newRow(qPrintable(cmd + "item 1007 data 0x1F"))
            << upload << true << "garble:1007:0x1F" << true << 50 << "" << false
            << (upload ? "X7" : "");
        QTest::newRow(qPrintable(cmd + "item 1007 dropped"))
            << upload << true << "drop:1007" << true << 50 << "" << true << "X7";
    }
    QTest::newRow("download: probe refused with 4")
        << false << true << "probe:4" << true << 50 << "" << false << "";
    QTest::newRow("download: probe unanswered")
        << false << true << "probe:drop" << true << 50 << "" << true << "";
}

void tst_bulk_scripted::outcomes()
{
    QFETCH(bool, upload);
    QFETCH(bool, startOnline);
    QFETCH(QString, fault);
    QFETCH(bool, answerYes);
    QFETCH(int, itemRequests);
    QFETCH(QString, message);
    QFETCH(bool, commErrorShown);
    QFETCH(QString, missing);

    m_conv.checkAnswered = startOnline;
    for (int k = 1; k <= 50; ++k)
        m_conv.points.insert(ConverterSession::makeCommNoTable()[std::size_t(k)], qint16(k));
    auto w = startWindow();
    for (int k = 1; k <= 50; ++k)
        w->points().setValue(k, qint16(500 + k));
    w->SelectDispItem();
    m_conv.checkAnswered = true;
    const QString kind = fault.section(':', 0, 0);
    const QString arg = fault.section(':', 1);
    if (kind == "model")
        m_conv.model = arg;
    else if (kind == "silent")
        m_conv.silent = true;
    else if (kind == "noport")
        m_conv.portOpens = false;
    else if (kind == "enabling")
        m_conv.enabling = arg;
    else if (kind == "refuse")
        m_conv.refuseItem = arg;
    else if (kind == "drop")
        m_conv.dropItem = arg;
    else if (kind == "garble") {
        m_conv.garbleItem = arg.section(':', 0, 0);
        m_conv.garbleData = arg.section(':', 1);
    } else if (kind == "probe" && arg == "drop")
        m_conv.dropItem = "0070";
    else if (kind == "probe")
        m_conv.probeRefusal = arg.at(0);

    const PointTable before = w->pointTable();
    m_prompter.queueAnswers({answerYes});
    if (upload)
        w->mnuUpload_Click();
    else
        w->Cmd_UpDown_Click(1);
    runUntilIdle(*w);

    QCOMPARE(pointRequests().size(), itemRequests);
    if (!answerYes) {
        QVERIFY(m_log.requests.isEmpty());
        QCOMPARE(m_beeper.count, 1);
    }
    QCOMPARE(m_prompter.shown.size(),
             1 + (message.isEmpty() ? 0 : 1) + (missing.isEmpty() ? 0 : 1));
    if (!message.isEmpty()) {
        QCOMPARE(m_prompter.shown[1].text, message);
        QCOMPARE(m_prompter.shown[1].question, false);
    }
    // A job that left items undone says which, and only then.
    if (!missing.isEmpty()) {
        const QString report = m_prompter.shown.last().text;
        QVERIFY2(report.contains(upload ? "49 of 50 values were read"
                                        : "49 of 50 values were confirmed written"),
                 qPrintable(report));
        // A write without a reply may have been taken: only a refusal is "not written".
        const QString heading = upload             ? "Not read:"
                                : kind == "refuse" ? "Not written:"
                                                   : "Not confirmed:";
        QVERIFY2(report.contains(heading + QStringLiteral("\n  %1: ").arg(missing)),
                 qPrintable(report));
        QVERIFY(!m_prompter.shown.last().question);
    }
    QCOMPARE(w->Text_readmsg2()->isVisible(), commErrorShown);
    // The command set comes back whatever happened.
    QVERIFY(w->Cmd_UpDown(0)->isEnabled() && w->Cmd_UpDown(1)->isEnabled());
    QVERIFY(w->Cmd_File(0)->isEnabled() && w->Cmd_File(1)->isEnabled());
    QVERIFY(w->mnuFile()->menuAction()->isEnabled() && w->mnuSet()->menuAction()->isEnabled());
    QVERIFY(!w->Frame4()->isVisible());
    QVERIFY(!w->session().ModelMismatch());

    // Only values the converter delivered change, and only by an upload.
    for (int k = 1; k <= 50; ++k) {
        const QString commNo = ConverterSession::makeCommNoTable()[std::size_t(k)];
        const bool delivered = upload && itemRequests == 50 && commNo != m_conv.refuseItem &&
                               commNo != m_conv.dropItem && commNo != m_conv.garbleItem;
        QCOMPARE(w->pointTable().value(k), delivered ? qint16(k) : before.value(k));
        QCOMPARE(w->Frame1()->cellText(k), w->pointTable().FormatPointValue(k));
        // After an upload that reached its items, what did not come from the converter shows.
        const bool marked = upload && itemRequests == 50 && !delivered;
        QCOMPARE(w->Frame1()->cellOf(k)->isMarked(), marked);
        QCOMPARE(w->points().isUnconfirmed(k), marked);
    }
}

void tst_bulk_scripted::keyOperationAtProbe()
{
    m_conv.probeRefusal = '5';
    auto w = startWindow();
    m_prompter.queueAnswers({true});
    w->mnuDownload_Click();
    runUntilIdle(*w);
    QVERIFY(pointRequests().isEmpty());
    QVERIFY(w->Text_readmsg3()->isVisible());
    QVERIFY(w->Timer3().isActive());
    QCOMPARE(w->Timer3().interval(), 3000);
    QCOMPARE(m_beeper.count, 1);
    // The port stays open and Timer1 keeps ticking with nothing to do.
    QVERIFY(w->session().Timer1Running());
    QVERIFY(w->session().LinkActive());
    QVERIFY(m_log.operations.last() != "ClosePort");
    QVERIFY(w->Cmd_UpDown(1)->isEnabled());
    QVERIFY(w->statusPanel(0)->text().isEmpty());
    // The notice goes after its three seconds.
    w->Timer3().setInterval(20);
    QTRY_VERIFY(!w->Text_readmsg3()->isVisible());
    QVERIFY(!w->Timer3().isActive());
}

void tst_bulk_scripted::keyOperationDuringDownload()
{
    m_conv.keysFromItem = 10;
    auto w = startWindow();
    m_prompter.queueAnswers({true});
    w->mnuDownload_Click();
    runUntilIdle(*w);
    QCOMPARE(pointRequests().size(), 10);
    QCOMPARE(m_prompter.shown.size(), 3);
    QCOMPARE(m_prompter.shown[1].text,
             QString("It is impossible to download data during key operation."));
    // Then what was and was not written: X1..X9 done, X10 refused, the rest never sent.
    const QString report = m_prompter.shown[2].text;
    QVERIFY2(report.contains("9 of 50 values were confirmed written to LNZP."), qPrintable(report));
    QVERIFY2(report.contains("Not written:\n  X10"), qPrintable(report));
    QVERIFY2(report.contains("  X10: refused by the converter (code 5)"), qPrintable(report));
    QVERIFY2(report.contains("  X11 to Y25: not sent"), qPrintable(report));
    QVERIFY(!w->Frame4()->isVisible());
    QVERIFY(w->Cmd_UpDown(1)->isEnabled());
    QVERIFY(w->session().Timer1Running());
    QVERIFY(w->session().LinkActive());
}

void tst_bulk_scripted::bulkCommandWhileTimer1Runs()
{
    m_conv.probeRefusal = '5';
    auto w = startWindow();
    m_prompter.queueAnswers({true, true});
    w->mnuDownload_Click();
    runUntilIdle(*w);
    QVERIFY(w->session().Timer1Running());
    m_conv.probeRefusal = QChar();
    m_log.operations.clear();
    w->mnuDownload_Click();
    // The identification check reopens the port once; the command itself does not again.
    QCOMPARE(m_log.operations.count("OpenPort"), 2);
    runUntilIdle(*w);
    QCOMPARE(pointRequests().size(), 50);
    QVERIFY(!w->session().Timer1Running());
}

void tst_bulk_scripted::tickDoesNotStartSecondJob()
{
    auto w = startWindow();
    m_prompter.queueAnswers({true});
    w->mnuUpload_Click();
    // Ticks keep coming during the job's waits; still exactly one job's requests.
    runUntilIdle(*w);
    QCOMPARE(pointRequests().size(), 50);
    QCOMPARE(m_log.opened, 3);  // start-up check, identification check, hand-over
}

void tst_bulk_scripted::closingDuringJobEndsIt()
{
    auto w = startWindow();
    m_prompter.queueAnswers({true});
    w->mnuUpload_Click();
    // Close while the job is in its short wait.
    QTimer::singleShot(20, w.get(), [&] {
        m_prompter.queueAnswers({true});
        w->close();
    });
    runUntilIdle(*w);
    QVERIFY(pointRequests().size() < 50);
    QVERIFY(!w->session().Timer1Running());
    QCOMPARE(m_log.operations.last(), QString("ClosePort"));
}

QTEST_MAIN(tst_bulk_scripted)
#include "tst_bulk_scripted.moc"
