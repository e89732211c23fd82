/*
 * Exercises CsvCommands, which export and import the point table as CSV, against
 * FakeWindowForFiles, which records every call made on the host, and fake prompter, beeper and
 * file dialogs wired in through Services. init makes a new temporary folder as the program folder,
 * resets the host and rebuilds the commands, so each test starts with an empty table and no
 * recorded calls. Export asks for a path, may ask about overwriting and writes CsvTable::format
 * output. Import first asks whether to replace the display and then reads the file. A refused file
 * leaves the table, Label6 and the undo steps untouched and is reported through the prompter.
 */
#include "commands/CsvCommands.h"
#include "texts/FileErrorText.h"

#include "CsvForms.h"
#include "FakeWindowForFiles.h"
#include "platform/MessageCatalogue.h"
#include "platform/Services.h"
#include "support/FakeBeeper.h"
#include "support/FakeFileDialogs.h"
#include "support/FakePrompter.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// X of point k is k %, Y is 100 - 2k %.
PointTable rampTable()
{
    // Item k holds X of point k and item k + kPointsPerAxis holds its Y, both in tenths, so point
    // 5 has 50 and 900.
    PointTable table;
    for (int point = 1; point <= PointTable::kPointsPerAxis; ++point) {
        table.setValue(point, qint16(10 * point));
        table.setValue(point + PointTable::kPointsPerAxis, qint16(1000 - 20 * point));
    }
    return table;
}

// Replaces one line, counted from 1; the \r is put back because each CRLF line keeps its \r after
// splitting on \n.
QByteArray withLine(const QByteArray &bytes, int line, const QByteArray &text)
{
    QList<QByteArray> lines = bytes.split('\n');
    lines[line - 1] = text + '\r';
    return lines.join('\n');
}

using FileBytes::readAll;
using FileBytes::writeAll;
}  // namespace

class tst_csvcommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void exportWritesFile();
    void exportCancelled();
    void exportOverwriteDeclined();
    void exportOverwriteAccepted();
    void exportFailureTells();
    void editedInSpreadsheetLoadsBack();
    void importDeclined();
    void importRefused_data();
    void importRefused();
    void messagesInBothLanguages();

private:
    // Path inside the Setdata folder under the program folder; an empty name gives the folder
    // itself with a trailing slash.
    QString setdata(const QString &name) const
    {
        return m_dir->filePath(QStringLiteral("Setdata/") + name);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    FakeWindowForFiles m_host;
    FakePrompter m_prompter;
    FakeBeeper m_beeper;
    FakeFileDialogs m_dialogs;
    // Holds pointers to the fakes; init points them at the members again after resetting
    // everything.
    Services m_services;
    std::unique_ptr<CsvCommands> m_commands;
};

void tst_csvcommands::init()
{
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_host.reset();
    // The host reports the temporary folder as the program folder, so every Setdata path falls
    // inside it.
    m_host.folder = m_dir->path();
    m_prompter = FakePrompter();
    m_beeper = FakeBeeper();
    m_dialogs = FakeFileDialogs();
    m_services = Services();
    m_services.prompter = &m_prompter;
    m_services.beeper = &m_beeper;
    m_services.fileDialogs = &m_dialogs;
    // Built last, once every fake it uses is in its fresh state.
    m_commands = std::make_unique<CsvCommands>(m_host, m_services);
}

void tst_csvcommands::cleanup()
{
    m_commands.reset();
    m_dir.reset();
}

void tst_csvcommands::exportWritesFile()
{
    m_host.model.load(rampTable());
    m_dialogs.saveAnswer = setdata(QStringLiteral("curve"));  // typed without extension
    m_commands->exportCsv();
    // A successful export beeps once and shows no message.
    QCOMPARE(m_beeper.count, 1);
    // The save dialog opens in the Setdata folder, passed without its trailing slash, with a
    // single CSV filter and csv as the default suffix.
    QCOMPARE(m_dialogs.saveFolders, QStringList{setdata(QString()).chopped(1)});
    QCOMPARE(m_dialogs.saveFilters, QStringList{QStringLiteral("CSV file (*.csv)")});
    QCOMPARE(m_dialogs.saveSuffixes, QStringList{QStringLiteral("csv")});
    QCOMPARE(readAll(setdata(QStringLiteral("curve.csv"))), CsvTable::format(rampTable()));
    QVERIFY(m_prompter.shown.isEmpty());
    // Export touches the host only to return focus to the tab, and the table stays as it was.
    QCOMPARE(m_host.calls, QStringList{"focus"});
    QCOMPARE(m_host.table(), rampTable());
}

void tst_csvcommands::exportCancelled()
{
    // With no save answer set, nothing is written and nothing is asked, but the host still gets
    // hide and focus.
    m_commands->exportCsv();
    QCOMPARE(QDir(setdata(QString())).entryList(QDir::Files), QStringList());
    QVERIFY(m_prompter.shown.isEmpty());
    QCOMPARE(m_host.calls, (QStringList{"hide", "focus"}));
}

