/*
 * Drives the main window MainDisp through fakes: a prompter with queued answers, a counting
 * beeper, in-memory settings, and a ScriptedComm that acknowledges every request unless a test
 * replaces the factory. The tests cover captions in both languages, visibility and layout at open,
 * and the session's comm-number table. They also cover the help and version dialogs, the port
 * dialog's use of the Port setting, and closing with its confirmation, including a platform close
 * that arrives while the question is open. Point clearing, status-panel marks and unique menu keys
 * are checked too. init resets every fake and the language before each window is built from them.
 */
#include "app/MainDisp.h"
#include "app/SubDisp_About.h"
#include "display/GraphView.h"
#include "display/HelpWindow.h"
#include "display/PointTableView.h"
#include "platform/MessageCatalogue.h"
#include "platform/Services.h"
#include "port/SubDisp_comm.h"
#include "session/ConverterSession.h"
#include "support/FakeBeeper.h"
#include "support/FakePrompter.h"
#include "support/MemorySettingsStore.h"
#include "support/ModalDriver.h"
#include "support/ScriptedComm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QWindow>
#include <QtTest>

#include <optional>

// Registers LinkReply::Mark with the meta-type system so it can be a test data column and be read
// with QFETCH.
Q_DECLARE_METATYPE(LinkReply::Mark)

class tst_maindisp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void captions_data();
    void captions();
    void hiddenControlsAtOpen();
    void designGeometry();
    void commNoTable_data();
    void commNoTable();
    void helpFileByLanguage_data();
    void helpFileByLanguage();
    void helpWindowOpensPage();
    void missingHelpFileIsReported();
    void versionDialog();
    void portDialog_data();
    void portDialog();
    void portDialogCancelStoresNothing();
    void closeNoWhileOffline();
    void closeYesWhilePortHeld();
    void platformCloseWhileAskingIsIgnored_data();
    void platformCloseWhileAskingIsIgnored();
    void read_data2ClearsOnlyPoints();
    void statusPanelShowsExchangeMark_data();
    void statusPanelShowsExchangeMark();
    void menuKeysUniquePerMenu_data();
    void menuKeysUniquePerMenu();

private:
    // An empty folder means the build directory, where the help pages are expected. Tests pass a
    // temporary folder to control which help file exists.
    std::unique_ptr<MainDisp> makeWindow(const QString &folder = QString());

    FakePrompter m_prompter;
    FakeBeeper m_beeper;
    MemorySettingsStore m_settings;
    ScriptedComm::Log m_log;
    Services m_services;
    ConverterSession::CommFactory m_makeComm;
    QString m_port = QStringLiteral("COM1");
};

// Everything a window reads is reset here, including the port name and the comm factory, because
// some tests replace the factory before building a window.
void tst_maindisp::init()
{
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    m_prompter = FakePrompter();
    m_beeper = FakeBeeper();
    m_settings = MemorySettingsStore();
    m_log = ScriptedComm::Log();
    m_port = QStringLiteral("COM1");
    m_services = Services();
    m_services.prompter = &m_prompter;
    m_services.beeper = &m_beeper;
    m_services.settings = &m_settings;
    // The default comm opens its port, logs into m_log and answers every request with an
    // acknowledgement of "0000".
    m_makeComm = [this]() -> CommObject * {
        auto *comm = new ScriptedComm(m_log);
        comm->answer = [](const ScriptedComm::Request &) {
            return ScriptedComm::ack(QStringLiteral("0000"));
        };
        return comm;
    };
}

std::unique_ptr<MainDisp> tst_maindisp::makeWindow(const QString &folder)
{
    return std::make_unique<MainDisp>(m_services, m_makeComm, m_port,
                                      folder.isEmpty() ? QStringLiteral(KURVIX_BUILD_DIR) : folder);
}

