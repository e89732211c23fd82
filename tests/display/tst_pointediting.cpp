/*
 * Tests editing one point value by double-clicking its cell: a shown PointTableView holds a model
 * where each item stores 20 times its number, and a double-click makes PointEditing open a modal
 * Setting_Disp dialog. A zero-delay timer acts as the operator inside that dialog and records what
 * it showed in a Seen. Each test then checks the model, the cell texts, the redraw count, the
 * beeps and the prompter's messages. init rebuilds the model, the fakes, the editor and the view
 * before every test, so no count or value carries over from one test to the next.
 */
#include "commands/PointEditing.h"
#include "display/GraphGeometry.h"
#include "display/PointTableView.h"
#include "display/ValueCell.h"
#include "entry/Setting_Disp.h"
#include "model/PointTable.h"
#include "model/PointTableModel.h"
#include "support/FakeBeeper.h"
#include "support/FakePrompter.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {
// What a scripted operator saw inside the modal dialog.
struct Seen {
    // Set only when the timer finds a Setting_Disp as the active modal widget; when it stays
    // false, every other field keeps its default.
    bool found = false;
    bool modal = false;
    QString nowData;
    QString limitData;
    QString changeData;
    QString field;
    // Whether the dialog was still visible after the script ran; the helper rejects such a dialog
    // itself.
    bool openAfterScript = false;
};
}  // namespace

// Each slot edits through the real view, so the dialog, the model and the cells are checked
// together rather than PointEditing alone.
class tst_pointediting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void doubleClickEditsItem_data();
    void doubleClickEditsItem();
    void cancelChangesNothing();
    void rejectedValueKeepsDialogOpen();
    void escapeDoesNotClose();
    void emptyCellOpensWithEmptyValue();
    void acceptedFallingXShortensTheGraph();

private:
    // Double-clicks the cell of an item while the script drives the dialog that opens. A dialog
    // the script leaves open is cancelled, so a failing script cannot hang the test.
    Seen doubleClick(int item, const std::function<void(Setting_Disp &)> &script);

    // The table PointEditing writes accepted values into; init reloads it before every test.
    PointTableModel m_model;
    FakePrompter m_prompter;
    FakeBeeper m_beeper;
    PointEditing m_editing;
    // Held by pointer so init can replace the window with a new one for each test.
    std::unique_ptr<PointTableView> m_view;
    // Counts edits for which PointEditing::edit returned true, standing in for the main window's
    // redraw.
    int m_redraws = 0;
};

// Qt Test calls this before every test function.
void tst_pointediting::init()
{
    m_model.load(PointTable());
    // Item k holds 20k, so item 1 shows "2.0", item 26 shows "52.0" and item 50 shows "100.0".
    for (int item = PointTable::kFirstItem; item <= PointTable::kLastItem; ++item)
        m_model.setValue(item, static_cast<qint16>(20 * item));
    // Fresh fakes reset the prompter's record and the beep count left by the previous test.
    m_prompter = FakePrompter();
    m_beeper = FakeBeeper();
    m_editing = PointEditing();
    m_redraws = 0;
    m_view = std::make_unique<PointTableView>();
    m_view->SelectDispItem(m_model.table());
    // The view is the connection's context, so destroying the view when init replaces it also
    // drops this connection.
    connect(m_view.get(), &PointTableView::cellDoubleClicked, m_view.get(), [this](int item) {
        if (m_editing.edit(item, m_model, *m_view, m_prompter, m_beeper, m_view.get()))
            ++m_redraws;  // where the main window runs Lineart
    });
    m_view->show();
    // The double-click needs a shown and exposed window for its mouse events to reach a cell.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

Seen tst_pointediting::doubleClick(int item, const std::function<void(Setting_Disp &)> &script)
{
    Seen seen;
    // The timer is queued before the double-click. The dialog's modal loop runs inside
    // mouseDClick, so the timer fires while the dialog is open, and seen and script are still
    // alive when it does.
    QTimer::singleShot(0, m_view.get(), [&seen, &script] {
        auto *dialog = qobject_cast<Setting_Disp *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen.found = true;
        seen.modal = dialog->isModal();
        seen.nowData = dialog->Now_data()->text();
        seen.limitData = dialog->Limit_data()->text();
        seen.changeData = dialog->change_data()->text();
        script(*dialog);
        // Read after the script, so this is the text the script left in the field.
        seen.field = dialog->Disp_setdata()->text();
        seen.openAfterScript = dialog->isVisible();
        // Rejecting here ends the modal loop, so mouseDClick returns even when a script leaves the
        // dialog open.
        if (dialog->isVisible())
            dialog->reject();
    });
    QTest::mouseDClick(m_view->cellOf(item), Qt::LeftButton);
    return seen;
}

// Each row gives the item, the keys typed, the value expected in the model and the cell text
// expected, in tenths: "505" stores 505 and shows "50.5". The rows cover both ends of the range
// -100 to 1100. The trailing minus in "100-" yields -100, and a lone letter yields 0.
void tst_pointediting::doubleClickEditsItem_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("Lbl_Y(1)") << 26 << "505" << 505 << "50.5";
    QTest::newRow("Lbl_X(25)") << 25 << "123" << 123 << "12.3";
    QTest::newRow("Lbl_X(1) lower limit") << 1 << "100-" << -100 << "-10.0";
    QTest::newRow("Lbl_Y(25) upper limit") << 50 << "1100" << 1100 << "110.0";
    QTest::newRow("zero after a letter") << 30 << "q" << 0 << "0.0";
}