void tst_csvcommands::exportOverwriteDeclined()
{
    const QString path = setdata(QStringLiteral("old.csv"));
    QVERIFY(QDir().mkpath(setdata(QString())));
    QVERIFY(writeAll(path, "keep"));
    m_dialogs.saveAnswer = path;
    // false answers the overwrite question.
    m_prompter.queueAnswers({false});
    m_commands->exportCsv();
    QCOMPARE(readAll(path), QByteArray("keep"));
    // Declining the overwrite is followed by a request to choose a new name, and the old file
    // keeps its bytes.
    QCOMPARE(m_prompter.shown.size(), 2);
    QCOMPARE(m_prompter.shown.at(0).text, MessageCatalogue::text(MessageId::AskOverwrite));
    QCOMPARE(m_prompter.shown.at(1).text, MessageCatalogue::text(MessageId::ChooseNewName));
}

void tst_csvcommands::exportOverwriteAccepted()
{
    const QString path = setdata(QStringLiteral("old.csv"));
    QVERIFY(QDir().mkpath(setdata(QString())));
    QVERIFY(writeAll(path, "old"));
    m_host.model.load(rampTable());
    m_dialogs.saveAnswer = path;
    m_prompter.queueAnswers({true});
    m_commands->exportCsv();
    QCOMPARE(readAll(path), CsvTable::format(rampTable()));
    // Accepting replaces the file with no second message.
    QCOMPARE(m_prompter.shown.size(), 1);
}

void tst_csvcommands::exportFailureTells()
{
    // A parent that is a regular file stops the write even for root.
    const QString plain = m_dir->filePath(QStringLiteral("plain"));
    QVERIFY(writeAll(plain, "x"));
    m_dialogs.saveAnswer = plain + QStringLiteral("/new.csv");
    m_commands->exportCsv();
    QCOMPARE(m_prompter.shown.size(), 1);
    // The message starts with the save-failed text and carries the cannot-open reason; the regular
    // file in the way keeps its content.
    QVERIFY(m_prompter.shown.at(0).text.startsWith(MessageCatalogue::text(MessageId::SaveFailed)));
    QVERIFY(
        m_prompter.shown.at(0).text.contains(MessageCatalogue::text(MessageId::FileCannotOpen)));
    QCOMPARE(readAll(plain), QByteArray("x"));
}

// Written by the console, saved again by a spreadsheet in its own forms, loaded back.
void tst_csvcommands::editedInSpreadsheetLoadsBack()
{
    m_host.model.load(rampTable());
    m_dialogs.saveAnswer = setdata(QStringLiteral("curve.csv"));
    m_commands->exportCsv();
    const QByteArray written = readAll(m_dialogs.saveAnswer);
    QVERIFY(!written.isEmpty());

    QByteArray edited = withLine(written, 6, "5,7.5,-9.9");  // X5, Y5
    // Semicolons, decimal commas, quoted fields, CRLF and a byte-order mark, all at once.
    edited = CsvForms::rewrite(edited, CsvForms::Form{';', true, true, "\r\n", true});
    QVERIFY(edited.contains("\"5\";\"7,5\";\"-9,9\""));
    const QString spreadsheetPath = setdata(QStringLiteral("from spreadsheet.csv"));
    QVERIFY(writeAll(spreadsheetPath, edited));

    // The display is emptied and the export's calls forgotten, so only the import's effects are
    // compared.
    m_host.model.load(PointTable());
    m_host.calls.clear();
    m_dialogs.openAnswer = spreadsheetPath;
    // true answers the replace-display question.
    m_prompter.queueAnswers({true});
    m_commands->importCsv();

    PointTable expected = rampTable();
    // Values are tenths, so 7.5 is 75 and -9.9 is -99; Y of item 5 sits at 5 + 25 = 30.
    expected.setValue(5, 75);
    expected.setValue(30, -99);
    QCOMPARE(m_host.table(), expected);
    QCOMPARE(m_host.shownTable, expected);
    QCOMPARE(m_host.label6, QStringLiteral("from spreadsheet.csv"));
    // Label6 is set before the progress bar appears, the cells are refreshed from the new table,
    // then the bar hides and focus returns.
    QCOMPARE(m_host.calls, (QStringList{"Label6:from spreadsheet.csv", "show:50", "Read_data3",
                                        "hide", "focus"}));
    // The undo step is named after the file name without its folder.
    QCOMPARE(m_host.steps, QStringList{QStringLiteral("CSV import of from spreadsheet.csv")});
    QCOMPARE(m_dialogs.openFilters, QStringList{QStringLiteral("CSV file (*.csv)")});
    QCOMPARE(m_prompter.shown.size(), 1);
    QCOMPARE(m_prompter.shown.at(0).text, MessageCatalogue::text(MessageId::AskReplaceDisplay));
}

