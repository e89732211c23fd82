/*
 * Drives FileCommands' save and load handlers against fakes for the window, prompter, beeper and
 * file dialogs, then checks what reaches disk, which prompts appear and the exact sequence of
 * window calls. init makes a fresh temporary folder with a Setdata subfolder, points the fake
 * window at it and wires the fakes into Services before constructing FileCommands. cleanup tears
 * these down in the reverse order. Each test sets canned dialog and prompt answers, calls one
 * handler and inspects what the fakes recorded. The last two slots check button-index dispatch and
 * that the file messages have English and Japanese text.
 */
#include "commands/FileCommands.h"
#include "model/DataFile.h"
#include "platform/MessageCatalogue.h"
#include "platform/Services.h"

#include "FakeWindowForFiles.h"
#include "FileSizeLimit.h"
#include "support/FakeBeeper.h"
#include "support/FakeFileDialogs.h"
#include "support/FakePrompter.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Item k holds 10 * k + offset, so offset 4 puts 34 at item 3 and 504 at item 50.
// failedLoadChangesNothing_data edits exactly those two lines.
PointTable rampTable(int offset)
{
    PointTable table;
    for (int item = PointTable::kFirstItem; item <= PointTable::kLastItem; ++item)
        table.setValue(item, qint16(10 * item + offset));
    return table;
}

using FileBytes::readAll;
using FileBytes::writeAll;

// Window calls expected while a table is written: show:51, then one value call per item from 1 to
// 50.
QStringList progressCalls()
{
    QStringList calls{QStringLiteral("show:51")};
    for (int n = 1; n <= 50; ++n)
        calls << QStringLiteral("value:%1").arg(n);
    return calls;
}

}  // namespace

class tst_filecommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void saveWritesFile();
    void saveCancelled();
    void overwriteDeclined();
    void overwriteAccepted();
    void failedSaveKeepsOldFileAndTells();
    void saveIntoFileAsFolderTells();
    void loadDeclined();
    void loadCancelled();
    void loadReplacesTable();
    void loadTypedNameWithoutExtension();
    void failedLoadChangesNothing_data();
    void failedLoadChangesNothing();
    void buttonIndexChoosesCommand();
    void newMessagesInBothLanguages();

private:
    // Builds paths inside the folder FileCommands reports as its data folder. The dialog checks
    // expect that folder to be Setdata under the temporary folder.
    QString dataPath(const QString &name) const
    {
        return QDir(m_commands->dataFolder()).filePath(name);
    }

    // Held by pointer so init can create a new folder for each test and cleanup can delete it once
    // the commands are gone.
    std::unique_ptr<QTemporaryDir> m_dir;
    FakeWindowForFiles m_host;
    FakePrompter m_prompter;
    FakeBeeper m_beeper;
    FakeFileDialogs m_dialogs;
    // Holds pointers to the fakes above, so those fakes must outlive m_commands.
    Services m_services;
    std::unique_ptr<FileCommands> m_commands;
};

void tst_filecommands::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The dialogs are expected to open in Setdata under the host folder, so that folder must exist
    // before each test runs.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Setdata")));
    m_host.reset();
    m_host.folder = m_dir->path();
    // Assigning fresh fakes drops the answers and records left by the previous test.
    m_prompter = FakePrompter();
    m_beeper = FakeBeeper();
    m_dialogs = FakeFileDialogs();
    m_services = Services();
    m_services.prompter = &m_prompter;
    m_services.beeper = &m_beeper;
    m_services.fileDialogs = &m_dialogs;
    // FileCommands is built last, after Services points at the reset fakes.
    m_commands = std::make_unique<FileCommands>(m_host, m_services);
}

void tst_filecommands::cleanup()
{
    // The commands are destroyed first. The current directory is then moved off the temporary
    // folder before that folder is deleted, because saving leaves the current directory set to it.
    m_commands.reset();
    QDir::setCurrent(QDir::tempPath());
    m_dir.reset();
}

void tst_filecommands::saveWritesFile()
{
    m_host.model.load(rampTable(-100));
    m_host.label6 = QStringLiteral("earlier.dat");
    m_dialogs.saveAnswer = dataPath(QStringLiteral("curve"));  // typed without extension

    m_commands->mnuSave_Click();

    // A save beeps once, opens the dialog in Setdata, adds .dat to a typed name without extension
    // and leaves Label6 as it was.
    QCOMPARE(m_beeper.count, 1);
    QCOMPARE(m_dialogs.saveFolders, QStringList{m_dir->filePath(QStringLiteral("Setdata"))});
    QCOMPARE(readAll(dataPath(QStringLiteral("curve.dat"))), DataFile::format(m_host.table()));
    QVERIFY(!QFile::exists(dataPath(QStringLiteral("curve"))));
    QCOMPARE(m_host.calls, progressCalls() << "hide"
                                           << "focus");
    QCOMPARE(m_host.label6, QStringLiteral("earlier.dat"));
    QVERIFY(m_prompter.shown.isEmpty());
    // After saving, the current directory is the host folder.
    QCOMPARE(QDir::current(), QDir(m_dir->path()));
}