void tst_maindisp::captions_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QStringList>("expected");
    // Window, mnuFile, mnuUpload, mnuDownload, mnuSave, mnuLoad, mnuFilePrint, mnuExit, mnuSet,
    // mnuComset, mnuHelp, mnuHelp2, mnuVer, tab, Lbl_Input, Lbl_Output, Cmd_UpDown 0/1,
    // Cmd_File 0/1, Lbl_Xaxis(12), Lbl_Yaxis(13), Text_readmsg2.
    QTest::newRow("English") << false
                             << QStringList{"KURVIX-7",
                                            "File(&F)",
                                            "Reading all values from LNZP(&U)",
                                            "Writing all values to LNZP(&D)",
                                            "File save(&S)",
                                            "File load(&L)",
                                            "Print(&P)",
                                            "Exit(&E)",
                                            "Setting(&V)",
                                            "Communication setting(&C)",
                                            "Help(&H)",
                                            "Help(&P)",
                                            "Version information(&V)",
                                            "Main display",
                                            "Input(X axis)",
                                            "Output(Y axis)",
                                            "Reading all values from LNZP",
                                            "Writing all values to LNZP",
                                            "File save",
                                            "File load",
                                            "Input",
                                            "Output",
                                            "Communication error"};
    QTest::newRow("Japanese") << true
                              << QStringList{"KURVIX-7",
                                             "ファイル(&F)",
                                             "LNZP→全設定値読取り(&U)",
                                             "LNZP←全設定値書込み(&D)",
                                             "ファイルセーブ(&S)",
                                             "ファイルロード(&L)",
                                             "印刷(&P)",
                                             "終了(&E)",
                                             "設定(&V)",
                                             "通信設定(&C)",
                                             "ヘルプ(&H)",
                                             "ヘルプ(&P)",
                                             "バージョン情報(&V)",
                                             "メイン画面",
                                             "入力(X軸)",
                                             "出力(Y軸)",
                                             "LNZP→全設定値読取り",
                                             "LNZP←全設定値書込み",
                                             "ファイルセーブ",
                                             "ファイルロード",
                                             "入力",
                                             "出力",
                                             "通信異常"};
}

// The texts are read in the same order as the expected list, so a single list comparison covers
// every caption.
void tst_maindisp::captions()
{
    QFETCH(bool, japanese);
    QFETCH(QStringList, expected);
    MessageCatalogue::setLanguage(japanese ? MessageCatalogue::Language::Japanese
                                           : MessageCatalogue::Language::English);
    auto w = makeWindow();
    const QStringList actual{w->windowTitle(),
                             w->mnuFile()->title(),
                             w->action("mnuUpload")->text(),
                             w->action("mnuDownload")->text(),
                             w->action("mnuSave")->text(),
                             w->action("mnuLoad")->text(),
                             w->action("mnuFilePrint")->text(),
                             w->action("mnuExit")->text(),
                             w->mnuSet()->title(),
                             w->action("mnuComset")->text(),
                             w->mnuHelp()->title(),
                             w->action("mnuHelp2")->text(),
                             w->action("mnuVer")->text(),
                             w->SSTab1()->tabText(0),
                             w->Frame1()->Lbl_Input()->text(),
                             w->Frame1()->Lbl_Output()->text(),
                             w->Cmd_UpDown(0)->text(),
                             w->Cmd_UpDown(1)->text(),
                             w->Cmd_File(0)->text(),
                             w->Cmd_File(1)->text(),
                             w->Lbl_Xaxis(12)->text(),
                             w->Lbl_Yaxis(13)->text(),
                             w->Text_readmsg2()->text()};
    QCOMPARE(actual, expected);
    // The key-operation notice: two lines in English, one in Japanese.
    QCOMPARE(w->Text_readmsg3()->text().count(QLatin1Char('\n')), japanese ? 0 : 1);
}