void tst_csvcommands::importDeclined()
{
    m_host.model.load(rampTable());
    // Declining the replace question ends the import before the open dialog appears, with no call
    // on the host, not even focus.
    m_prompter.queueAnswers({false});
    m_commands->importCsv();
    QVERIFY(m_dialogs.openFolders.isEmpty());
    QCOMPARE(m_host.table(), rampTable());
    QVERIFY(m_host.calls.isEmpty());
}

void tst_csvcommands::importRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("told");
    // Each row breaks one line of a valid file of zeros, so the line named in the message is the
    // one broken.
    const QByteArray good = CsvTable::format(PointTable());
    QTest::newRow("not a number") << withLine(good, 5, "4,abc,1.0")
                                  << "Line 5: abc is not a number.";
    QTest::newRow("out of range") << withLine(good, 8, "7,110.1,1.0")
                                  << "Line 8: 110.1 is outside the range -10.0 to 110.0.";
    QTest::newRow("more than one decimal")
        << withLine(good, 10, "9,12.34,1.0") << "Line 10: 12.34 has more than one decimal.";
    QTest::newRow("missing item") << withLine(good, 11, ",1.0,2.0")
                                  << "Line 11: the item number is missing.";
    QTest::newRow("not an item") << withLine(good, 12, "26,1.0,2.0")
                                 << "Line 12: 26 is not an item number from 1 to 25.";
    QTest::newRow("repeated item")
        << withLine(good, 13, "3,1.0,2.0") << "Line 13: item 3 is given a second time.";
    QTest::newRow("missing value")
        << withLine(good, 14, "13,1.0") << "Line 14: the input or output value is missing.";
    QTest::newRow("open quote") << withLine(good, 15, "14,\"1.0,2.0")
                                << "Line 15: a quoted field is not closed";
    // Cutting at the last "25," drops item 25's row.
    QTest::newRow("item absent") << good.left(good.lastIndexOf("25,")) << "Item 25 has no line";
    // Spaces past the end push the file over the 65536-byte limit named in the message.
    QTest::newRow("too large") << good + QByteArray(70000, ' ')
                               << "The file is larger than 65536 bytes.";
}

void tst_csvcommands::importRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, told);
    const QString path = setdata(QStringLiteral("bad.csv"));
    QVERIFY(QDir().mkpath(setdata(QString())));
    QVERIFY(writeAll(path, bytes));
    // The host gets a table and a file title first, so the test can see that a refused import
    // leaves both alone.
    m_host.model.load(rampTable());
    m_host.label6 = QStringLiteral("before.dat");
    m_dialogs.openAnswer = path;
    m_prompter.queueAnswers({true});

    m_commands->importCsv();

    QCOMPARE(m_host.table(), rampTable());
    QCOMPARE(m_host.label6, QStringLiteral("before.dat"));
    // Only focus is called: no progress bar, no cell refresh and no undo step.
    QCOMPARE(m_host.calls, QStringList{"focus"});
    QVERIFY(m_host.steps.isEmpty());
    // The first message is the replace question; the second is the refusal, made of the
    // load-failed text, a line break and the reason, with an exclamation icon.
    QCOMPARE(m_prompter.shown.size(), 2);
    const QString text = m_prompter.shown.at(1).text;
    QVERIFY2(text.startsWith(MessageCatalogue::text(MessageId::LoadFailed) + QLatin1Char('\n')),
             qPrintable(text));
    QVERIFY2(text.contains(told), qPrintable(text));
    QCOMPARE(m_prompter.shown.at(1).icon, Prompter::Icon::Exclamation);
}

void tst_csvcommands::messagesInBothLanguages()
{
    // The ids from kMsgExportMenu to kMsgFileKind are walked as one run; each needs non-empty text
    // in both languages that differs between them and has the same count of % placeholders, so
    // arguments fill both alike.
    for (auto id = quint16(CsvCommands::kMsgExportMenu); id <= quint16(CsvCommands::kMsgFileKind);
         ++id) {
        const QString en = MessageCatalogue::text(id, MessageCatalogue::Language::English);
        const QString ja = MessageCatalogue::text(id, MessageCatalogue::Language::Japanese);
        QVERIFY2(!en.isEmpty() && !ja.isEmpty() && en != ja, qPrintable(QString::number(id)));
        QCOMPARE(en.count(QLatin1Char('%')), ja.count(QLatin1Char('%')));
    }
    // The Japanese checks switch the global language, which is set back to English afterwards.
    MessageCatalogue::setLanguage(MessageCatalogue::Language::Japanese);
    QCOMPARE(CsvCommands::nameFilter(), QStringLiteral("CSVファイル (*.csv)"));
    QCOMPARE(FileErrorText::csv(CsvTable::Failure::NotANumber, 4, 0, QStringLiteral("x")),
             QStringLiteral("4行目: x は数値ではありません。"));
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
}

// These tests need no widgets, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(tst_csvcommands)
#include "tst_csvcommands.moc"