void tst_pointediting::doubleClickEditsItem()
{
    QFETCH(int, item);
    QFETCH(QString, typed);
    QFETCH(int, value);
    QFETCH(QString, text);
    // Snapshot taken so the final check can prove that only the edited entry moved.
    const PointTable before = m_model.table();
    const QString oldText = m_view->cellText(item);
    const Seen seen = doubleClick(item, [&typed](Setting_Disp &dialog) {
        QTest::keyClicks(dialog.Disp_setdata(), typed);
        QTest::keyClick(dialog.Disp_setdata(), Qt::Key_Return);
    });
    QVERIFY(seen.found);
    QVERIFY(seen.modal);
    QCOMPARE(seen.nowData, oldText);
    QCOMPARE(seen.limitData, QStringLiteral("-10.0 to 110.0"));
    // The change field starts empty when the dialog opens.
    QCOMPARE(seen.changeData, QString());
    QVERIFY(!seen.openAfterScript);

    // After the dialog closes, PointEditing still reports the item and the limits it used.
    QCOMPARE(m_editing.SelectedItem(), item);
    QCOMPARE(m_editing.EditUpperLimit(), 1100);
    QCOMPARE(m_editing.EditLowerLimit(), -100);
    QCOMPARE(int(m_model.table().value(item)), value);
    QCOMPARE(m_view->cellText(item), text);
    // An accepted value gives exactly one redraw and one beep.
    QCOMPARE(m_redraws, 1);
    QCOMPARE(m_beeper.count, 1);
    // Exactly one entry changed.
    PointTable expected = before;
    expected.setValue(item, static_cast<qint16>(value));
    QVERIFY(m_model.table() == expected);
    // Every other cell must still show its model value in the model's own format.
    for (int other = PointTable::kFirstItem; other <= PointTable::kLastItem; ++other)
        if (other != item)
            QCOMPARE(m_view->cellText(other), m_model.table().FormatPointValue(other));
}

// Typed text followed by Command4 closes the dialog with the model, both axes of cells and the
// redraw count unchanged.
void tst_pointediting::cancelChangesNothing()
{
    const PointTable before = m_model.table();
    const QStringList xBefore = m_view->xTexts();
    const QStringList yBefore = m_view->yTexts();
    const Seen seen = doubleClick(26, [](Setting_Disp &dialog) {
        QTest::keyClicks(dialog.Disp_setdata(), QStringLiteral("77"));
        QTest::mouseClick(dialog.Command4(), Qt::LeftButton);
    });
    QVERIFY(seen.found);
    QVERIFY(!seen.openAfterScript);
    // The item is recorded as selected even though the edit was cancelled.
    QCOMPARE(m_editing.SelectedItem(), 26);
    QVERIFY(m_model.table() == before);
    QCOMPARE(m_view->xTexts(), xBefore);
    QCOMPARE(m_view->yTexts(), yBefore);
    QCOMPARE(m_redraws, 0);
}