// Visibility is checked only once the window is exposed, since before show() no child reports
// itself visible.
void tst_maindisp::hiddenControlsAtOpen()
{
    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(!w->Frame4()->isVisible());
    QVERIFY(!w->ProgressBar2()->isVisible());
    QVERIFY(!w->Text_readmsg2()->isVisible());
    QVERIFY(!w->Text_readmsg3()->isVisible());
    QVERIFY(!w->Picture2()->isVisible());
    QVERIFY(w->Frame1()->isVisible());
    QVERIFY(w->Picture1()->isVisible());
    // Cells stay empty until the table is first shown.
    QVERIFY(w->Frame1()->cellText(1).isEmpty());
    // At open nothing is connected: no link is held, Timer3 is stopped and the session is idle.
    QVERIFY(!w->session().isLinkHeld());
    QVERIFY(!w->Timer3().isActive());
    QVERIFY(!w->session().busy());
    QCOMPARE(w->ProgressBar1()->maximum(), 50);
    // Axis labels step by 10. X runs from 0.0 at label 0 to 110.0 at label 11, and Y from -10.0 at
    // label 0 to 110.0 at label 12.
    QCOMPARE(w->Lbl_Xaxis(0)->text(), QString("0.0"));
    QCOMPARE(w->Lbl_Xaxis(11)->text(), QString("110.0"));
    QCOMPARE(w->Lbl_Yaxis(0)->text(), QString("-10.0"));
    QCOMPARE(w->Lbl_Yaxis(12)->text(), QString("110.0"));
}

void tst_maindisp::designGeometry()
{
    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // mapTo places each control relative to SSTab1, so the window frame and menu bar do not shift
    // the expected numbers.
    const auto inTab = [&](QWidget *c) {
        return QRect(c->mapTo(w->SSTab1(), QPoint(0, 0)), c->size());
    };
    // Twips / 15, relative to the tab control.
    QCOMPARE(inTab(w->Frame1()), QRect(8, 26, 207, 547));
    QCOMPARE(inTab(w->Picture1()), QRect(262, 58, 571, 509));
    QCOMPARE(inTab(w->Cmd_UpDown(0)), QRect(264, 32, 206, 25));
    QCOMPARE(inTab(w->Cmd_File(1)), QRect(740, 32, 93, 25));
    QCOMPARE(w->SSTab1()->size(), QSize(863, 611));
}

// Rows 1 to 25 count up in hexadecimal from 1001, so 10 gives 100A and 16 gives 1010. Rows 26 to
// 50 do the same from 1101, so 50 gives 1119. Entries 0, 51 and 52 lie outside both runs.
void tst_maindisp::commNoTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("commNo");
    QTest::newRow("0") << 0 << "0050";
    QTest::newRow("1") << 1 << "1001";
    QTest::newRow("9") << 9 << "1009";
    QTest::newRow("10") << 10 << "100A";
    QTest::newRow("15") << 15 << "100F";
    QTest::newRow("16") << 16 << "1010";
    QTest::newRow("25") << 25 << "1019";
    QTest::newRow("26") << 26 << "1101";
    QTest::newRow("35") << 35 << "110A";
    QTest::newRow("50") << 50 << "1119";
    QTest::newRow("51") << 51 << "0070";
    QTest::newRow("52") << 52 << "0082";
}

void tst_maindisp::commNoTable()
{
    QFETCH(int, index);
    QFETCH(QString, commNo);
    auto w = makeWindow();
    QCOMPARE(w->session().commNoTable().at(std::size_t(index)), commNo);
}

void tst_maindisp::helpFileByLanguage_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("file");
    QTest::newRow("English") << false << "KURVIX-7_E.html";
    QTest::newRow("Japanese") << true << "KURVIX-7_J.html";
}

// A fresh temporary folder is used and only the returned path is compared, so the file itself need
// not exist.
void tst_maindisp::helpFileByLanguage()
{
    QFETCH(bool, japanese);
    QFETCH(QString, file);
    MessageCatalogue::setLanguage(japanese ? MessageCatalogue::Language::Japanese
                                           : MessageCatalogue::Language::English);
    QTemporaryDir dir;
    auto w = makeWindow(dir.path());
    QCOMPARE(w->helpFilePath(), QDir(dir.path()).filePath(file));
}

