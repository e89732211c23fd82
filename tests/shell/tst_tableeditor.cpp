// The point table as an editor in the main window: real key events on the focused cell, the
// Edit menu, clipboard texts as spreadsheets give them, undo and redo of every kind of change.
#include "app/MainDisp.h"
#include "commands/PointTableHistory.h"
#include "commands/TableEditCommands.h"
#include "display/GraphView.h"
#include "display/PointTableView.h"
#include "display/ValueCell.h"
#include "entry/Setting_Disp.h"
#include "model/CsvTable.h"
#include "model/DataFile.h"
#include "platform/MessageCatalogue.h"
#include "platform/Services.h"
#include "platform/gui/QtClipboard.h"
#include "support/FakeBeeper.h"
#include "support/FakeClipboard.h"
#include "support/FakeFileDialogs.h"
#include "support/FakePrompter.h"
#include "support/MemorySettingsStore.h"
#include "support/ModalDriver.h"
#include "support/ScriptedComm.h"

#include <QAccessible>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A table with every value different: X from -2.0 up, Y from 110.0 down.
qint16 baseValue(int item)
{
    // Values are in tenths of a percent. X items 1..25 give 40*(item-1)-20, so X1 is -20 (-2.0)
    // and X25 is 940 (94.0). Y items 26..50 give 1100-45*(item-26), so Y1 is 1100 (110.0), Y8
    // (item 33) is 785 and Y25 is 20 (2.0).
    return item <= PointTable::kPointsPerAxis ? qint16(40 * (item - 1) - 20)
                                              : qint16(1100 - 45 * (item - 26));
}

// Every item from kFirstItem to kLastItem gets a value, so a comparison with baseTable notices any
// changed cell.
PointTable baseTable()
{
    PointTable t;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        t.setValue(k, baseValue(k));
    return t;
}

// "X4" gives item 4 and "Y4" gives 4 + kPointsPerAxis, which is 29; so "Y25" is item 50.
int itemNamed(const QString &name)
{
    const int n = name.mid(1).toInt();
    return name.startsWith(QLatin1Char('X')) ? n : n + PointTable::kPointsPerAxis;
}

// "X4=125 Y4=-3": the base table with those items (values in 0.1 %) changed.
PointTable withChanges(const QString &changes)
{
    // SkipEmptyParts drops the empty part after a trailing space, which the change strings built
    // by sheet always end with.
    PointTable t = baseTable();
    for (const QString &change : changes.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = change.split(QLatin1Char('='));
        t.setValue(itemNamed(parts.at(0)), qint16(parts.at(1).toInt()));
    }
    return t;
}

// The value formatted in tenths, with the decimal point swapped: 125 gives "12.5", or "12,5" with
// a comma.
QString tenths(int value, QChar decimal = QLatin1Char('.'))
{
    return PointTable::formatValue(value).replace(QLatin1Char('.'), decimal);
}

// A whole table as spreadsheets copy it, and the changes it makes.
struct Sheet {
    QString text;
    QString changes;
};

// 25 data lines with X_k = 45*(k-1) (0.0 to 108.0) and Y_k = 1000-37*(k-1) (100.0 down to 11.2),
// optionally with item numbers and a header line. On line badLine the input cell is replaced by
// bad. changes stays the full valid table, which error rows leave unused.
Sheet sheet(const QString &separator, QChar decimal, bool items, const QString &header,
            const QString &lineEnd, int badLine = 0, const QString &bad = QString())
{
    Sheet s;
    if (!header.isEmpty())
        s.text += header + lineEnd;
    for (int k = 1; k <= 25; ++k) {
        const int x = 45 * (k - 1);
        const int y = 1000 - 37 * (k - 1);
        QStringList cells;
        if (items)
            cells << QString::number(k);
        // Only the input cell of the bad line is replaced; its output cell stays valid.
        cells << (k == badLine ? bad : tenths(x, decimal)) << tenths(y, decimal);
        s.text += cells.join(separator) + lineEnd;
        s.changes += QStringLiteral("X%1=%2 Y%1=%3 ").arg(k).arg(x).arg(y);
    }
    return s;
}

// Every refusal message starts with this line, and each error row appends its own reason.
const QString kRefused =
    QStringLiteral("The clipboard could not be pasted. The data on this display is unchanged.\n");

}  // namespace

class tst_tableeditor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void editMenu_data();
    void editMenu();
    void tabReachesCellsAfterTheCommands();
    void keysMoveBetweenCells_data();
    void keysMoveBetweenCells();
    void clickAndShiftClickSelect();
    void focusedCellIsOutlined();
    void keyOpensDialogOnFocusedCell_data();
    void keyOpensDialogOnFocusedCell();
    void wholeTableByKeyboard();
    void minusKeyEntersNegativeValue_data();
    void minusKeyEntersNegativeValue();
    void paste_data();
    void paste();
    void copyWholeTable();
    void copySelection();
    void copyThenPasteGivesTheSameValues_data();
    void copyThenPasteGivesTheSameValues();
    void systemClipboardRoundTrip();
    void undoRedoOfEveryStep();
    void undoRestoresMarks();
    void replaceTableIsOneNamedStep();
    void loadDrawsCellsAndGraphFromOneChange_data();
    void loadDrawsCellsAndGraphFromOneChange();
    void accessibleTexts();

private:
    // Builds the main window on first use, so a test can change the language or m_services before
    // its first call.
    MainDisp &window();
    QWidget *focused() const { return QApplication::focusWidget(); }
    // Runs the key on the focused cell while script acts in the set-value dialog it opens.
    bool keyIntoDialog(Qt::Key key, Qt::KeyboardModifiers mods,
                       const std::function<void(Setting_Disp *)> &script);
    // Returns the path of a file written in the test's temporary folder.
    QString writeFile(const QString &name, const QByteArray &bytes);

    FakePrompter m_prompter;
    FakeBeeper m_beeper;
    MemorySettingsStore m_settings;
    FakeClipboard m_clipboard;
    FakeFileDialogs m_dialogs;
    ScriptedComm::Log m_log;
    Services m_services;
    QString m_port = QStringLiteral("COM1");
    // Created in init and released in cleanup after the window, whose folder it is.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainDisp> m_window;
};

