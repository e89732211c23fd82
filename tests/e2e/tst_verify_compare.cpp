// Reading back after a download and comparing the converter with a file, through the window,
// against the simulator.
#include "SimConsole.h"
#include "texts/ReportText.h"

#include "commands/BulkCommand.h"
#include "display/CompareDialog.h"
#include "display/PointTableView.h"
#include "display/ValueCell.h"
#include "model/DataFile.h"
#include "support/FakeFileDialogs.h"
#include "support/ReportGroups.h"

#include <QAction>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>

// Qt Test cases for the read-back after a download and for comparing the converter with a file;
// every slot that talks to the simulator builds its own SimConsole, so no converter state carries
// from one case to the next.
class tst_verify_compare : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void verifiedDownloadMatches();
    void verifiedDownloadFindsDifferences();
    void verifySettingPersists();
    void cancelInReadBack();
    void spoiledReplies_data();
    void spoiledReplies();
    void reportWording_data();
    void reportWording();
    void compareWithFile_data();
    void compareWithFile();
    void compareRefusesBadFile();

private:
    // Turns read-back on in the console's fake settings. It has to run before startWindow, because
    // the cases then expect the mnuVerify action to be checked already.
    static void verifyOn(SimConsole &c)
    {
        c.settings.values.insert(QStringLiteral("VerifyAfterDownload"), QStringLiteral("1"));
    }
    // Counts the point frames that were writes: a body counts when its character at index 2 is
    // 'P'. A read-back body such as "   1001" has a space there, so only the 50 writes of a
    // download count.
    static int pointWrites(SimConsole &c)
    {
        int writes = 0;
        for (const QString &b : c.pointBodies())
            writes += b.at(2) == QLatin1Char('P');
        return writes;
    }
};

// With read-back on and every value accepted, the download sends 50 writes and then 50 reads on
// the same link. The only prompt is the download's own question, and no cell is left marked.
void tst_verify_compare::verifiedDownloadMatches()
{
    SimConsole c;
    verifyOn(c);
    QVERIFY(c.startSim({}));
    MainDisp &w = c.startWindow();
    QVERIFY(w.action("mnuVerify")->isChecked());
    for (int k = 1; k <= 50; ++k)
        w.points().setValue(k, qint16(10 * k));
    QVERIFY(c.runCommand(false));
    // Probe, 50 writes, then the 50 values read back on the same link.
    QCOMPARE(pointWrites(c), 50);
    QCOMPARE(c.pointBodies().size(), 100);
    // Index 50 is the first body after the 50 writes, so this is where the read-back begins.
    QCOMPARE(c.pointBodies().at(50), QStringLiteral("   1001"));
    QCOMPARE(c.prompter.shown.size(), 1);  // the question; all came back as written
    for (int k = 1; k <= 50; ++k)
        QVERIFY(!w.Frame1()->cellOf(k)->isMarked());
    QVERIFY(c.commandSetEnabled());
}