void tst_filecommands::saveCancelled()
{
    // An empty answer means the dialog was cancelled: no file and no prompt, but the window still
    // receives hide and focus.
    m_dialogs.saveAnswer.clear();
    m_commands->mnuSave_Click();
    QCOMPARE(m_beeper.count, 1);
    QCOMPARE(QDir(m_commands->dataFolder()).entryList(QDir::Files), QStringList());
    QVERIFY(m_prompter.shown.isEmpty());
    QCOMPARE(m_host.calls, (QStringList{"hide", "focus"}));
}

void tst_filecommands::overwriteDeclined()
{
    const QString path = dataPath(QStringLiteral("old.dat"));
    const QByteArray old("\"LNZP\"\r\n1\r\n");
    QVERIFY(writeAll(path, old));
    m_host.model.load(rampTable(5));
    m_dialogs.saveAnswer = path;
    // Declining the overwrite question produces a ChooseNewName notice and ends the save without
    // reopening the dialog or starting progress.
    m_prompter.queueAnswers({false});

    m_commands->mnuSave_Click();

    QCOMPARE(readAll(path), old);
    QCOMPARE(m_prompter.shown.size(), 2);
    QVERIFY(m_prompter.shown.at(0).question);
    QCOMPARE(m_prompter.shown.at(0).text, MessageCatalogue::text(MessageId::AskOverwrite));
    QCOMPARE(m_prompter.shown.at(0).icon, Prompter::Icon::Question);
    QVERIFY(!m_prompter.shown.at(1).question);
    QCOMPARE(m_prompter.shown.at(1).text, MessageCatalogue::text(MessageId::ChooseNewName));
    QCOMPARE(m_dialogs.saveFolders.size(), 1);  // not shown again
    QVERIFY(!m_host.calls.contains(QStringLiteral("show:51")));
}

void tst_filecommands::overwriteAccepted()
{
    const QString path = dataPath(QStringLiteral("old.dat"));
    // An old file of 4000 bytes, far longer than the new body, checks that the save replaces the
    // whole file instead of leaving a tail behind.
    QVERIFY(writeAll(path, QByteArray(4000, 'z')));
    m_host.model.load(rampTable(7));
    m_dialogs.saveAnswer = path;
    m_prompter.queueAnswers({true});

    m_commands->mnuSave_Click();

    QCOMPARE(m_prompter.shown.size(), 1);
    QCOMPARE(readAll(path), DataFile::format(m_host.table()));
}

void tst_filecommands::failedSaveKeepsOldFileAndTells()
{
    const QString path = dataPath(QStringLiteral("old.dat"));
    QVERIFY(DataFile::write(path, rampTable(1)).ok());
    const QByteArray before = readAll(path);
    m_host.model.load(rampTable(2));
    m_dialogs.saveAnswer = path;
    m_prompter.queueAnswers({true});

    {
        FileSizeLimit limit(64);  // the disk fills up halfway through
        QVERIFY(limit.active());
        m_commands->mnuSave_Click();
    }

    QCOMPARE(readAll(path), before);
    // There are two prompts: the overwrite question, then an exclamation notice that starts with
    // the SaveFailed text and includes the FileCannotWrite text.
    QCOMPARE(m_prompter.shown.size(), 2);
    const FakePrompter::Shown &told = m_prompter.shown.at(1);
    QVERIFY(!told.question);
    QVERIFY2(told.text.startsWith(MessageCatalogue::text(MessageId::SaveFailed)),
             qPrintable(told.text));
    QVERIFY(told.text.contains(MessageCatalogue::text(MessageId::FileCannotWrite)));
    QCOMPARE(told.icon, Prompter::Icon::Exclamation);
    // The window gets focus back last, even after a failed save.
    QCOMPARE(m_host.calls.last(), QStringLiteral("focus"));
    QVERIFY(m_host.calls.contains(QStringLiteral("hide")));
}