void tst_tableeditor::init()
{
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    m_prompter = FakePrompter();
    m_beeper = FakeBeeper();
    m_settings = MemorySettingsStore();
    m_clipboard = FakeClipboard();
    m_dialogs = FakeFileDialogs();
    m_log = ScriptedComm::Log();
    m_services = Services();
    m_services.prompter = &m_prompter;
    m_services.beeper = &m_beeper;
    m_services.settings = &m_settings;
    m_services.clipboard = &m_clipboard;
    m_services.fileDialogs = &m_dialogs;
    m_dir = std::make_unique<QTemporaryDir>();
}

void tst_tableeditor::cleanup()
{
    // The window goes first because it was given the folder's path.
    m_window.reset();
    m_dir.reset();
}

MainDisp &tst_tableeditor::window()
{
    if (!m_window) {
        // The factory hands the window a ScriptedComm that logs into m_log whenever it asks for a
        // connection object.
        m_window = std::make_unique<MainDisp>(
            m_services, [this]() -> CommObject * { return new ScriptedComm(m_log); }, m_port,
            m_dir->path());
        // The window starts with baseTable, where every cell differs, so a wrong cell shows in any
        // comparison.
        m_window->points().load(baseTable());
        m_window->show();
        m_window->activateWindow();
        // Key events need an active window; if it does not become active, the test only warns and
        // the key checks fail later.
        if (!QTest::qWaitForWindowActive(m_window.get()))
            qWarning("main window not active");
    }
    return *m_window;
}

// The zero timer runs at the next pass of an event loop. If the key opens the modal Setting_Disp,
// that pass is the dialog's own loop, so script sees the dialog. If not, processEvents runs the
// timer, finds no modal widget, and the result stays false. The captured references stay valid
// because the method waits for both cases.
bool tst_tableeditor::keyIntoDialog(Qt::Key key, Qt::KeyboardModifiers mods,
                                    const std::function<void(Setting_Disp *)> &script)
{
    QWidget *target = focused();
    if (!target)
        return false;
    // Runs inside the dialog's own loop when the key opens one, else right after the key.
    bool opened = false;
    QTimer::singleShot(0, m_window.get(), [&opened, &script] {
        auto *dialog = qobject_cast<Setting_Disp *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        opened = true;
        script(dialog);
        // A script that pressed Return has already closed the dialog; otherwise Command4_Click
        // closes it, and keyOpensDialogOnFocusedCell shows that this changes nothing.
        if (dialog->isVisible())
            dialog->Command4_Click();
    });
    QTest::keyClick(target, key, mods);
    QCoreApplication::processEvents();
    return opened;
}

// Returns an empty path on any failure, a short write included, so the open dialog then answers
// with no file.
QString tst_tableeditor::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

void tst_tableeditor::editMenu_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QStringList>("captions");  // menu, undo, redo, copy, paste
    // Captions in order: menu, undo, redo, copy, paste, each with its mnemonic.
    QTest::newRow("English") << false
                             << QStringList{"Edit(&E)", "Undo(&U)", "Redo(&R)", "Copy(&C)",
                                            "Paste(&P)"};
    QTest::newRow("Japanese") << true
                              << QStringList{"編集(&E)", "元に戻す(&U)", "やり直し(&R)",
                                             "コピー(&C)", "貼り付け(&P)"};
}

void tst_tableeditor::editMenu()
{
    QFETCH(bool, japanese);
    QFETCH(QStringList, captions);
    if (japanese)
        MessageCatalogue::setLanguage(MessageCatalogue::Language::Japanese);
    MainDisp &w = window();
    TableEditCommands &e = w.editor();
    QCOMPARE((QStringList{e.menu()->title(), e.undoAction()->text(), e.redoAction()->text(),
                          e.copyAction()->text(), e.pasteAction()->text()}),
             captions);
    // File, Edit, Setting, Help.
    const QList<QAction *> bar = w.menuBar()->actions();
    QCOMPARE(bar.size(), 4);
    QCOMPARE(bar.at(1)->menu(), e.menu());
    QCOMPARE(bar.at(2)->menu(), w.mnuSet());
    // Undo takes the platform's standard bindings, while redo must hold both Ctrl+Y and
    // Ctrl+Shift+Z.
    QCOMPARE(e.undoAction()->shortcuts(), QKeySequence::keyBindings(QKeySequence::Undo));
    QVERIFY(e.redoAction()->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Y"))));
    QVERIFY(e.redoAction()->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Shift+Z"))));
    QCOMPARE(e.copyAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
    QCOMPARE(e.pasteAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+V")));
    QVERIFY(!e.undoAction()->isEnabled());
    QVERIFY(!e.redoAction()->isEnabled());

    // After a step the entries name it, in the same language.
    w.history().replaceTable(PointTable(), QStringLiteral("load of a&b.dat"));
    QCOMPARE(e.undoAction()->text(), japanese ? QStringLiteral("元に戻す: load of a&&b.dat(&U)")
                                              : QStringLiteral("Undo load of a&&b.dat(&U)"));
    QVERIFY(e.undoAction()->isEnabled());
    e.undo();
    QCOMPARE(e.redoAction()->text(), japanese ? QStringLiteral("やり直し: load of a&&b.dat(&R)")
                                              : QStringLiteral("Redo load of a&&b.dat(&R)"));
    // With nothing left to undo, the undo caption falls back to its plain form.
    QCOMPARE(e.undoAction()->text(), captions.at(1));
}

void tst_tableeditor::tabReachesCellsAfterTheCommands()
{
    MainDisp &w = window();
    w.Cmd_File(1)->setFocus(Qt::OtherFocusReason);
    QCOMPARE(focused(), w.Cmd_File(1));
    // Tab enters the table at X1; the arrows go on row by row, as the table reads: Y1, X2, Y2 ...
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), w.Frame1()->cellOf(1));
    QCOMPARE(w.Frame1()->currentItem(), 1);
    // Pairs of keys and the item they must reach: from X1, Right reaches Y1 (item 26), and Down
    // then Left reaches X2, so the walk reads the table row by row.
    const QList<QPair<QList<Qt::Key>, int>> steps{{{Qt::Key_Right}, 26},
                                                  {{Qt::Key_Down, Qt::Key_Left}, 2},
                                                  {{Qt::Key_Right}, 27},
                                                  {{Qt::Key_Down, Qt::Key_Left}, 3}};
    for (const auto &[keys, item] : steps) {
        for (Qt::Key key : keys)
            QTest::keyClick(focused(), key);
        QCOMPARE(focused(), w.Frame1()->cellOf(item));
        QCOMPARE(w.Frame1()->currentItem(), item);
    }
    // Tab leaves the table for the graph, Shift+Tab comes back to the cell left.
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), w.Picture1());
    QTest::keyClick(focused(), Qt::Key_Backtab);
    QCOMPARE(focused(), w.Frame1()->cellOf(3));
    QCOMPARE(w.Frame1()->currentItem(), 3);
}