// Starts from the converter's own values, so the download changes nothing except the two items set
// below. That way the report can name only what really went wrong.
void tst_verify_compare::verifiedDownloadFindsDifferences()
{
    SimConsole c;
    verifyOn(c);
    QVERIFY(c.startSim({}));
    MainDisp &w = c.startWindow();
    const auto initial = c.sim.dump();
    QVERIFY(initial);
    for (int k = 1; k <= 50; ++k)
        w.points().setValue(k, initial->values[std::size_t(k - 1)]);
    // A loaded value the converter does not accept: refused, so it reads back as it was.
    w.points().setValue(3, 1500);
    // One above the held value and accepted, so X30 is written and reads back as sent. No "Y5:
    // expected" line may appear for it.
    w.points().setValue(30, qint16(initial->values[29] + 1));
    QVERIFY(c.runCommand(false));

    // Two prompts: the download's question, then the single report that this case checks.
    QCOMPARE(c.prompter.shown.size(), 2);
    const QString text = c.prompter.shown[1].text;
    // One message: what was not written, then what came back different.
    QVERIFY2(text.contains("49 of 50 values were confirmed written to LNZP."), qPrintable(text));
    QVERIFY2(text.contains("Not written:\n  X3: refused by the converter (code 4)"),
             qPrintable(text));
    QVERIFY2(text.contains("The values read back from LNZP differ from the Main display:"),
             qPrintable(text));
    // The stored 1500 shows as "150.0". The read value goes through PointTable::formatValue, so
    // this line matches whatever the converter held for X3.
    QVERIFY2(text.contains(QStringLiteral("  X3: expected 150.0, read %1")
                               .arg(PointTable::formatValue(initial->values[2]))),
             qPrintable(text));
    QVERIFY2(!text.contains("  Y5: expected"), qPrintable(text));  // item 30 was written
    // The read-back difference marks X3 as Differs, and X3 only.
    for (int k = 1; k <= 50; ++k)
        QCOMPARE(w.Frame1()->cellOf(k)->mark(),
                 k == 3 ? PointTableModel::Mark::Differs : PointTableModel::Mark::None);
    // The mark goes with the next edit of the value.
    w.points().setValue(3, 30);
    QVERIFY(!w.Frame1()->cellOf(3)->isMarked());
}

// Unchecking the action writes "0" to the setting and turns read-back off at once. The next
// download then sends only its 50 writes.
void tst_verify_compare::verifySettingPersists()
{
    SimConsole c;
    verifyOn(c);
    QVERIFY(c.startSim({}));
    MainDisp &w = c.startWindow();
    QAction *verify = w.action("mnuVerify");
    QVERIFY(verify->isCheckable() && verify->isChecked());
    QCOMPARE(verify->text(), QString("Verify after download(&A)"));
    verify->trigger();
    QCOMPARE(c.settings.values.value("VerifyAfterDownload"), QString("0"));
    QVERIFY(!w.verifyAfterDownload());
    QVERIFY(c.runCommand(false));
    QCOMPARE(c.pointBodies().size(), 50);  // the plain download
}

// At 9600 baud the read-back lasts long enough for a cancel 150 ms after verifyStarted to land in
// its middle. The report then says the cancel, the confirmed writes and how far the read-back got.
void tst_verify_compare::cancelInReadBack()
{
    SimConsole c;
    verifyOn(c);
    QVERIFY(c.startSim({"--baud", "9600"}));
    MainDisp &w = c.startWindow();
    connect(&w.session(), &ConverterSession::verifyStarted, this,
            [&w] { QTimer::singleShot(150, &w, [&w] { w.Cmd_Cancel_Click(); }); });
    QVERIFY(c.runCommand(false));
    QCOMPARE(c.prompter.shown.size(), 2);
    const QString text = c.prompter.shown[1].text;
    QVERIFY2(text.startsWith(
                 "The transfer was cancelled.\n50 of 50 values were confirmed written to LNZP."),
             qPrintable(text));
    // How far the read-back got, as the simulator saw it.
    const int readBack = c.pointBodies().size() - 50;
    // A count strictly between 0 and 50 proves the cancel came during the read-back and not before
    // or after it.
    QVERIFY2(readBack > 0 && readBack < 50, qPrintable(QString::number(readBack)));
    QVERIFY2(text.contains(QStringLiteral("Read back to verify: %1 of 50 values.").arg(readBack)),
             qPrintable(text));
    QVERIFY(!text.contains("differ"));  // nothing compared after a cancel
}

namespace {
// What the simulator holds of X9 after the download.
enum class Held { New, Old };
}  // namespace
// Lets Held be used as a QTest data column.
Q_DECLARE_METATYPE(Held)