// Uses the build folder, so the English help page must be present there. The page must contain the
// upload caption, and no message may be shown.
void tst_maindisp::helpWindowOpensPage()
{
    auto w = makeWindow();
    w->mnuHelp2_Click();
    auto *help = w->findChild<HelpWindow *>();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QVERIFY(help->browser()->toPlainText().contains("Reading all values from LNZP"));
    QVERIFY(m_prompter.shown.isEmpty());
}

// With no help page in the folder, no help window is made. One message must name the English file,
// since init set English.
void tst_maindisp::missingHelpFileIsReported()
{
    QTemporaryDir empty;
    auto w = makeWindow(empty.path());
    w->mnuHelp2_Click();
    QVERIFY(!w->findChild<HelpWindow *>());
    QCOMPARE(m_prompter.shown.size(), 1);
    QVERIFY(m_prompter.shown[0].text.contains("KURVIX-7_E.html"));
    QVERIFY(m_prompter.shown[0].text.startsWith("The help file could not be found"));
}

void tst_maindisp::versionDialog()
{
    // The version string is checked on its own first, then again as shown in the dialog's Label4.
    QCOMPARE(SubDisp_About::versionText(), QString("1.0.4"));
    auto w = makeWindow();
    w->show();
    QString label, title;
    bool modal = false;
    // Runs once the About dialog is up: it records the label, title and modality, then clicks
    // Command1.
    onNextModal([&](QWidget *dialog) {
        auto *about = qobject_cast<SubDisp_About *>(dialog);
        QVERIFY(about);
        label = about->Label4()->text();
        title = about->windowTitle();
        modal = about->isModal();
        QTest::mouseClick(about->Command1(), Qt::LeftButton);
    });
    w->mnuVer_Click();
    QCOMPARE(label, QString("1.0.4"));
    QCOMPARE(title, QString("Version information"));
    QVERIFY(modal);
    QCOMPARE(m_beeper.count, 2);  // the command and OK
}

// A choose of -2 means no pick is made, and a preselected of -1 means the stored name selects no
// entry. The list starts at COM1, so COM5 is entry 4 and COM2 entry 1. COM10 preselects entry 0,
// while COM9 selects nothing yet is stored back unchanged.
void tst_maindisp::portDialog_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("preselected");
    QTest::addColumn<int>("choose");
    QTest::addColumn<QString>("result");
    QTest::newRow("nothing stored, OK") << QString() << 0 << -2 << "COM1";
    QTest::newRow("COM5, OK") << "COM5" << 4 << -2 << "COM5";
    QTest::newRow("COM5, choose COM2") << "COM5" << 4 << 1 << "COM2";
    QTest::newRow("COM10 preselects COM1") << "COM10" << 0 << -2 << "COM1";
    QTest::newRow("COM9 selects nothing") << "COM9" << -1 << -2 << "COM9";
}

void tst_maindisp::portDialog()
{
    QFETCH(QString, stored);
    QFETCH(int, preselected);
    QFETCH(int, choose);
    QFETCH(QString, result);
    if (!stored.isEmpty())
        m_settings.values.insert("Port", stored);
    auto w = makeWindow();
    // -3 matches no expected index, so a handler that never ran fails the comparison.
    int seen = -3;
    QString title;
    onNextModal([&](QWidget *dialog) {
        auto *d = qobject_cast<SubDisp_comm *>(dialog);
        QVERIFY(d);
        seen = d->Cmb_port()->currentIndex();
        title = d->windowTitle();
        // A pick sets the index and emits activated, as a user's choice would. The text typed
        // afterwards must not change the result.
        if (choose >= 0) {
            d->Cmb_port()->setCurrentIndex(choose);
            Q_EMIT d->Cmb_port()->activated(choose);
        }
        // Typed text counts for nothing, even when it names an entry.
        d->Cmb_port()->lineEdit()->setFocus();
        d->Cmb_port()->lineEdit()->selectAll();
        QTest::keyClicks(d->Cmb_port()->lineEdit(), "COM7");
        QTest::mouseClick(d->Command1(0), Qt::LeftButton);
    });
    w->mnuComset_Click();
    QCOMPARE(seen, preselected);
    QCOMPARE(title, QString("Communication port selection"));
    // The result must be both stored under Port and shown by the window.
    QCOMPARE(m_settings.values.value("Port"), result);
    QCOMPARE(w->PortText(), result);
    QCOMPARE(m_beeper.count, 2);  // the command and OK
}