void tst_tableeditor::keysMoveBetweenCells_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QList<int>>("keys");  // key | modifiers
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("selection");  // "top-left:bottom-right" rows and columns, or ""
    // Packs a key and its modifiers into one int; keysMoveBetweenCells splits them again with
    // KeyboardModifierMask.
    const auto k = [](Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return int(key) | int(m);
    };
    QTest::newRow("down") << "X1" << QList<int>{k(Qt::Key_Down), k(Qt::Key_Down)} << "X3"
                          << "";
    QTest::newRow("up at top stays") << "X1" << QList<int>{k(Qt::Key_Up)} << "X1"
                                     << "";
    QTest::newRow("down at bottom stays") << "Y25" << QList<int>{k(Qt::Key_Down)} << "Y25"
                                          << "";
    QTest::newRow("right then left") << "X7" << QList<int>{k(Qt::Key_Right)} << "Y7"
                                     << "";
    QTest::newRow("left") << "Y7" << QList<int>{k(Qt::Key_Left)} << "X7"
                          << "";
    QTest::newRow("end") << "Y3" << QList<int>{k(Qt::Key_End)} << "Y25"
                         << "";
    QTest::newRow("home") << "X13" << QList<int>{k(Qt::Key_Home)} << "X1"
                          << "";
    QTest::newRow("ctrl+end") << "X13" << QList<int>{k(Qt::Key_End, Qt::ControlModifier)} << "Y25"
                              << "";
    QTest::newRow("ctrl+home") << "Y13" << QList<int>{k(Qt::Key_Home, Qt::ControlModifier)} << "X1"
                               << "";
    // Rows count from 0 and columns are 0 for X, 1 for Y. From X2 (row 1), two Shift+Down reach
    // row 3 and Shift+Right reaches column 1, ending on Y4 with "1,0:3,1".
    QTest::newRow("shift selects")
        << "X2"
        << QList<int>{k(Qt::Key_Down, Qt::ShiftModifier), k(Qt::Key_Down, Qt::ShiftModifier),
                      k(Qt::Key_Right, Qt::ShiftModifier)}
        << "Y4"
        << "1,0:3,1";
    QTest::newRow("plain key drops selection")
        << "X2" << QList<int>{k(Qt::Key_Down, Qt::ShiftModifier), k(Qt::Key_Down)} << "X4"
        << "";
    // The anchor stays at Y10 (row 9, column 1); Shift+Up then Shift+Home go up the same column to
    // Y1, giving "0,1:9,1".
    QTest::newRow("shift up from below")
        << "Y10" << QList<int>{k(Qt::Key_Up, Qt::ShiftModifier), k(Qt::Key_Home, Qt::ShiftModifier)}
        << "Y1"
        << "0,1:9,1";
}

void tst_tableeditor::keysMoveBetweenCells()
{
    QFETCH(QString, start);
    QFETCH(QList<int>, keys);
    QFETCH(QString, end);
    QFETCH(QString, selection);
    MainDisp &w = window();
    w.Frame1()->setCurrentItem(itemNamed(start));
    QCOMPARE(focused(), w.Frame1()->cellOf(itemNamed(start)));
    for (int key : keys) {
        QTest::keyClick(focused(), Qt::Key(key & ~int(Qt::KeyboardModifierMask)),
                        Qt::KeyboardModifiers(key & int(Qt::KeyboardModifierMask)));
    }
    QCOMPARE(focused(), w.Frame1()->cellOf(itemNamed(end)));
    QCOMPARE(w.Frame1()->currentItem(), itemNamed(end));
    // An empty range means no selection; the focused cell alone does not count as one.
    const auto range = w.Frame1()->selection();
    if (selection.isEmpty()) {
        QVERIFY(!range);
    } else {
        QVERIFY(range);
        QCOMPARE(QStringLiteral("%1,%2:%3,%4")
                     .arg(range->top)
                     .arg(range->left)
                     .arg(range->bottom)
                     .arg(range->right),
                 selection);
        int selected = 0;
        // Counts the cells that show as selected, which must equal the range's area: "1,0:3,1"
        // gives 3 rows times 2 columns, 6 cells.
        for (int item = 1; item <= 50; ++item)
            selected += w.Frame1()->cellOf(item)->isSelected() ? 1 : 0;
        QCOMPARE(selected, (range->bottom - range->top + 1) * (range->right - range->left + 1));
    }
}