void tst_verify_compare::spoiledReplies_data()
{
    // The options that make the simulator spoil or withhold its replies for X9.
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<Held>("held");
    // The report's lines on X9 under their headings; empty: no report at all.
    QTest::addColumn<QStringList>("told");
    // False in every row: no row may report X9 as read back different.
    QTest::addColumn<bool>("x9Differs");

    // The read-back sees the value that was written, so a spoiled write reply leaves nothing to
    // report. The empty list means only one prompt.
    QTest::newRow("write reply spoiled, read back")
        << QStringList{"--spoil-bcc", "1009:write"} << true << Held::New << QStringList{} << false;
    // Without a read-back, nothing else confirms X9, so it is reported as not confirmed even
    // though the simulator holds the new value.
    QTest::newRow("write reply spoiled, no read-back")
        << QStringList{"--spoil-bcc", "1009:write"} << false << Held::New
        << QStringList{"49 of 50 values were confirmed written to LNZP.",
                       "Not confirmed:\n  X9: no valid reply"}
        << false;
    // The converter answered the read, with a wrong check: not said as silence.
    QTest::newRow("read reply spoiled")
        << QStringList{"--spoil-bcc", "1009:read"} << true << Held::New
        << QStringList{"50 of 50 values were confirmed written to LNZP.",
                       "Not read back:\n  X9: no valid reply"}
        << false;
    // Both replies are spoiled: X9 is listed both as not confirmed and as not read back, while the
    // simulator still took the write.
    QTest::newRow("both spoiled") << QStringList{"--spoil-bcc", "1009"} << true << Held::New
                                  << QStringList{"49 of 50 values were confirmed written to LNZP.",
                                                 "Not confirmed:\n  X9: no valid reply",
                                                 "Not read back:\n  X9: no valid reply"}
                                  << false;
    // A dropped item keeps its old value. "no reply" here, against "no valid reply" in the spoiled
    // rows, tells silence apart from a bad check.
    QTest::newRow("dropped") << QStringList{"--drop", "1009"} << true << Held::Old
                             << QStringList{"49 of 50 values were confirmed written to LNZP.",
                                            "Not confirmed:\n  X9: no valid reply",
                                            "Not read back:\n  X9: no reply"}
                             << false;
    // Refused both ways: not written, and not read back, so no difference is said of it.
    QTest::newRow("refused")
        << QStringList{"--refuse", "1009"} << true << Held::Old
        << QStringList{"49 of 50 values were confirmed written to LNZP.",
                       "Not written:\n  X9: refused by the converter (code 3)",
                       "Not read back:\n  X9: refused by the converter (code 3)"}
        << false;
}

// Each case sends values derived from the held ones and then checks three things against the
// simulator's final state: what it holds of X9, how many prompts were shown, and whether every
// group in the report is true.
void tst_verify_compare::spoiledReplies()
{
    QFETCH(QStringList, simOptions);
    QFETCH(bool, verify);
    QFETCH(Held, held);
    QFETCH(QStringList, told);
    QFETCH(bool, x9Differs);
    SimConsole c;
    if (verify)
        verifyOn(c);
    QVERIFY(c.startSim(simOptions));
    MainDisp &w = c.startWindow();
    const auto initial = c.sim.dump();
    QVERIFY(initial);
    for (int k = 1; k <= 50; ++k)
        w.points().setValue(k, qint16(initial->values[std::size_t(k - 1)] % 1000 + 7));
    const PointTable sent = w.pointTable();
    QVERIFY(c.runCommand(false));

    const auto after = c.sim.dump();
    QVERIFY(after);
    // Index 8 is X9.
    QCOMPARE(after->values[8], held == Held::New ? sent.value(9) : initial->values[8]);
    // An empty told list means the download's question is the only prompt shown.
    QCOMPARE(c.prompter.shown.size(), told.isEmpty() ? 1 : 2);
    if (told.isEmpty())
        return;
    const QString text = c.prompter.shown[1].text;
    for (const QString &line : told)
        QVERIFY2(text.contains(line), qPrintable(text));
    // Said written or not written is true of the converter; a difference only of a value read.
    const QList<int> notConfirmed = ReportGroups::itemsUnder(text, "Not confirmed:");
    const QList<int> notWritten = ReportGroups::itemsUnder(text, "Not written:");
    // An item said not written must still hold its initial value. An item under neither heading
    // must hold what was sent. A not-confirmed item may hold either value, so it is not checked.
    for (int k = 1; k <= 50; ++k) {
        const qint16 now = after->values[std::size_t(k - 1)];
        if (notWritten.contains(k))
            QCOMPARE(now, initial->values[std::size_t(k - 1)]);
        else if (!notConfirmed.contains(k))
            QCOMPARE(now, sent.value(k));
    }
    QCOMPARE(text.contains(QStringLiteral("  X9: expected")), x9Differs);
    QCOMPARE(w.Frame1()->cellOf(9)->mark(),
             x9Differs ? PointTableModel::Mark::Differs : PointTableModel::Mark::None);
}