void tst_filecommands::saveIntoFileAsFolderTells()
{
    const QString plain = dataPath(QStringLiteral("plain"));
    QVERIFY(writeAll(plain, "x"));
    // The target's parent is a plain file, so the file cannot be opened. With no existing target
    // there is no overwrite question, and the only prompt is the SaveFailed notice with the
    // FileCannotOpen text.
    m_dialogs.saveAnswer = plain + QStringLiteral("/new.dat");

    m_commands->mnuSave_Click();

    QCOMPARE(m_prompter.shown.size(), 1);
    QVERIFY(m_prompter.shown.at(0).text.startsWith(MessageCatalogue::text(MessageId::SaveFailed)));
    QVERIFY(
        m_prompter.shown.at(0).text.contains(MessageCatalogue::text(MessageId::FileCannotOpen)));
    QCOMPARE(m_host.calls.last(), QStringLiteral("focus"));
}

void tst_filecommands::loadDeclined()
{
    const QString path = dataPath(QStringLiteral("a.dat"));
    QVERIFY(DataFile::write(path, rampTable(3)).ok());
    m_host.model.load(rampTable(0));
    m_host.label6 = QStringLiteral("before.dat");
    m_dialogs.openAnswer = path;
    // Load first asks whether to replace the display. Answering no stops before the open dialog
    // and leaves the window untouched.
    m_prompter.queueAnswers({false});

    m_commands->mnuLoad_Click();

    QCOMPARE(m_prompter.shown.size(), 1);
    QCOMPARE(m_prompter.shown.at(0).text, MessageCatalogue::text(MessageId::AskReplaceDisplay));
    QCOMPARE(m_prompter.shown.at(0).icon, Prompter::Icon::Exclamation);
    QVERIFY(m_dialogs.openFolders.isEmpty());
    QCOMPARE(m_host.table(), rampTable(0));
    QCOMPARE(m_host.label6, QStringLiteral("before.dat"));
    QVERIFY(m_host.calls.isEmpty());
}

void tst_filecommands::loadCancelled()
{
    m_host.model.load(rampTable(0));
    m_dialogs.openAnswer.clear();
    // The replace question still appears once. The cancelled open dialog then leaves the table as
    // it was, and only hide and focus reach the window.
    m_commands->mnuLoad_Click();
    QCOMPARE(m_dialogs.openFolders, QStringList{m_dir->filePath(QStringLiteral("Setdata"))});
    QCOMPARE(m_host.table(), rampTable(0));
    QCOMPARE(m_prompter.shown.size(), 1);
    QCOMPARE(m_host.calls, (QStringList{"hide", "focus"}));
}

void tst_filecommands::loadReplacesTable()
{
    PointTable saved = rampTable(-120);
    saved.setValue(1, 2000);  // beyond what the entry dialog accepts, still taken
    const QString path = dataPath(QStringLiteral("curve.dat"));
    QVERIFY(DataFile::write(path, saved).ok());
    m_host.model.load(rampTable(0));
    m_dialogs.openAnswer = path;

    m_commands->mnuLoad_Click();

    QCOMPARE(m_host.table(), saved);
    QCOMPARE(m_host.shownTable, saved);  // the cells were refreshed from the new table
    QCOMPARE(m_host.label6, QStringLiteral("curve.dat"));
    // The window gets the new label first, then the progress start, then Read_data3, then hide and
    // focus. The beeper stays silent during a load.
    QCOMPARE(m_host.calls,
             (QStringList{"Label6:curve.dat", "show:51", "Read_data3", "hide", "focus"}));
    // One undo step, named after the file.
    QCOMPARE(m_host.steps, QStringList{QStringLiteral("load of curve.dat")});
    QCOMPARE(m_beeper.count, 0);
    QVERIFY(m_prompter.shown.size() == 1);
}

void tst_filecommands::loadTypedNameWithoutExtension()
{
    QVERIFY(DataFile::write(dataPath(QStringLiteral("typed.dat")), rampTable(9)).ok());
    // A name typed without extension opens name.dat, and the label shows the full file name.
    m_dialogs.openAnswer = dataPath(QStringLiteral("typed"));
    m_commands->mnuLoad_Click();
    QCOMPARE(m_host.table(), rampTable(9));
    QCOMPARE(m_host.label6, QStringLiteral("typed.dat"));
}

