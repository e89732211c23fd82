// Undo and redo over every kind of change of the point table against the simulator: an edit, a
// file load, a paste, a fit's Apply and an upload that did not read every value; a download after
// an undo writes the table shown; during a transfer the table takes no edit, paste or undo.
#include "SimConsole.h"

#include "commands/FitCommand.h"
#include "commands/PointTableHistory.h"
#include "commands/TableEditCommands.h"
#include "display/FitDialog.h"
#include "display/PointTableView.h"
#include "display/ValueCell.h"
#include "entry/Setting_Disp.h"
#include "support/FakeClipboard.h"
#include "support/FakeFileDialogs.h"
#include "support/ModalDriver.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

namespace {
// Slow enough that a job lasts a few seconds.
const QStringList kSlowLine{"--baud", "9600", "--delay", "40"};

QByteArray dataFile(const PointTable &table)
{
    QByteArray bytes = "\"LNZP\"\r\n";
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        bytes += QByteArray::number(table.value(k)) + "\r\n";
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A measured curve for the fit: a square law, 41 samples.
QByteArray measuredCsv()
{
    QByteArray csv = "input %,output %\r\n";
    for (int k = 0; k <= 40; ++k) {
        const double x = 2.5 * k;
        csv += QByteArray::number(x, 'f', 2) + ',' + QByteArray::number(x * x / 100.0, 'f', 3) +
               "\r\n";
    }
    return csv;
}
// Focuses the item's cell in the active window, as the keyboard finds it.
bool focusCell(MainDisp &w, int item)
{
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w))
        return false;
    w.Frame1()->setCurrentItem(item);
    return QTest::qWaitFor([&] { return QApplication::focusWidget() == w.Frame1()->cellOf(item); });
}
}  // namespace

class tst_table_undo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void undoRedoSequence();
    void noEditDuringTransfer();
};