// The same report, expected word for word in each language.
void tst_verify_compare::reportWording_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("text");
    QTest::newRow("English") << false
                             << "48 of 50 values were confirmed written to LNZP.\n"
                                "Not confirmed:\n"
                                "  X9: no valid reply\n"
                                "Not written:\n"
                                "  X10: refused by the converter (code 3)\n"
                                "  X11: confirmed by the read-back\n"
                                "Not read back:\n"
                                "  X9: no reply";
    QTest::newRow("Japanese") << true
                              << "LNZP へ 50 個中 48 個の設定値の書込みを確認しました。\n"
                                 "書込みを確認できなかった設定値:\n"
                                 "  X9: 有効な応答なし\n"
                                 "書き込めなかった設定値:\n"
                                 "  X10: 変換器が受け付けませんでした (コード 3)\n"
                                 "  X11: 読み戻しで書込みを確認\n"
                                 "読み戻せなかった設定値:\n"
                                 "  X9: 応答なし";
}

// Builds a JobReport by hand, without the simulator. X9 has an unconfirmed write and no read
// reply, X10 is refused with code 3, and X11 is unconfirmed by its write but reads back as
// written. The header counts 50 − X9 − X10 = 48.
void tst_verify_compare::reportWording()
{
    QFETCH(bool, japanese);
    QFETCH(QString, text);
    JobReport r;
    r.job = JobReport::Job::Download;
    r.verified = true;
    for (int k = 1; k <= 50; ++k) {
        r.written.setValue(k, qint16(k));
        r.items[std::size_t(k)] = JobReport::Item::Done;
        r.readItems[std::size_t(k)] = JobReport::Item::Done;
        r.values[std::size_t(k)] = qint16(k);
    }
    r.items[9] = JobReport::Item::Unconfirmed;
    r.readItems[9] = JobReport::Item::NoReply;
    // With no value read for X9, it falls under "Not read back" instead of being compared.
    r.values[9].reset();
    r.items[10] = JobReport::Item::Refused;
    r.codes[10] = QLatin1Char('3');
    r.items[11] = JobReport::Item::Unconfirmed;  // read back as written
    MessageCatalogue::setLanguage(japanese ? MessageCatalogue::Language::Japanese
                                           : MessageCatalogue::Language::English);
    // The language goes back to English before the comparison, because a failing QCOMPARE returns
    // early and would otherwise leave Japanese set for later cases.
    const QString report = ReportText::windowText(ReportText::parts(r));
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    QCOMPARE(report, text);
}

// Each row gives the items the dialog must flag and its summary text. Where the simulator drops
// X9, X9 is listed as not read instead of as differing.
void tst_verify_compare::compareWithFile_data()
{
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<QList<int>>("differing");
    QTest::addColumn<QString>("summary");
    QTest::newRow("all read") << QStringList{} << QList<int>{5, 9, 30} << "3 of 50 values differ.";
    // X9 not read: unknown, not different, though the file has another value for it.
    QTest::newRow("X9 not answered") << QStringList{"--drop", "1009"} << QList<int>{5, 30}
                                     << "2 of 50 values differ.\nNot read:\n  X9: no reply";
}