void tst_filecommands::failedLoadChangesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<MessageId>("reason");

    QByteArray shortFile = DataFile::format(rampTable(4));
    // Cutting the body at item 50's line leaves 49 values.
    shortFile.truncate(shortFile.indexOf("504\r\n"));  // ends after item 49
    QTest::newRow("too short") << shortFile << MessageId::FileTooShort;
    QByteArray outOfRange = DataFile::format(rampTable(4));
    // Item 3's line becomes 40000, which is beyond qint16. The next row puts a word on the same
    // line.
    outOfRange.replace("\r\n34\r\n", "\r\n40000\r\n");
    QTest::newRow("out of range") << outOfRange << MessageId::FileValueOutOfRange;
    QByteArray word = DataFile::format(rampTable(4));
    word.replace("\r\n34\r\n", "\r\nabc\r\n");
    QTest::newRow("a word") << word << MessageId::FileValueNotNumber;
    // Nothing is written for this row, so the file does not exist.
    QTest::newRow("missing file") << QByteArray() << MessageId::FileCannotOpen;
    // The trailing spaces are expected to push the file past kMaxFileSize.
    QTest::newRow("too large") << DataFile::format(rampTable(4)) + QByteArray(20000, ' ')
                               << MessageId::DataFileTooLarge;
}

void tst_filecommands::failedLoadChangesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(MessageId, reason);
    const QString path = dataPath(QStringLiteral("bad.dat"));
    if (reason != MessageId::FileCannotOpen)
        QVERIFY(writeAll(path, bytes));
    m_host.model.load(rampTable(0));
    m_host.label6 = QStringLiteral("before.dat");
    m_dialogs.openAnswer = path;

    m_commands->mnuLoad_Click();

    QCOMPARE(m_host.table(), rampTable(0));
    QCOMPARE(m_host.label6, QStringLiteral("before.dat"));
    QCOMPARE(m_host.calls, (QStringList{"hide", "focus"}));
    QVERIFY(m_host.steps.isEmpty());
    // There are two prompts: the replace question, then the failure notice.
    QCOMPARE(m_prompter.shown.size(), 2);
    const QString told = m_prompter.shown.at(1).text;
    QVERIFY2(told.startsWith(MessageCatalogue::text(MessageId::LoadFailed)), qPrintable(told));
    // Only the reason text before its first % placeholder is compared, because the notice fills
    // the placeholders in.
    const QString reasonHead = MessageCatalogue::text(reason).section(QLatin1Char('%'), 0, 0);
    QVERIFY2(told.contains(reasonHead), qPrintable(told));
    // Both value errors are planted at item 3, so the notice must name value 3.
    if (reason == MessageId::FileValueOutOfRange || reason == MessageId::FileValueNotNumber)
        QVERIFY2(told.contains(QStringLiteral("Value 3 ")), qPrintable(told));  // 34 is item 3
    if (reason == MessageId::DataFileTooLarge)
        QVERIFY2(told.contains(QString::number(DataFile::kMaxFileSize)), qPrintable(told));
}

void tst_filecommands::buttonIndexChoosesCommand()
{
    // Index 0 starts a save, while index 1 and index 2 each open the load dialog.
    m_commands->Cmd_File_Click(0);
    QCOMPARE(m_dialogs.saveFolders.size(), 1);
    QCOMPARE(m_dialogs.openFolders.size(), 0);
    m_commands->Cmd_File_Click(1);
    QCOMPARE(m_dialogs.openFolders.size(), 1);
    m_commands->Cmd_File_Click(2);
    QCOMPARE(m_dialogs.openFolders.size(), 2);
}

void tst_filecommands::newMessagesInBothLanguages()
{
    // Every id from kMsgSaveFailed to kMsgNotANumber needs non-empty, distinct English and
    // Japanese text with the same count of % signs, so that substitutions line up in either
    // language.
    for (auto id = quint16(FileCommands::kMsgSaveFailed);
         id <= quint16(FileCommands::kMsgNotANumber); ++id) {
        const QString en = MessageCatalogue::text(id, MessageCatalogue::Language::English);
        const QString ja = MessageCatalogue::text(id, MessageCatalogue::Language::Japanese);
        QVERIFY2(!en.isEmpty() && !ja.isEmpty() && en != ja, qPrintable(QString::number(id)));
        QCOMPARE(en.count(QLatin1Char('%')), ja.count(QLatin1Char('%')));
    }
    // kMsgTooLarge is checked on its own, and both of its texts must carry a %1 placeholder.
    const QString en =
        MessageCatalogue::text(FileCommands::kMsgTooLarge, MessageCatalogue::Language::English);
    const QString ja =
        MessageCatalogue::text(FileCommands::kMsgTooLarge, MessageCatalogue::Language::Japanese);
    QVERIFY(!en.isEmpty() && !ja.isEmpty() && en != ja);
    QVERIFY(en.contains(QLatin1String("%1")) && ja.contains(QLatin1String("%1")));
}

// Runs the slots as tests under a QCoreApplication. The .moc include provides this file's
// meta-object code.
QTEST_GUILESS_MAIN(tst_filecommands)
#include "tst_filecommands.moc"