void tst_table_undo::undoRedoSequence()
{
    QTemporaryDir dir;
    PointTable converter;
    for (int k = 1; k <= 50; ++k)
        converter.setValue(k, qint16(1000 - 13 * k));
    const QString simFile = dir.filePath(QStringLiteral("sim.dat"));
    QVERIFY(writeFile(simFile, dataFile(converter)));

    SimConsole c;
    FakeFileDialogs dialogs;
    FakeClipboard clipboard;
    c.services.fileDialogs = &dialogs;
    c.services.clipboard = &clipboard;
    // X5 does not answer: after the upload it keeps its value and is marked.
    QVERIFY2(c.startSim({"--load", simFile, "--drop", "1005"}), qPrintable(c.sim.errorString()));
    MainDisp &w = c.startWindow();
    QVERIFY(w.session().isOnline());
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    TableEditCommands &e = w.editor();
    QList<PointTableModel::State> states{w.points().state()};
    QStringList names;

    // 1. An edit by keyboard: X3 focused, Return, 1 2 3, Return.
    QVERIFY(focusCell(w, 3));
    onNextModalOf<Setting_Disp>([](Setting_Disp *d) {
        QTest::keyClicks(d->Disp_setdata(), QStringLiteral("123"));
        QTest::keyClick(d->Disp_setdata(), Qt::Key_Return);
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(w.points().value(3), qint16(123));
    states << w.points().state();
    names << QStringLiteral("edit of X3");

    // 2. A file load.
    PointTable loaded;
    for (int k = 1; k <= 50; ++k)
        loaded.setValue(k, qint16(7 * k));
    dialogs.openAnswer = dir.filePath(QStringLiteral("tank.dat"));
    QVERIFY(writeFile(dialogs.openAnswer, dataFile(loaded)));
    c.prompter.queueAnswers({true});
    w.action("mnuLoad")->trigger();
    QCOMPARE(w.pointTable(), loaded);
    states << w.points().state();
    names << QStringLiteral("load of tank.dat");

    // 3. A paste at the focused cell.
    clipboard.content = QStringLiteral("1.0\t2.0\r\n3.0\t4.0\r\n");
    QVERIFY(focusCell(w, 10));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.points().value(11), qint16(30));
    states << w.points().state();
    names << QStringLiteral("paste of 4 values");

    // 4. A fit applied.
    dialogs.openAnswer = dir.filePath(QStringLiteral("square.csv"));
    QVERIFY(writeFile(dialogs.openAnswer, measuredCsv()));
    onNextModalOf<FitDialog>([](FitDialog *dialog) { dialog->applyButton()->click(); });
    w.action("mnuFit")->trigger();
    auto *fit = w.findChild<FitCommand *>();
    QVERIFY(fit);
    if (fit->running()) {
        QSignalSpy ended(fit, &FitCommand::finished);
        QVERIFY(ended.wait(60000));
    }
    QVERIFY(w.pointTable() != states.last().table);
    states << w.points().state();
    names << QStringLiteral("fit from square.csv");

    // 5. An upload that reads all but X5.
    QVERIFY(c.runCommand(true));
    QVERIFY(w.points().isUnconfirmed(5));
    QCOMPARE(w.points().unconfirmedCount(), 1);
    QCOMPARE(w.points().value(6), converter.value(6));
    QCOMPARE(w.points().value(5), states.last().table.value(5));
    states << w.points().state();
    names << QStringLiteral("reading all values from LNZP");

    QCOMPARE(w.history().stack().count(), names.size());
    // The file named above the table: a load's and a fit's, kept by a paste, gone after the
    // upload.
    const QStringList titles{"", "", "tank.dat", "tank.dat", "square.csv", ""};
    for (int i = 0; i < states.size(); ++i)
        QCOMPARE(states.at(i).fileTitle, titles.at(i));
    QCOMPARE(w.Label6()->text(), titles.last());
    QVERIFY(focusCell(w, 1));
    // Each undo gives back the table before its step, values and marks; each redo the one after.
    for (int i = names.size(); i > 0; --i) {
        QCOMPARE(e.undoAction()->text(), QStringLiteral("Undo %1(&U)").arg(names.at(i - 1)));
        QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY2(w.points().state() == states.at(i - 1), qPrintable(names.at(i - 1)));
        QCOMPARE(w.Label6()->text(), titles.at(i - 1));
        QCOMPARE(w.Frame1()->Lbl_X(5)->isMarked(),
                 states.at(i - 1).marks.at(5) != PointTableModel::Mark::None);
    }
    for (int i = 1; i <= names.size(); ++i) {
        QCOMPARE(e.redoAction()->text(), QStringLiteral("Redo %1(&R)").arg(names.at(i - 1)));
        QTest::keyClick(&w, Qt::Key_Y, Qt::ControlModifier);
        QVERIFY2(w.points().state() == states.at(i), qPrintable(names.at(i - 1)));
        QCOMPARE(w.Label6()->text(), titles.at(i));
    }
    QVERIFY(w.Frame1()->Lbl_X(5)->isMarked());

    // Back to before the fit, then a download: its usual question, and the converter gets the
    // table shown. The download is no step.
    e.undo();
    e.undo();
    QCOMPARE(w.pointTable(), states.at(3).table);
    const int asked = c.prompter.shown.size();
    QVERIFY(c.runCommand(false));
    QCOMPARE(c.prompter.shown.at(asked).text, MessageCatalogue::text(MessageId::AskDownload));
    const auto dump = c.sim.dump();
    QVERIFY(dump);
    // X5 still does not answer, so it keeps the converter's value; every other item is written.
    for (int k = 1; k <= 50; ++k) {
        QCOMPARE(dump->values.at(std::size_t(k - 1)),
                 k == 5 ? converter.value(5) : states.at(3).table.value(k));
    }
    QCOMPARE(w.history().stack().count(), names.size());
    QCOMPARE(w.history().stack().index(), 3);
    QCOMPARE(w.pointTable(), states.at(3).table);
}

void tst_table_undo::noEditDuringTransfer()
{
    SimConsole c;
    FakeClipboard clipboard;
    c.services.clipboard = &clipboard;
    QVERIFY(c.startSim(kSlowLine));
    MainDisp &w = c.startWindow();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    PointTable shown;
    for (int k = 1; k <= 50; ++k)
        shown.setValue(k, qint16(300 + k));
    w.history().replaceTable(shown, QStringLiteral("shown"));
    QVERIFY(focusCell(w, 8));
    clipboard.content = QStringLiteral("1.0\n");

    bool poked = false;
    bool dialogSeen = false;
    auto *watch = new QTimer(&w);
    watch->setInterval(2);
    connect(watch, &QTimer::timeout, watch, [&] {
        if (QApplication::activeModalWidget())
            dialogSeen = true;
        if (poked || w.session().activity() != ConverterSession::Activity::Job ||
            w.ProgressBar1()->value() < 5)
            return;
        poked = true;
        QVERIFY(!w.editor().undoAction()->isEnabled());
        QVERIFY(!w.editor().pasteAction()->isEnabled());
        QWidget *cell = w.Frame1()->Lbl_X(8);
        QTest::keyClick(cell, Qt::Key_Return);
        QTest::keyClick(cell, Qt::Key_F2);
        QTest::keyClick(cell, Qt::Key_4);
        QTest::keyClick(cell, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(cell, Qt::Key_Z, Qt::ControlModifier);
        QTest::mouseDClick(cell, Qt::LeftButton);
        w.editor().editCell(8, QLatin1Char('4'));
        QVERIFY(!w.editor().paste());
        w.editor().undo();
        QCOMPARE(w.pointTable(), shown);
    });
    watch->start();
    QVERIFY(c.runCommand(false));  // a download: the table stays as it is
    watch->stop();
    QVERIFY(poked);
    QVERIFY(!dialogSeen);
    QTest::qWait(300);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(w.pointTable(), shown);
    QCOMPARE(w.history().stack().count(), 1);
    QCOMPARE(w.history().stack().index(), 1);
    QCOMPARE(c.prompter.shown.size(), 1);  // the download's question only
    // Afterwards the commands work again.
    QVERIFY(w.editor().undoAction()->isEnabled());
    QVERIFY(w.editor().paste());
    QCOMPARE(w.points().value(8), qint16(10));
}

QTEST_MAIN(tst_table_undo)
#include "tst_table_undo.moc"