// Picks entry 1 and then presses Command1(1). The settings write counter and the shown port must
// stay unchanged.
void tst_maindisp::portDialogCancelStoresNothing()
{
    m_settings.values.insert("Port", "COM5");
    auto w = makeWindow();
    onNextModal([&](QWidget *dialog) {
        auto *d = qobject_cast<SubDisp_comm *>(dialog);
        QVERIFY(d);
        d->Cmb_port()->setCurrentIndex(1);
        Q_EMIT d->Cmb_port()->activated(1);
        QTest::mouseClick(d->Command1(1), Qt::LeftButton);
    });
    const int writesBefore = m_settings.writes;
    w->mnuComset_Click();
    QCOMPARE(m_settings.writes, writesBefore);
    QCOMPARE(w->PortText(), QString("COM5"));
    QCOMPARE(m_beeper.count, 2);  // the command and Cancel
}

// The comm cannot open its port, so the connection check ends offline. The disabled menu and the
// NG mark set before asking must be undone by a No: the window stays, the menu is enabled, the
// panel is empty, one beep sounds and programEnded is not emitted.
void tst_maindisp::closeNoWhileOffline()
{
    m_makeComm = [this]() -> CommObject * {
        auto *comm = new ScriptedComm(m_log);
        comm->portOpens = false;
        return comm;
    };
    auto w = makeWindow();
    w->show();
    w->session().checkConnection();
    // The check ends asynchronously, so QTRY_VERIFY polls until the session is no longer busy.
    QTRY_VERIFY(!w->session().busy());
    QVERIFY(!w->session().isOnline());
    w->mnuFile()->menuAction()->setEnabled(false);
    w->statusPanel(0)->setText("NG");
    QSignalSpy ended(w.get(), &MainDisp::programEnded);
    m_prompter.queueAnswers({false});
    w->mnuExit_Click();
    QCOMPARE(m_prompter.shown.last().text, QString("Do you want to close the program?"));
    QCOMPARE(m_prompter.shown.last().title, QString("KURVIX-7"));
    QCOMPARE(m_prompter.shown.last().icon, Prompter::Icon::Question);
    QVERIFY(w->isVisible());
    QVERIFY(w->mnuFile()->menuAction()->isEnabled());
    QVERIFY(w->statusPanel(0)->text().isEmpty());
    QCOMPARE(m_beeper.count, 1);
    QCOMPARE(ended.count(), 0);
}

void tst_maindisp::statusPanelShowsExchangeMark_data()
{
    QTest::addColumn<LinkReply::Mark>("mark");
    QTest::addColumn<QString>("text");
    QTest::newRow("accepted") << LinkReply::Mark::Ok << "OK";
    QTest::newRow("refused or not a reply") << LinkReply::Mark::Ng << "NG";
    QTest::newRow("cleared") << LinkReply::Mark::Clear << "";
}

// The session marks each exchange with a typed verdict; the window alone makes it a text.
void tst_maindisp::statusPanelShowsExchangeMark()
{
    QFETCH(LinkReply::Mark, mark);
    QFETCH(QString, text);
    auto w = makeWindow();
    w->statusPanel(0)->setText(QStringLiteral("before"));
    // The signal is emitted directly, so only the window's mapping is tested. Ok gives OK, Ng
    // gives NG, and Clear empties the panel, replacing "before".
    Q_EMIT w->session().exchangeMark(mark);
    QCOMPARE(w->statusPanel(0)->text(), text);
}