void tst_tableeditor::clickAndShiftClickSelect()
{
    MainDisp &w = window();
    // A plain click focuses the cell without a selection; the Shift-click on Y6 then spans rows
    // 3..5 of both columns, ending on item 31.
    QTest::mouseClick(w.Frame1()->Lbl_X(4), Qt::LeftButton);
    QCOMPARE(focused(), w.Frame1()->Lbl_X(4));
    QVERIFY(!w.Frame1()->selection());
    QTest::mouseClick(w.Frame1()->Lbl_Y(6), Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(w.Frame1()->currentItem(), 31);
    QVERIFY(w.Frame1()->selection() == (ClipboardTable::Range{3, 0, 5, 1}));
    w.editor().copy();
    // Rows 4 to 6 as tab-separated pairs: X4 is 40*3-20 = 100, "10.0", and Y4 is 1100-45*3 = 965,
    // "96.5".
    QCOMPARE(m_clipboard.content, QStringLiteral("10.0\t96.5\n14.0\t92.0\n18.0\t87.5\n"));
    // A plain click starts afresh; the double-click still opens the dialog.
    QTest::mouseClick(w.Frame1()->Lbl_Y(6), Qt::LeftButton);
    QVERIFY(!w.Frame1()->selection());
    bool opened = false;
    // The double-click opens the modal dialog, whose loop runs this timer; it cancels the dialog,
    // and the edit target must still be item 31.
    QTimer::singleShot(0, &w, [&opened] {
        if (auto *d = qobject_cast<Setting_Disp *>(QApplication::activeModalWidget())) {
            opened = true;
            d->Command4_Click();
        }
    });
    QTest::mouseDClick(w.Frame1()->Lbl_Y(6), Qt::LeftButton);
    QVERIFY(opened);
    QCOMPARE(w.editing().SelectedItem(), 31);
}

void tst_tableeditor::focusedCellIsOutlined()
{
    MainDisp &w = window();
    ValueCell *cell = w.Frame1()->Lbl_Y(5);
    // Before the focus moves, the left edge must not have the focus colour, or the later check
    // would prove nothing.
    const QImage before = cell->grab().toImage();
    QCOMPARE(before.pixelColor(0, before.height() / 2) == ValueCell::focusColor(), false);
    w.Frame1()->setCurrentItem(30);
    QVERIFY(cell->hasFocus());
    const QImage after = cell->grab().toImage();
    // The outline runs round the cell's edge, the text area inside keeps the cell's colour.
    QCOMPARE(after.pixelColor(0, after.height() / 2), ValueCell::focusColor());
    QCOMPARE(after.pixelColor(after.width() - 1, after.height() / 2), ValueCell::focusColor());
    QCOMPARE(after.pixelColor(after.width() / 2, 0), ValueCell::focusColor());
    // Four pixels in, the cell is white again, so the outline is thinner than that.
    QCOMPARE(after.pixelColor(4, after.height() / 2), QColor(Qt::white));
}

void tst_tableeditor::keyOpensDialogOnFocusedCell_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("field");  // the value field when the dialog shows
    QTest::addColumn<QString>("raw");    // the raw entry
    // Return, Enter and F2 open an empty dialog. A digit enters itself as the raw text, so 7 shows
    // as "0.7" (7 tenths); minus enters "-", and a decimal key opens the dialog with nothing
    // entered.
    QTest::newRow("Return") << int(Qt::Key_Return) << 0 << ""
                            << "";
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << ""
                                  << "";
    QTest::newRow("F2") << int(Qt::Key_F2) << 0 << ""
                        << "";
    QTest::newRow("digit 7") << int(Qt::Key_7) << 0 << "0.7"
                             << "7";
    QTest::newRow("keypad 3") << int(Qt::Key_3) << int(Qt::KeypadModifier) << "0.3"
                              << "3";
    QTest::newRow("minus") << int(Qt::Key_Minus) << 0 << "-"
                           << "-";
    QTest::newRow("keypad minus") << int(Qt::Key_Minus) << int(Qt::KeypadModifier) << "-"
                                  << "-";
    QTest::newRow("decimal") << int(Qt::Key_Period) << 0 << ""
                             << "";
    QTest::newRow("keypad decimal comma") << int(Qt::Key_Comma) << int(Qt::KeypadModifier) << ""
                                          << "";
}

void tst_tableeditor::keyOpensDialogOnFocusedCell()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, field);
    QFETCH(QString, raw);
    MainDisp &w = window();
    // Y8 has the base value 785, which the dialog must show as the current value.
    w.Frame1()->setCurrentItem(33);  // Y8
    QString nowData;
    QString seenField;
    QString seenRaw;
    QVERIFY(keyIntoDialog(Qt::Key(key), Qt::KeyboardModifiers(modifiers), [&](Setting_Disp *d) {
        nowData = d->Now_data()->text();
        seenField = d->Disp_setdata()->text();
        seenRaw = d->change_data()->text();
    }));
    QCOMPARE(w.editing().SelectedItem(), 33);
    QCOMPARE(nowData, PointTable::formatValue(baseValue(33)));
    QCOMPARE(seenField, field);
    QCOMPARE(seenRaw, raw);
    // Cancelled: nothing changed, no step, the focus back on the cell.
    QCOMPARE(w.pointTable(), baseTable());
    QCOMPARE(w.history().stack().count(), 0);
    // QTRY_COMPARE waits, because the focus comes back to the cell through later events.
    QTRY_COMPARE(focused(), w.Frame1()->Lbl_Y(8));

    // Other keys open nothing.
    for (Qt::Key other : {Qt::Key_A, Qt::Key_Space, Qt::Key_Plus})
        QVERIFY(!keyIntoDialog(other, Qt::NoModifier, [](Setting_Disp *) {}));
}

