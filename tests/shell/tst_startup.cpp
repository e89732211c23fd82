/*
 * Tests program start-up through LNZ and the opening dialog OpeningDisp, with a fake prompter,
 * beeper and in-memory settings store reached through Services. init rebuilds these objects before
 * every test and wires their addresses back into m_services, so counters and recorded prompts
 * start from zero. The tests cover making the program folder with its Setdata subfolder, the
 * single-instance lock and a stale lock, how a stored port picks a combo entry and is written back
 * on OK, the exit confirmation, and a full LNZ::Main run that ends in a visible main window with
 * no converter online. Tests that call LNZ::Main first register an onNextModal callback that
 * clicks a button of the OpeningDisp it shows.
 */
#include "app/LNZ.h"
#include "app/MainDisp.h"
#include "app/OpeningDisp.h"
#include "display/PointTableView.h"
#include "platform/MessageCatalogue.h"
#include "platform/PortSetting.h"
#include "platform/Services.h"
#include "session/ConverterSession.h"
#include "support/FakeBeeper.h"
#include "support/FakePrompter.h"
#include "support/MemorySettingsStore.h"
#include "support/ModalDriver.h"

#include <QComboBox>
#include <QLabel>
#include <QLockFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class tst_startup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void dataFolderCreated();
    void existingDataFolderUntouched();
    void secondInstanceRefused();
    void staleLockTakenOver();
    void openingScreenPort_data();
    void openingScreenPort();
    void openingScreenCaptions();
    void exitAnsweredNo();
    void exitAnsweredYes();
    void frameCloseLeaves();
    void fullStartUpOffline();

private:
    FakePrompter m_prompter;
    FakeBeeper m_beeper;
    MemorySettingsStore m_settings;
    Services m_services;
};

void tst_startup::init()
{
    // The expected messages are English, and openingScreenCaptions switches to Japanese, so each
    // test resets the language here.
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    // QtTest uses one test object for all slots, so fresh members are assigned here, and
    // m_services then gets their addresses again.
    m_prompter = FakePrompter();
    m_beeper = FakeBeeper();
    m_settings = MemorySettingsStore();
    m_services = Services();
    m_services.prompter = &m_prompter;
    m_services.beeper = &m_beeper;
    m_services.settings = &m_settings;
}

void tst_startup::dataFolderCreated()
{
    QTemporaryDir dir;
    // The folder must end up with Setdata and be the current directory; the canonical path is
    // compared because the temporary path may go through symbolic links.
    LNZ::prepareProgramFolder(dir.path());
    QVERIFY(QFileInfo(dir.filePath("Setdata")).isDir());
    QCOMPARE(QDir::currentPath(), QFileInfo(dir.path()).canonicalFilePath());
}

void tst_startup::existingDataFolderUntouched()
{
    QTemporaryDir dir;
    // Setdata already exists and holds a file; preparing the folder again must leave that file's
    // bytes as they were.
    QVERIFY(QDir(dir.path()).mkdir("Setdata"));
    QFile keep(dir.filePath("Setdata/keep.dat"));
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.write("\"LNZP\"\r\n");
    keep.close();
    LNZ::prepareProgramFolder(dir.path());
    QFile again(dir.filePath("Setdata/keep.dat"));
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), QByteArray("\"LNZP\"\r\n"));
}

void tst_startup::secondInstanceRefused()
{
    QTemporaryDir lockDir;
    // first keeps the lock held for the rest of the test, so LNZ::Main on the same lock folder
    // finds it taken.
    auto first = LNZ::claimSingleInstance(lockDir.path());
    QVERIFY(first);

    QTemporaryDir programDir;
    QString port;
    std::unique_ptr<QLockFile> lock;
    // The refusal comes before anything else: a null window, one critical message, one beep, no
    // Setdata folder and no settings write.
    auto window = LNZ::Main(m_services, {}, port, programDir.path(), lockDir.path(), lock);
    QVERIFY(!window);
    QCOMPARE(m_prompter.shown.size(), 1);
    QCOMPARE(m_prompter.shown[0].text, QString("This software has already been started."));
    QCOMPARE(m_prompter.shown[0].title, QString("KURVIX-7"));
    QCOMPARE(m_prompter.shown[0].icon, Prompter::Icon::Critical);
    QCOMPARE(m_beeper.count, 1);
    // Nothing created, nothing stored.
    QVERIFY(!QFileInfo::exists(programDir.filePath("Setdata")));
    QCOMPARE(m_settings.writes, 0);

    // Releasing the first claim frees the lock, so a new claim succeeds.
    first.reset();
    QVERIFY(LNZ::claimSingleInstance(lockDir.path()));
}