// The default comm opens, so the session goes online and the link is active. The log is cleared
// after connecting, so a ClosePort can only come from the close. Yes must end the program once,
// hide the window and release the link.
void tst_maindisp::closeYesWhilePortHeld()
{
    auto w = makeWindow();
    w->show();
    w->session().checkConnection();
    QTRY_VERIFY(!w->session().busy());
    QVERIFY(w->session().isOnline());
    QVERIFY(w->session().isLinkActive());
    m_log.operations.clear();
    QSignalSpy ended(w.get(), &MainDisp::programEnded);
    m_prompter.queueAnswers({true});
    w->close();
    QCOMPARE(ended.count(), 1);
    QVERIFY(!w->isVisible());
    QVERIFY(!w->session().isLinkHeld());
    QVERIFY(!w->session().isOnline());
    QVERIFY(m_log.operations.contains("ClosePort"));
}

void tst_maindisp::platformCloseWhileAskingIsIgnored_data()
{
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<bool>("answerYes");
    QTest::newRow("File > Exit, No") << true << false;
    QTest::newRow("File > Exit, Yes") << true << true;
    QTest::newRow("frame's close, No") << false << false;
    QTest::newRow("frame's close, Yes") << false << true;
}

void tst_maindisp::platformCloseWhileAskingIsIgnored()
{
    QFETCH(bool, fromMenu);
    QFETCH(bool, answerYes);
    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->session().checkConnection();
    QTRY_VERIFY(!w->session().busy());
    // The platform window is kept so that close events can be sent to it as the window manager
    // would, and so it can be checked afterwards.
    QWindow *handle = w->windowHandle();
    QVERIFY(handle);
    // An edit not yet written or saved.
    w->points().setValue(7, 555);
    QSignalSpy ended(w.get(), &MainDisp::programEnded);
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);

    // While the AskClose question is open, the window manager asks to close (WM_DELETE_WINDOW):
    // the platform hands a close event to the window, which passes it on to the widget.
    int asked = 0;
    // The optional tells apart a close event that was never sent and one that was sent and
    // refused.
    std::optional<bool> platformAccepted;
    bool shownAfterIt = false;
    // Runs while the prompter shows a message. Only the first AskClose question sends the nested
    // close. A later question, as in the No branch, is counted but sends nothing more.
    m_prompter.whileShown = [&](const FakePrompter::Shown &shown) {
        if (shown.text != QLatin1String("Do you want to close the program?") || ++asked > 1)
            return;
        QCloseEvent platformClose;
        QCoreApplication::sendEvent(handle, &platformClose);
        platformAccepted = platformClose.isAccepted();
        // After the nested event, the window must keep the same platform handle, and both must
        // still be visible.
        shownAfterIt = w->windowHandle() == handle && handle->isVisible() && w->isVisible();
    };
    m_prompter.queueAnswers({answerYes});
    // The question must come up the same way from the menu's Exit and from a close event sent to
    // the platform window.
    if (fromMenu) {
        w->mnuExit_Click();
    } else {
        QCloseEvent frameClose;
        QCoreApplication::sendEvent(handle, &frameClose);
    }

    QCOMPARE(asked, 1);  // the second request is not asked again, and is not an answer
    // Accepted, the platform window would be gone and the program end with the last window.
    QVERIFY2(shownAfterIt, "the window was closed under the open question");
    // lastWindowClosed must not fire in any row, even when Yes ends the program.
    QCOMPARE(lastClosed.count(), 0);
    QVERIFY(platformAccepted);
    QVERIFY2(!*platformAccepted, "the close request during the question was accepted");
    if (answerYes) {
        QCOMPARE(ended.count(), 1);
        QVERIFY(!w->isVisible());
    } else {
        QCOMPARE(ended.count(), 0);
        QVERIFY(w->isVisible());
        QVERIFY(handle->isVisible());
        // The unsaved edit at item 7 must survive a No.
        QCOMPARE(w->pointTable().value(7), qint16(555));
        // The window still closes normally afterwards, and asks again.
        m_prompter.queueAnswers({false});
        QCloseEvent later;
        QCoreApplication::sendEvent(handle, &later);
        QCOMPARE(asked, 2);
        QVERIFY(!later.isAccepted());
        QVERIFY(w->isVisible());
    }
}