// The file matches the converter except at X5 (+3), X30 (−1) and X9 (+2). The display holds yet
// another table (X1 = 1, X2 = 2 and so on), and the test checks that the compare leaves it
// untouched.
void tst_verify_compare::compareWithFile()
{
    QFETCH(QStringList, simOptions);
    QFETCH(QList<int>, differing);
    QFETCH(QString, summary);
    SimConsole c;
    QVERIFY(c.startSim(simOptions));
    FakeFileDialogs dialogs;
    c.services.fileDialogs = &dialogs;
    MainDisp &w = c.startWindow();
    const auto held = c.sim.dump();
    QVERIFY(held);
    PointTable file;
    for (int k = 1; k <= 50; ++k)
        file.setValue(k, held->values[std::size_t(k - 1)]);
    file.setValue(5, qint16(held->values[4] + 3));
    file.setValue(30, qint16(held->values[29] - 1));
    file.setValue(9, qint16(held->values[8] + 2));
    QTemporaryDir dir;
    const QString path = dir.filePath("line.dat");
    QVERIFY(DataFile::write(path, file).ok());
    dialogs.openAnswer = path;
    for (int k = 1; k <= 50; ++k)
        w.points().setValue(k, qint16(k));
    const PointTable before = w.pointTable();

    // The compare runs from the menu slot, and the file comes from the fake dialog's openAnswer.
    w.mnuCompare_Click();
    QVERIFY(c.waitIdle());
    QTRY_VERIFY(w.compareWindow());
    auto *dialog = qobject_cast<CompareDialog *>(w.compareWindow());
    QVERIFY(dialog && dialog->isVisible());
    // X9 differs in the file; it counts only when read.
    QCOMPARE(dialog->differences(), differing);
    QCOMPARE(dialog->summary()->text(), summary);
    // Table rows are item − 1, so row 8 is X9. Column 0 is coloured only where the item counts as
    // differing.
    QCOMPARE(dialog->table()->item(8, 0)->background().color() == CompareDialog::differColor(),
             differing.contains(9));
    // Row 4 is X5. Column 1 shows the file's value and column 2 shows the converter's.
    QCOMPARE(dialog->table()->item(4, 1)->text(), file.FormatPointValue(5));
    QCOMPARE(dialog->table()->item(4, 2)->text(), PointTable::formatValue(held->values[4]));
    QCOMPARE(dialog->table()->item(4, 0)->background().color(), CompareDialog::differColor());
    // X6 matches, so it keeps its normal background.
    QVERIFY(dialog->table()->item(5, 0)->background().color() != CompareDialog::differColor());
    // Nothing written anywhere: no point writes, the table and the converter as they were.
    QCOMPARE(pointWrites(c), 0);
    // The compare's 50 reads are the only point frames.
    QCOMPARE(c.pointBodies().size(), 50);
    QVERIFY(w.pointTable() == before);
    QCOMPARE(c.sim.dump()->values, held->values);
    QVERIFY(c.commandSetEnabled());
    // The dialog itself shows the result, so no message box comes up.
    QCOMPARE(c.prompter.shown.size(), 0);
}

// A file that does not parse is refused before any frame goes out. One message is shown and no
// compare window opens.
void tst_verify_compare::compareRefusesBadFile()
{
    SimConsole c;
    QVERIFY(c.startSim({}));
    FakeFileDialogs dialogs;
    c.services.fileDialogs = &dialogs;
    MainDisp &w = c.startWindow();
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.dat");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a data file\n");
    f.close();
    dialogs.openAnswer = path;
    // The frames seen so far, so that any traffic the compare causes would show up as a
    // difference.
    const int frames = c.receivedBodies().size();
    w.mnuCompare_Click();
    QVERIFY(c.waitIdle());
    QCOMPARE(c.receivedBodies().size(), frames);  // refused before anything went out
    QCOMPARE(c.prompter.shown.size(), 1);
    QVERIFY(c.prompter.shown[0].text.startsWith(
        "The file could not be read. The data on this display is unchanged."));
    QVERIFY(!w.compareWindow());
    QVERIFY(c.commandSetEnabled());
}

QTEST_MAIN(tst_verify_compare)
#include "tst_verify_compare.moc"