void tst_startup::staleLockTakenOver()
{
    QTemporaryDir lockDir;
    // A lock left by a crashed run: its process no longer exists.
    QFile stale(lockDir.filePath("kurvix7.lock"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("999999\nkurvix7\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    QVERIFY(LNZ::claimSingleInstance(lockDir.path()));
}

void tst_startup::openingScreenPort_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("selectedIndex");
    QTest::addColumn<QString>("storedAfterOk");
    // Rows are stored port, expected index and value stored after OK. Only the fourth character
    // picks the entry among the 8: "COM5" gives index 4, while "COM10" gives '1', so index 0, and
    // OK stores "COM1". "COM9" and "COMX" select nothing, and OK keeps them unchanged.
    QTest::newRow("nothing stored") << QString() << 0 << "COM1";
    QTest::newRow("COM5") << "COM5" << 4 << "COM5";
    QTest::newRow("COM10 uses its fourth character") << "COM10" << 0 << "COM1";
    QTest::newRow("COM9 has no entry") << "COM9" << -1 << "COM9";
    QTest::newRow("not a digit") << "COMX" << -1 << "COMX";
}

void tst_startup::openingScreenPort()
{
    QFETCH(QString, stored);
    QFETCH(int, selectedIndex);
    QFETCH(QString, storedAfterOk);
    // An empty value means no "Port" key at all, not an empty one.
    if (!stored.isEmpty())
        m_settings.values.insert("Port", stored);
    QString port;
    OpeningDisp opening(m_services, port);
    QCOMPARE(opening.Cmb_port()->currentIndex(), selectedIndex);
    QCOMPARE(opening.Cmb_port()->count(), 8);
    // Cmd_OK(0) accepts the dialog; Cmd_OK(1) is the exit button, tested below.
    QTest::mouseClick(opening.Cmd_OK(0), Qt::LeftButton);
    QCOMPARE(opening.result(), int(QDialog::Accepted));
    QCOMPARE(m_settings.values.value("Port"), storedAfterOk);
    QCOMPARE(port, storedAfterOk);
}

void tst_startup::openingScreenCaptions()
{
    MessageCatalogue::setLanguage(MessageCatalogue::Language::Japanese);
    QString port;
    OpeningDisp opening(m_services, port);
    // The captions come from the catalogue in the language set before the dialog is built.
    QCOMPARE(opening.Lbl_Type0()->text(), QString("ヴォータルシステムズ株式会社"));
    QCOMPARE(opening.Lbl_Port()->text(), QString("通信ポート"));
    QCOMPARE(opening.Cmd_OK(1)->text(), QString("終了"));
    QCOMPARE(opening.windowTitle(), QString("KURVIX-7"));
}

void tst_startup::exitAnsweredNo()
{
    m_settings.values.insert("Port", "COM3");
    QString port;
    OpeningDisp opening(m_services, port);
    opening.show();
    // The queued false answers No to the close question: one beep, the dialog still shown, nothing
    // stored.
    m_prompter.queueAnswers({false});
    QTest::mouseClick(opening.Cmd_OK(1), Qt::LeftButton);
    QCOMPARE(m_prompter.shown.size(), 1);
    QCOMPARE(m_prompter.shown[0].text, QString("Do you want to close the program?"));
    QCOMPARE(m_prompter.shown[0].icon, Prompter::Icon::Question);
    QCOMPARE(m_beeper.count, 1);
    QVERIFY(opening.isVisible());
    QCOMPARE(m_settings.writes, 0);
}

void tst_startup::exitAnsweredYes()
{
    QTemporaryDir lockDir, programDir;
    QString port;
    std::unique_ptr<QLockFile> lock;
    m_prompter.queueAnswers({true});
    // The callback clicks exit in the opening dialog that Main shows; the queued Yes ends Main
    // with no window and no settings write.
    onNextModal([](QWidget *w) {
        auto *opening = qobject_cast<OpeningDisp *>(w);
        QVERIFY(opening);
        QTest::mouseClick(opening->Cmd_OK(1), Qt::LeftButton);
    });
    auto window = LNZ::Main(m_services, {}, port, programDir.path(), lockDir.path(), lock);
    QVERIFY(!window);
    QCOMPARE(m_settings.writes, 0);
    QCOMPARE(m_beeper.count, 1);
}

void tst_startup::frameCloseLeaves()
{
    QString port;
    OpeningDisp opening(m_services, port);
    opening.show();
    QVERIFY(QTest::qWaitForWindowExposed(&opening));
    // Closing by the window frame rejects the dialog without asking the close question.
    opening.close();
    QCOMPARE(opening.result(), int(QDialog::Rejected));
    QVERIFY(!opening.isVisible());
    QVERIFY(m_prompter.shown.isEmpty());
    QCOMPARE(m_settings.writes, 0);
}

void tst_startup::fullStartUpOffline()
{
    QTemporaryDir lockDir, programDir;
    m_settings.values.insert("Port", "COM2");
    QString port;
    std::unique_ptr<QLockFile> lock;
    // Clicking OK with "COM2" stored carries Main on to the main window, with the port passed out
    // through port.
    onNextModal([](QWidget *w) {
        auto *opening = qobject_cast<OpeningDisp *>(w);
        QVERIFY(opening);
        QTest::mouseClick(opening->Cmd_OK(0), Qt::LeftButton);
    });
    auto window = LNZ::Main(m_services, {}, port, programDir.path(), lockDir.path(), lock);
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(port, QString("COM2"));
    QCOMPARE(m_settings.values.value("Port"), QString("COM2"));
    QVERIFY(QFileInfo(programDir.filePath("Setdata")).isDir());
    // No converter behind the port: offline, all cells 0.0, commands enabled.
    QVERIFY(!window->session().isOnline());
    // Cells 1 and 50 are the first and the last item.
    QCOMPARE(window->Frame1()->cellText(1), QString("0.0"));
    QCOMPARE(window->Frame1()->cellText(50), QString("0.0"));
    QVERIFY(window->Cmd_UpDown(0)->isEnabled());
    QVERIFY(window->mnuFile()->menuAction()->isEnabled());
    QVERIFY(m_prompter.shown.isEmpty());
}

QTEST_MAIN(tst_startup)
#include "tst_startup.moc"