void tst_maindisp::read_data2ClearsOnlyPoints()
{
    auto w = makeWindow();
    // Every item from 0 up to kSize gets 100 plus its index. Read_data2 must zero items 1 to 50
    // and show their cells as 0.0, keep items 0, 51 and 52, and set ProgressBar2 to 50.
    for (int k = 0; k < PointTable::kSize; ++k)
        w->points().setValue(k, qint16(100 + k));
    w->Read_data2();
    QCOMPARE(w->pointTable().value(0), qint16(100));
    QCOMPARE(w->pointTable().value(51), qint16(151));
    QCOMPARE(w->pointTable().value(52), qint16(152));
    for (int k = 1; k <= 50; ++k) {
        QCOMPARE(w->pointTable().value(k), qint16(0));
        QCOMPARE(w->Frame1()->cellText(k), QString("0.0"));
    }
    QCOMPARE(w->ProgressBar2()->value(), 50);
}

void tst_maindisp::menuKeysUniquePerMenu_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::newRow("English") << false;
    QTest::newRow("Japanese") << true;
}

// With a menu open its items' underlined keys choose them: two items on one key would leave the
// second unreachable. The menu bar's titles are held to the same rule.
void tst_maindisp::menuKeysUniquePerMenu()
{
    QFETCH(bool, japanese);
    MessageCatalogue::setLanguage(japanese ? MessageCatalogue::Language::Japanese
                                           : MessageCatalogue::Language::English);
    auto w = makeWindow();
    QList<QMenu *> menus;
    for (QAction *title : w->menuBar()->actions()) {
        if (title->menu())
            menus << title->menu();
    }
    QVERIFY(menus.size() >= 4);  // File, Edit, Setting, Help
    // A QVERIFY2 inside the lambda returns only from the lambda. The test therefore checks
    // currentTestFailed after each call and stops itself.
    const auto checkKeys = [](const QString &where, const QList<QAction *> &actions) {
        QHash<QKeySequence, QString> seen;
        int items = 0;
        for (const QAction *a : actions) {
            if (a->isSeparator())
                continue;
            ++items;
            // mnemonic takes the key marked by & in the text, so File(&F) gives Alt+F. An item
            // without & gives an empty sequence and fails.
            const QKeySequence key = QKeySequence::mnemonic(a->text());
            QVERIFY2(!key.isEmpty(), qPrintable(where + ": no key on " + a->text()));
            QVERIFY2(!seen.contains(key), qPrintable(where + ": " + a->text() + " and " +
                                                     seen.value(key) + " share " + key.toString()));
            seen.insert(key, a->text());
        }
        QVERIFY2(items > 0, qPrintable(where + " is empty"));
    };
    // The menu bar's titles are checked first, as one more list of items.
    checkKeys(QStringLiteral("menu bar"), w->menuBar()->actions());
    if (QTest::currentTestFailed())
        return;
    for (QMenu *menu : std::as_const(menus)) {
        checkKeys(menu->title(), menu->actions());
        if (QTest::currentTestFailed())
            return;
    }
    // The tag has its own key now; the fit keeps T.
    QCOMPARE(QKeySequence::mnemonic(w->action("mnuTag")->text()),
             QKeySequence::mnemonic(QStringLiteral("&N")));
}

QTEST_MAIN(tst_maindisp)
#include "tst_maindisp.moc"