// "1101" is one above the upper limit of 1100. The prompter shows the range message, the field is
// cleared and the dialog stays open. "5" is then accepted through Command3, so 0.5 is stored with
// a single redraw.
void tst_pointediting::rejectedValueKeepsDialogOpen()
{
    bool openAfterReject = false;
    QString fieldAfterReject = QStringLiteral("unset");
    const Seen seen = doubleClick(3, [&](Setting_Disp &dialog) {
        QTest::keyClicks(dialog.Disp_setdata(), QStringLiteral("1101"));
        QTest::keyClick(dialog.Disp_setdata(), Qt::Key_Return);
        openAfterReject = dialog.isVisible();
        fieldAfterReject = dialog.Disp_setdata()->text();
        QTest::keyClicks(dialog.Disp_setdata(), QStringLiteral("5"));
        QTest::mouseClick(dialog.Command3(), Qt::LeftButton);
    });
    QVERIFY(seen.found);
    QVERIFY(openAfterReject);
    QCOMPARE(fieldAfterReject, QString());
    QCOMPARE(m_prompter.shown.size(), 1);
    QCOMPARE(m_prompter.shown.at(0).text, QStringLiteral("Out of the setting range."));
    QVERIFY(!seen.openAfterScript);
    QCOMPARE(int(m_model.table().value(3)), 5);
    QCOMPARE(m_view->cellText(3), QStringLiteral("0.5"));
    QCOMPARE(m_redraws, 1);
}

// Escape in the field neither closes the dialog nor changes anything; the field then shows "0.0".
void tst_pointediting::escapeDoesNotClose()
{
    const PointTable before = m_model.table();
    const Seen seen = doubleClick(
        10, [](Setting_Disp &dialog) { QTest::keyClick(dialog.Disp_setdata(), Qt::Key_Escape); });
    QVERIFY(seen.found);
    QVERIFY(seen.openAfterScript);
    QCOMPARE(seen.field, QStringLiteral("0.0"));
    // The helper cancelled it afterwards.
    QVERIFY(m_model.table() == before);
    QCOMPARE(m_redraws, 0);
}

// A fresh view was never given a table through SelectDispItem, so its cells are empty. The dialog
// then opens with an empty current value but still shows the limits.
void tst_pointediting::emptyCellOpensWithEmptyValue()
{
    PointTableView fresh;
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    QString nowData = QStringLiteral("unset");
    QString limitData;
    QTimer::singleShot(0, &fresh, [&nowData, &limitData] {
        if (auto *dialog = qobject_cast<Setting_Disp *>(QApplication::activeModalWidget())) {
            nowData = dialog->Now_data()->text();
            limitData = dialog->Limit_data()->text();
            dialog->reject();
        }
    });
    // The timer rejects the dialog, so edit returns false.
    QVERIFY(!m_editing.edit(7, m_model, fresh, m_prompter, m_beeper, &fresh));
    QCOMPARE(nowData, QString());
    QCOMPARE(limitData, QStringLiteral("-10.0 to 110.0"));
    // Items 0 and 51 lie just outside the 1 to 50 used by these tests, and edit must return false
    // for both.
    QVERIFY(!m_editing.edit(0, m_model, fresh, m_prompter, m_beeper, &fresh));
    QVERIFY(!m_editing.edit(51, m_model, fresh, m_prompter, m_beeper, &fresh));
}

void tst_pointediting::acceptedFallingXShortensTheGraph()
{
    // X rises 2.0, 4.0, ... in this table; X5 below X4 is accepted and the graph ends at point 4.
    QList<qint16> xs;
    // The first kPointsPerAxis items are the X values.
    for (int k = 1; k <= PointTable::kPointsPerAxis; ++k)
        xs << m_model.value(k);
    // All 25 X values rise, so all 25 points are plotted.
    QCOMPARE(GraphGeometry::plottedCount(xs), 25);
    // Typing "50" stores 50 ("5.0") at X5, which is below X4's 80 ("8.0"), so plottedCount drops
    // to 4.
    const Seen seen = doubleClick(5, [](Setting_Disp &dialog) {
        QTest::keyClicks(dialog.Disp_setdata(), QStringLiteral("50"));
        QTest::keyClick(dialog.Disp_setdata(), Qt::Key_Return);
    });
    QVERIFY(!seen.openAfterScript);
    QCOMPARE(m_view->cellText(5), QStringLiteral("5.0"));
    xs.clear();
    for (int k = 1; k <= PointTable::kPointsPerAxis; ++k)
        xs << m_model.value(k);
    QCOMPARE(GraphGeometry::plottedCount(xs), 4);
}

// Supplies main, which creates the QApplication the widgets need.
QTEST_MAIN(tst_pointediting)
#include "tst_pointediting.moc"