void tst_tableeditor::wholeTableByKeyboard()
{
    MainDisp &w = window();
    // Reached by Tab from the commands, every cell typed: its first digit on the cell, the rest
    // and Return in the dialog; the arrows to the next cell, row by row.
    w.Cmd_File(1)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(focused(), Qt::Key_Tab);
    PointTable expected;
    // value = 1000-17*item runs from 983 for item 1 to 150 for item 50; for 983, Key_9 opens the
    // dialog and "83" plus Return is typed inside it.
    for (int row = 1; row <= 25; ++row) {
        for (int item : {row, row + 25}) {
            // A Y item is reached by Right from its X cell, and each X cell after the first by
            // Down then Left.
            if (item > 25) {
                QTest::keyClick(focused(), Qt::Key_Right);
            } else if (row > 1) {
                QTest::keyClick(focused(), Qt::Key_Down);
                QTest::keyClick(focused(), Qt::Key_Left);
            }
            QCOMPARE(focused(), w.Frame1()->cellOf(item));
            const int value = 1000 - 17 * item;  // 98.3 down to 15.0
            expected.setValue(item, qint16(value));
            const QString digits = QString::number(value);
            QVERIFY(keyIntoDialog(Qt::Key(Qt::Key_0 + digits.at(0).digitValue()), Qt::NoModifier,
                                  [&digits](Setting_Disp *d) {
                                      QTest::keyClicks(d->Disp_setdata(), digits.mid(1));
                                      QTest::keyClick(d->Disp_setdata(), Qt::Key_Return);
                                  }));
            QCOMPARE(w.points().value(item), qint16(value));
            QTRY_COMPARE(focused(), w.Frame1()->cellOf(item));
        }
    }
    QCOMPARE(w.pointTable(), expected);
    QCOMPARE(w.Frame1()->cellText(50), QStringLiteral("15.0"));
    // Each of the 50 edits is its own step, and the last is named after Y25.
    QCOMPARE(w.history().stack().count(), 50);
    QCOMPARE(w.editor().undoAction()->text(), QStringLiteral("Undo edit of Y25(&U)"));
    // Ctrl+Z by key: the last edit goes.
    QTest::keyClick(focused(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.points().value(50), baseValue(50));
    QCOMPARE(w.points().value(25), expected.value(25));
    QTest::keyClick(focused(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w.pointTable(), expected);
    QTest::keyClick(focused(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(focused(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.pointTable(), expected);
}

void tst_tableeditor::minusKeyEntersNegativeValue_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("typed");  // in the dialog after the minus key on the cell
    QTest::addColumn<int>("stored");
    // The cells hold 0.0 and a positive value: the minus is not taken from what the cell shows.
    QTest::newRow("0.0 cell, 2 5") << 1 << "25" << -25;
    QTest::newRow("positive cell, 0 7") << 33 << "07" << -7;
    QTest::newRow("the lower limit") << 2 << "100" << -100;
}

// The minus key on a cell opens the set-value dialog with the minus entered, and the digits
// that follow make a negative value.
void tst_tableeditor::minusKeyEntersNegativeValue()
{
    QFETCH(int, item);
    QFETCH(QString, typed);
    QFETCH(int, stored);
    MainDisp &w = window();
    // Makes item 1 hold 0.0, as the first row requires.
    w.points().setValue(1, 0);
    w.Frame1()->setCurrentItem(item);
    QString shown;
    QVERIFY(keyIntoDialog(Qt::Key_Minus, Qt::NoModifier, [&](Setting_Disp *d) {
        QTest::keyClicks(d->Disp_setdata(), typed);
        shown = d->Disp_setdata()->text();
        QTest::keyClick(d->Disp_setdata(), Qt::Key_Return);
    }));
    // The field shows the minus with the typed digits, "-" and "25" giving "-2.5", before Return
    // stores it.
    QCOMPARE(shown, PointTable::formatValue(stored));
    QCOMPARE(w.points().value(item), qint16(stored));
    QCOMPARE(w.Frame1()->cellText(item), PointTable::formatValue(stored));
    QVERIFY(m_prompter.shown.isEmpty());
}

void tst_tableeditor::paste_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("focus");  // the focused cell, or a selection "X3:Y5"
    QTest::addColumn<QString>("changes");
    QTest::addColumn<QString>("message");  // empty when pasted

    // A full 25-line sheet replaces every value wherever the focus stands: Y9 here, and Y20 and X5
    // in the rows below.
    const Sheet excel = sheet("\t", '.', false, {}, "\r\n");
    QTest::newRow("Excel tab text, CRLF") << excel.text << "Y9" << excel.changes << "";
    const Sheet comma = sheet("\t", ',', false, {}, "\r\n");
    QTest::newRow("decimal commas") << comma.text << "X1" << comma.changes << "";
    const Sheet items = sheet("\t", '.', true, "Item\tInput %\tOutput %", "\n");
    QTest::newRow("25x3 with item numbers and header")
        << items.text << "Y20" << items.changes << "";
    const Sheet csv = sheet(",", '.', true, "item,input %,output %", "\r\n");
    QTest::newRow("comma separated with items") << csv.text << "X5" << csv.changes << "";
    const Sheet semicolon = sheet(";", ',', true, {}, "\n");
    QTest::newRow("semicolons, decimal commas")
        << semicolon.text << "X5" << semicolon.changes << "";
    // With item numbers, each line goes to its own item whatever the order; decimal points and
    // commas may be mixed, so "1,0" gives Y1 = 10.
    QTest::newRow("items in any order") << "2\t1.5\t2.5\r\n1\t0.5\t1,0\r\n"
                                        << "X9"
                                        << "X2=15 Y2=25 X1=5 Y1=10"
                                        << "";
    QString column;
    QString columnSpec;
    for (int k = 1; k <= 25; ++k) {
        column += tenths(10 * k + 3) + QStringLiteral("\r\n");
        columnSpec += QStringLiteral("Y%1=%2 ").arg(k).arg(10 * k + 3);
    }
    // A 25-line single column at Y17 fills the whole Y column from the top: Y_k = 10k+3, so Y1
    // becomes 13.
    QTest::newRow("one column of 25 into the focused column")
        << column << "Y17" << columnSpec << "";
    // A shorter column starts at the focused cell and goes down: X4, X5, X6; "-3" without decimals
    // is -30.
    QTest::newRow("one column, decimal commas, at the focus") << "12,5\n-3\n110,0\n"
                                                              << "X4"
                                                              << "X4=125 X5=-30 X6=1100"
                                                              << "";
    // A trailing " %" and a second decimal that is zero, as in "6.50", are accepted.
    QTest::newRow("block at the focused cell") << "1.0\t2.0\r\n3.0\t4.0\r\n5.5 %\t6.50\r\n"
                                               << "X10"
                                               << "X10=10 Y10=20 X11=30 Y11=40 X12=55 Y12=65"
                                               << "";
    QTest::newRow("one value at the focused cell") << "42.1"
                                                   << "Y3"
                                                   << "Y3=421"
                                                   << "";
    // With a selection, the block starts at its top-left corner, Y5, and fills only as many cells
    // as it has values.
    QTest::newRow("block at a selection's corner") << "7.7\n8.8\n"
                                                   << "Y5:Y9"
                                                   << "Y5=77 Y6=88"
                                                   << "";
    // Empty trailing cells and blank lines at the end are ignored.
    QTest::newRow("padded cells and blank lines at the end") << "1.0\t2.0\t\t\r\n\r\n\r\n"
                                                             << "X25"
                                                             << "X25=10 Y25=20"
                                                             << "";
    // Both limits, -10.0 and 110.0, are accepted.
    QTest::newRow("limits") << "-10.0\t110.0"
                            << "X1"
                            << "X1=-100 Y1=1100"
                            << "";

    const Sheet line7 = sheet("\t", '.', false, {}, "\r\n", 7, "abc");
    QTest::newRow("bad cell in line 7") << line7.text << "X1"
                                        << "" << kRefused + "Line 7: abc is not a number.";
    const Sheet range7 = sheet("\t", '.', false, {}, "\r\n", 7, "110.1");
    QTest::newRow("line 7 out of range")
        << range7.text << "X1"
        << "" << kRefused + "Line 7: 110.1 is outside the range -10.0 to 110.0.";
    const Sheet decimals7 = sheet("\t", '.', true, "Item\tInput\tOutput", "\r\n", 6, "1.25");
    QTest::newRow("line 7 with two decimals, after a header")
        << decimals7.text << "X1"
        << "" << kRefused + "Line 7: 1.25 has more than one decimal.";
    QTest::newRow("empty clipboard") << ""
                                     << "X1"
                                     << "" << kRefused + "The clipboard holds no values.";
    QTest::newRow("only line breaks") << "\r\n\r\n"
                                      << "X1"
                                      << "" << kRefused + "The clipboard holds no values.";
    // From X24 a 3-row block would need X24, X25 and one more row; the size reads rows x columns.
    QTest::newRow("block past the end")
        << "1\n2\n3\n"
        << "X24"
        << "" << kRefused + "The pasted block (3 x 1) does not fit into the table from X24.";
    // The 25-line column plus one more line makes 26 rows, one too many even from X1.
    QTest::newRow("26 rows")
        << column + "1.0\r\n"
        << "X1"
        << "" << kRefused + "The pasted block (26 x 1) does not fit into the table from X1.";
    QTest::newRow("four columns")
        << "1\t2\t3\r\n1\t2\t3\t4\r\n"
        << "X1"
        << ""
        << kRefused +
               "Line 2: more than three columns. Paste item, input and output, or values only.";
    QTest::newRow("item out of range")
        << "26\t1.0\t2.0\n"
        << "X1"
        << "" << kRefused + "Line 1: 26 is not an item number from 1 to 25.";
    QTest::newRow("item twice") << "3\t1.0\t2.0\n3\t1.0\t2.0\n"
                                << "X1"
                                << "" << kRefused + "Line 2: item 3 is given a second time.";
    QTest::newRow("a value missing in a row")
        << "1.0\t2.0\n3.0\t4.0\n5.0\n"
        << "X1"
        << "" << kRefused + "Line 3: the input or output value is missing.";
    QTest::newRow("open quote") << "\"1.0\t2.0\n"
                                << "X1"
                                << ""
                                << kRefused +
                                       "Line 1: a quoted field is not closed, or a quotation mark "
                                       "stands inside a field.";
}

void tst_tableeditor::paste()
{
    QFETCH(QString, text);
    QFETCH(QString, focus);
    QFETCH(QString, changes);
    QFETCH(QString, message);
    MainDisp &w = window();
    const QStringList corners = focus.split(QLatin1Char(':'));
    // The first corner sets the focus; the second call with true extends a selection to it.
    w.Frame1()->setCurrentItem(itemNamed(corners.at(0)));
    if (corners.size() == 2)
        w.Frame1()->setCurrentItem(itemNamed(corners.at(1)), true);
    m_clipboard.content = text;
    // Ctrl+V on the focused cell, as the operator pastes.
    QTest::keyClick(focused(), Qt::Key_V, Qt::ControlModifier);
    if (message.isEmpty()) {
        // On failure the unexpected prompt's text is printed.
        QVERIFY2(m_prompter.shown.isEmpty(),
                 qPrintable(m_prompter.shown.isEmpty() ? QString() : m_prompter.shown.last().text));
        QCOMPARE(w.pointTable(), withChanges(changes));
        // A successful paste is a single step named "paste of ...", and its undo brings back the
        // base table exactly.
        QCOMPARE(w.history().stack().count(), 1);
        QVERIFY(w.editor().undoAction()->text().startsWith(QStringLiteral("Undo paste of ")));
        w.editor().undo();
        QCOMPARE(w.pointTable(), baseTable());
    } else {
        QCOMPARE(m_prompter.shown.size(), 1);
        QCOMPARE(m_prompter.shown.last().text, message);
        QCOMPARE(m_prompter.shown.last().title, QStringLiteral("KURVIX-7"));
        QCOMPARE(w.pointTable(), baseTable());
        QCOMPARE(w.history().stack().count(), 0);
        // A refusal shows one message titled KURVIX-7, beeps once and makes no step.
        QCOMPARE(m_beeper.count, 1);
    }
}

void tst_tableeditor::copyWholeTable()
{
    MainDisp &w = window();
    w.Frame1()->setCurrentItem(5);  // focus alone selects nothing
    QTest::keyClick(focused(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(m_clipboard.writes, 1);
    const QStringList lines = m_clipboard.content.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 27);  // header, 25 rows, nothing after the last line break
    QCOMPARE(lines.at(0), QStringLiteral("Item\tInput %\tOutput %"));
    QCOMPARE(lines.at(1), QStringLiteral("1\t-2.0\t110.0"));
    QCOMPARE(lines.at(25), QStringLiteral("25\t94.0\t2.0"));
    QVERIFY(lines.at(26).isEmpty());
    // The header follows the language in force when the copy is made.
    MessageCatalogue::setLanguage(MessageCatalogue::Language::Japanese);
    w.editor().copy();
    QVERIFY(
        m_clipboard.content.startsWith(QStringLiteral("項目\t入力 %\t出力 %\n1\t-2.0\t110.0\n")));
}

void tst_tableeditor::copySelection()
{
    MainDisp &w = window();
    w.Frame1()->setCurrentItem(3);
    QTest::keyClick(focused(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(focused(), Qt::Key_Right, Qt::ShiftModifier);
    w.editor().copy();
    // From X3, Shift+Down and Shift+Right select X3..Y4: X3 is 60, "6.0", Y3 is 1010, "101.0",
    // then X4 and Y4.
    QCOMPARE(m_clipboard.content, QStringLiteral("6.0\t101.0\n10.0\t96.5\n"));
    // One column of a selection.
    w.Frame1()->setCurrentItem(50);
    // Y25 with Shift+Up selects Y24..Y25 of the Y column only: Y24 is 1100-45*23 = 65, "6.5", and
    // Y25 is "2.0".
    QTest::keyClick(focused(), Qt::Key_Up, Qt::ShiftModifier);
    w.editor().copy();
    QCOMPARE(m_clipboard.content, QStringLiteral("6.5\n2.0\n"));
}

void tst_tableeditor::copyThenPasteGivesTheSameValues_data()
{
    QTest::addColumn<bool>("selected");
    QTest::newRow("whole table") << false;
    QTest::newRow("every cell selected") << true;
}

void tst_tableeditor::copyThenPasteGivesTheSameValues()
{
    QFETCH(bool, selected);
    MainDisp &w = window();
    PointTable odd;
    for (int k = 1; k <= 50; ++k)
        odd.setValue(k, qint16((k * 7919) % 1201 - 100));  // -10.0 to 110.0, mixed signs
    w.points().load(odd);
    w.Frame1()->setCurrentItem(1);
    if (selected)
        w.Frame1()->setCurrentItem(50, true);
    w.editor().copy();
    // The table is emptied and the focus moved to item 40, so only a paste that restores all 50
    // items passes, whether the copy was the whole table with items or a 25 by 2 selection.
    w.points().load(PointTable());
    w.Frame1()->setCurrentItem(40);
    QVERIFY(w.editor().paste());
    QCOMPARE(w.pointTable(), odd);
    QVERIFY(m_prompter.shown.isEmpty());
}

void tst_tableeditor::systemClipboardRoundTrip()
{
    // The platform's clipboard, as the window uses it without a test's stand-in.
    m_services.clipboard = nullptr;
    MainDisp &w = window();
    // Clearing first makes sure the text read next comes from this copy.
    QGuiApplication::clipboard()->clear();
    w.editor().copy();
    const QString copied = QGuiApplication::clipboard()->text();
    QVERIFY(copied.startsWith(QStringLiteral("Item\tInput %\tOutput %\n1\t-2.0\t110.0\n")));
    // One line with item number 1 sets X1 to 123 and Y1 (item 26) to 456.
    QGuiApplication::clipboard()->setText(QStringLiteral("1\t12.3\t45.6\r\n"));
    QVERIFY(w.editor().paste());
    QCOMPARE(w.points().value(1), qint16(123));
    QCOMPARE(w.points().value(26), qint16(456));
}

void tst_tableeditor::undoRedoOfEveryStep()
{
    MainDisp &w = window();
    TableEditCommands &e = w.editor();
    // tables[0] is the start, and each step appends its result, so tables.at(i) is the table after
    // step i, whose name is names.at(i - 1).
    QList<PointTable> tables{w.pointTable()};
    QStringList names;

    // An edit.
    w.Frame1()->setCurrentItem(7);
    // Key 5 opens the dialog with "5", and "55" follows, giving 555, that is 55.5.
    QVERIFY(keyIntoDialog(Qt::Key_5, Qt::NoModifier, [](Setting_Disp *d) {
        QTest::keyClicks(d->Disp_setdata(), QStringLiteral("55"));
        QTest::keyClick(d->Disp_setdata(), Qt::Key_Return);
    }));
    tables << w.pointTable();
    names << QStringLiteral("edit of X7");
    QCOMPARE(w.points().value(7), qint16(555));

    // A file load.
    PointTable file;
    for (int k = 1; k <= 50; ++k)
        file.setValue(k, qint16(11 * k));
    // A data file: a header line, then one value per line for items 1 to 50, each ended by CRLF.
    QByteArray dat = "\"LNZP\"\r\n";
    for (int k = 1; k <= 50; ++k)
        dat += QByteArray::number(file.value(k)) + "\r\n";
    m_dialogs.openAnswer = writeFile(QStringLiteral("tank.dat"), dat);
    // The queued Yes answers the question the load asks before it replaces the table.
    m_prompter.queueAnswers({true});
    w.action("mnuLoad")->trigger();
    QCOMPARE(w.pointTable(), file);
    tables << file;
    names << QStringLiteral("load of tank.dat");
    QCOMPARE(e.undoAction()->text(), QStringLiteral("Undo load of tank.dat(&U)"));

    // A CSV import.
    PointTable csv = file;
    csv.setValue(3, 333);
    m_dialogs.openAnswer = writeFile(QStringLiteral("line.csv"), CsvTable::format(csv));
    m_prompter.queueAnswers({true});
    w.action("mnuCsvImport")->trigger();
    QCOMPARE(w.pointTable(), csv);
    tables << csv;
    names << QStringLiteral("CSV import of line.csv");

    // A paste.
    m_clipboard.content = QStringLiteral("1.5\t2.5\n");
    w.Frame1()->setCurrentItem(20);
    QVERIFY(e.paste());
    tables << w.pointTable();
    names << QStringLiteral("paste of 2 values");
    QCOMPARE(w.points().value(45), qint16(25));

    // A refused file load is no step.
    m_dialogs.openAnswer = writeFile(QStringLiteral("bad.dat"), "\"LNZP\"\r\n1\r\n");
    m_prompter.queueAnswers({true});
    w.action("mnuLoad")->trigger();
    QCOMPARE(w.history().stack().count(), 4);

    // Back step by step, then forward again.
    for (int i = names.size(); i > 0; --i) {
        QCOMPARE(e.undoAction()->text(), QStringLiteral("Undo %1(&U)").arg(names.at(i - 1)));
        e.undo();
        QCOMPARE(w.pointTable(), tables.at(i - 1));
    }
    QVERIFY(!e.undoAction()->isEnabled());
    for (int i = 1; i <= names.size(); ++i) {
        QCOMPARE(e.redoAction()->text(), QStringLiteral("Redo %1(&R)").arg(names.at(i - 1)));
        e.redo();
        QCOMPARE(w.pointTable(), tables.at(i));
        // The cells show what the table holds.
        QCOMPARE(w.Frame1()->cellText(45), tables.at(i).FormatPointValue(45));
    }
    QVERIFY(!e.redoAction()->isEnabled());
}

void tst_tableeditor::undoRestoresMarks()
{
    MainDisp &w = window();
    // Items 5 and 30 (X5 and Y5) get no value written here and come out unconfirmed after the
    // upload.
    PointTableModel::UploadValues read;
    for (int k = 1; k <= 50; ++k) {
        if (k != 5 && k != 30)
            read.at(std::size_t(k)) = qint16(k);
    }
    w.points().applyUpload(read);
    QVERIFY(w.points().isUnconfirmed(5));
    // A snapshot of the marked state, compared with the state after the undo.
    const PointTableModel::State marked = w.points().state();
    // Loading clears the marks; undoing the load brings them back, on the cells too.
    w.replaceTable(baseTable(), QStringLiteral("load of x.dat"));
    QCOMPARE(w.points().unconfirmedCount(), 0);
    QCOMPARE(w.Frame1()->Lbl_X(5)->mark(), PointTableModel::Mark::None);
    w.editor().undo();
    QVERIFY(w.points().state() == marked);
    QCOMPARE(w.Frame1()->Lbl_X(5)->mark(), PointTableModel::Mark::Unconfirmed);
    QCOMPARE(w.Frame1()->Lbl_Y(5)->mark(), PointTableModel::Mark::Unconfirmed);
    // An edit of a marked cell unmarks it, its undo marks it again.
    w.history().record(QStringLiteral("edit of X5"), [&] { w.points().setValue(5, 5); });
    QVERIFY(!w.points().isUnconfirmed(5));
    w.editor().undo();
    QVERIFY(w.points().isUnconfirmed(5));
}

void tst_tableeditor::replaceTableIsOneNamedStep()
{
    MainDisp &w = window();
    // Counts every change signal of the model from here on.
    QSignalSpy changed(&w.points(), &PointTableModel::changed);
    PointTable other;
    other.setValue(1, 1);
    w.history().replaceTable(other, QStringLiteral("values of job 12"));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(w.history().stack().count(), 1);
    QCOMPARE(w.history().stack().undoText(), QStringLiteral("values of job 12"));
    // The same values again change nothing and make no step.
    w.history().replaceTable(other, QStringLiteral("again"));
    QCOMPARE(w.history().stack().count(), 1);
    w.editor().undo();
    QCOMPARE(w.pointTable(), baseTable());
}

void tst_tableeditor::loadDrawsCellsAndGraphFromOneChange_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("data file") << QByteArray("mnuLoad") << QStringLiteral("tank.dat");
    QTest::newRow("CSV import") << QByteArray("mnuCsvImport") << QStringLiteral("line.csv");
}

void tst_tableeditor::loadDrawsCellsAndGraphFromOneChange()
{
    QFETCH(QByteArray, action);
    QFETCH(QString, fileName);
    MainDisp &w = window();
    PointTable file;
    for (int k = 1; k <= 50; ++k)
        file.setValue(k, qint16(13 * k - 90));
    QByteArray bytes;
    if (fileName.endsWith(QLatin1String(".csv"))) {
        bytes = CsvTable::format(file);
    } else {
        // The same data-file layout as in undoRedoOfEveryStep.
        bytes = "\"LNZP\"\r\n";
        for (int k = 1; k <= 50; ++k)
            bytes += QByteArray::number(file.value(k)) + "\r\n";
    }
    QVERIFY(w.pointTable() != file);
    m_dialogs.openAnswer = writeFile(fileName, bytes);
    m_prompter.queueAnswers({true});
    // The spy starts after the file is written and just before the trigger, so it sees only the
    // load's changes.
    QSignalSpy changed(&w.points(), &PointTableModel::changed);
    w.action(action.constData())->trigger();
    // The views follow the table's one change; the load draws nothing by itself.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(w.pointTable(), file);
    // The graph holds exactly the loaded table.
    QCOMPARE(w.Picture1()->points(), file);
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        QCOMPARE(w.Frame1()->cellText(k), file.FormatPointValue(k));
    // ProgressBar2 stands at the 50 items.
    QCOMPARE(w.ProgressBar2()->value(), PointTable::kLastItem);
}

void tst_tableeditor::accessibleTexts()
{
    MainDisp &w = window();
    // 123 tenths appear as "12.3 %" in the cell's accessible name.
    w.points().setValue(5, 123);
    QAccessibleInterface *x5 = QAccessible::queryAccessibleInterface(w.Frame1()->Lbl_X(5));
    QVERIFY(x5);
    QCOMPARE(x5->text(QAccessible::Name), QStringLiteral("X5 input, 12.3 %"));
    QAccessibleInterface *y1 = QAccessible::queryAccessibleInterface(w.Frame1()->Lbl_Y(1));
    QCOMPARE(y1->text(QAccessible::Name), QStringLiteral("Y1 output, 110.0 %"));
    QVERIFY(x5->state().focusable);
    // After an upload of a default UploadValues, X5 counts as not read, which its name then says.
    PointTableModel::UploadValues read;
    w.points().applyUpload(read);
    QCOMPARE(x5->text(QAccessible::Name), QStringLiteral("X5 input, 12.3 %, not read from LNZP"));

    QAccessibleInterface *graph = QAccessible::queryAccessibleInterface(w.Picture1());
    QVERIFY(graph);
    const QString description = graph->text(QAccessible::Description);
    QVERIFY2(description.startsWith(QStringLiteral(
                 "Characteristic graph of the 25 points, input to output in %: point 1: -2.0 to "
                 "110.0; point 2: 2.0 to 105.5;")),
             qPrintable(description));
    QVERIFY(description.contains(QStringLiteral("point 5: 12.3 to 92.0;")));
    QVERIFY(description.endsWith(QStringLiteral("point 25: 94.0 to 2.0")));
    w.editor().undo();  // nothing to undo: unchanged

    // After the language change, the next value change gives the name in Japanese.
    MessageCatalogue::setLanguage(MessageCatalogue::Language::Japanese);
    w.points().setValue(5, 124);
    QCOMPARE(x5->text(QAccessible::Name), QStringLiteral("X5 入力、12.4 %"));
}

QTEST_MAIN(tst_tableeditor)
#include "tst_tableeditor.moc"
