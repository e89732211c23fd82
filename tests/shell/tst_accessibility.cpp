// The window as a screen reader meets it, through Qt's accessibility interfaces with no bus: the
// point table as a table, the graph's points, the set-value dialog's field, the Tab order and the
// names of the controls, in English and Japanese.
#include "app/MainDisp.h"
#include "app/OpeningDisp.h"
#include "app/SubDisp_About.h"
#include "commands/PrintCommand.h"
#include "display/GraphView.h"
#include "display/PointTableView.h"
#include "display/ValueCell.h"
#include "entry/Setting_Disp.h"
#include "model/ClipboardTable.h"
#include "platform/MessageCatalogue.h"
#include "platform/Services.h"
#include "platform/gui/SpokenLine.h"
#include "port/SubDisp_comm.h"
#include "support/FakeBeeper.h"
#include "support/FakePrompter.h"
#include "support/MemorySettingsStore.h"
#include "support/ModalDriver.h"
#include "support/ScriptedComm.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

// Lets the language enum be the type of a QTest data column, so QFETCH can read it back in each
// data-driven test.
Q_DECLARE_METATYPE(MessageCatalogue::Language)

namespace {

// X from -2.0 up by 4.0, Y from 110.0 down by 4.5: every point different.
PointTable baseTable()
{
    // Values are kept in tenths: item 1 gives 40*0-20 = -20, shown as -2.0, and item 5 gives 140,
    // shown as 14.0; output item 26 gives 1100, shown as 110.0, and item 30 (Y5) gives 1100-45*4 =
    // 920, shown as 92.0, the value the edit test expects.
    PointTable t;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        t.setValue(k, k <= PointTable::kPointsPerAxis ? qint16(40 * (k - 1) - 20)
                                                      : qint16(1100 - 45 * (k - 26)));
    }
    return t;
}

// Qt caches one interface per object, so pointers from two calls for the same widget compare
// equal, which the parent and child checks below rely on.
QAccessibleInterface *ifaceOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Every interface reachable from root by the children a reader walks.
void walk(QAccessibleInterface *root, QList<QAccessibleInterface *> &seen, int depth = 0)
{
    // The depth cap and the seen check stop the walk on cycles or very deep trees; seen doubles as
    // the result, in the order a depth-first walk meets the nodes.
    if (!root || depth > 30 || seen.contains(root))
        return;
    seen << root;
    for (int i = 0; i < root->childCount(); ++i)
        walk(root->child(i), seen, depth + 1);
}

// Widgets the keyboard reaches by Tab in a window, that show.
QStringList unnamedTabStops(QWidget *window)
{
    QStringList unnamed;
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // Hidden widgets, widgets without Tab focus, and widgets that hand their focus to a proxy
        // are passed over; a proxy that is itself a child is checked on its own turn.
        if (!w->isVisibleTo(window) || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        QAccessibleInterface *iface = ifaceOf(w);
        // Each failure is listed as "objectName (ClassName)", so a failing QCOMPARE against an
        // empty list shows which control lacks a name.
        if (!iface || iface->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 (%2)").arg(w->objectName(),
                                                     QLatin1String(w->metaObject()->className()));
    }
    return unnamed;
}

// Reads the catalogue in whatever language init set, so expected strings follow the current data
// row.
QString t(MessageId id) { return MessageCatalogue::text(id); }

}  // namespace

// Each slot with a _data partner runs once in English and once in Japanese; init and cleanup run
// around every row, so each row gets a fresh window.
class tst_accessibility : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void pointTableIsATable_data() { languages(); }
    void pointTableIsATable();
    void cellEditActionOpensNamedDialog_data() { languages(); }
    void cellEditActionOpensNamedDialog();
    void tabOrderAsTheScreenReads();
    void arrowsFocusOneCell_data() { languages(); }
    void arrowsFocusOneCell();
    void graphPointsByArrowKeys_data() { languages(); }
    void graphPointsByArrowKeys();
    void focusMarkOnScreenOnly();
    void everyTabStopNamed_data() { languages(); }
    void everyTabStopNamed();
    void noLayeredPaneAndAnEditableEntry();

private:
    void languages();
    MainDisp &window();
    QWidget *focused() const { return QApplication::focusWidget(); }

    FakePrompter m_prompter;
    FakeBeeper m_beeper;
    MemorySettingsStore m_settings;
    ScriptedComm::Log m_log;
    Services m_services;
    QString m_port = QStringLiteral("COM1");
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainDisp> m_window;
};

void tst_accessibility::languages()
{
    QTest::addColumn<MessageCatalogue::Language>("language");
    QTest::newRow("English") << MessageCatalogue::Language::English;
    QTest::newRow("Japanese") << MessageCatalogue::Language::Japanese;
}

void tst_accessibility::init()
{
    // Tests without data rows have no data tag, so they run in English.
    if (QTest::currentDataTag() && QByteArray(QTest::currentDataTag()) == "Japanese")
        MessageCatalogue::setLanguage(MessageCatalogue::Language::Japanese);
    else
        MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    // Assigning fresh fakes drops queued answers, beeps and settings left by the previous test,
    // and Services is rebuilt to point at them again.
    m_prompter = FakePrompter();
    m_beeper = FakeBeeper();
    m_settings = MemorySettingsStore();
    m_log = ScriptedComm::Log();
    m_services = Services();
    m_services.prompter = &m_prompter;
    m_services.beeper = &m_beeper;
    m_services.settings = &m_settings;
    // A new temporary folder for each test serves as the window's work folder.
    m_dir = std::make_unique<QTemporaryDir>();
}

void tst_accessibility::cleanup()
{
    // The window is destroyed before the folder whose path it was given, and the language goes
    // back to English so the next test starts from a known state.
    m_window.reset();
    m_dir.reset();
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
}

MainDisp &tst_accessibility::window()
{
    // The window is created lazily, on first use within a test, and each connection it makes is a
    // ScriptedComm writing to m_log.
    if (!m_window) {
        m_window = std::make_unique<MainDisp>(
            m_services, [this]() -> CommObject * { return new ScriptedComm(m_log); }, m_port,
            m_dir->path());
        // Loads the table with distinct values, so every cell and graph point has a name of its
        // own.
        m_window->points().load(baseTable());
        m_window->show();
        m_window->activateWindow();
        // Keyboard tests need an active window; if activation fails this only warns, and the focus
        // checks that follow then fail on their own.
        if (!QTest::qWaitForWindowActive(m_window.get()))
            qWarning("main window not active");
    }
    return *m_window;
}

void tst_accessibility::pointTableIsATable()
{
    QFETCH(MessageCatalogue::Language, language);
    QCOMPARE(MessageCatalogue::language(), language);
    MainDisp &w = window();
    QAccessibleInterface *table = ifaceOf(w.Frame1());
    QVERIFY(table);
    QCOMPARE(table->role(), QAccessible::Table);
    QCOMPARE(table->text(QAccessible::Name), t(MessageId::TableName));
    QAccessibleTableInterface *grid = table->tableInterface();
    QVERIFY(grid);
    // 25 rows of input and output pairs, with X in column 0 and Y in column 1.
    QCOMPARE(grid->rowCount(), 25);
    QCOMPARE(grid->columnCount(), 2);
    QCOMPARE(grid->columnDescription(0), t(MessageId::InputAxis));
    QCOMPARE(grid->columnDescription(1), t(MessageId::OutputAxis));

    // Expected names for X5 (140, shown as 14.0) and Y25 (item 50: 1100-45*24 = 20, shown as 2.0).
    const QString input = language == MessageCatalogue::Language::Japanese
                              ? QStringLiteral("X5 入力、14.0 %")
                              : QStringLiteral("X5 input, 14.0 %");
    const QString output = language == MessageCatalogue::Language::Japanese
                               ? QStringLiteral("Y25 出力、2.0 %")
                               : QStringLiteral("Y25 output, 2.0 %");
    const QString row5 = language == MessageCatalogue::Language::Japanese ? QStringLiteral("5 行目")
                                                                          : QStringLiteral("row 5");
    struct Cell {
        int row;
        int column;
        QString name;
        QString rowHeader;
        QString columnHeader;
        QObject *widget;
    };
    // For Y25 the row header is taken from the grid itself; X5's row header is checked against the
    // literal row name.
    const QList<Cell> cells{
        {4, 0, input, row5, t(MessageId::InputAxis), w.Frame1()->Lbl_X(5)},
        {24, 1, output, grid->rowDescription(24), t(MessageId::OutputAxis), w.Frame1()->Lbl_Y(25)},
    };
    for (const Cell &c : cells) {
        QAccessibleInterface *cell = grid->cellAt(c.row, c.column);
        QVERIFY(cell);
        QCOMPARE(cell->object(), c.widget);
        QCOMPARE(cell->role(), QAccessible::Cell);
        QCOMPARE(cell->text(QAccessible::Name), c.name);
        QVERIFY(cell->state().focusable);
        QVERIFY(!cell->state().readOnly);
        QCOMPARE(cell->parent(), table);
        // Children are numbered row by row with two per row, so Y25 at row 24, column 1 is child
        // 49.
        QCOMPARE(table->indexOfChild(cell), c.row * 2 + c.column);
        QCOMPARE(table->child(c.row * 2 + c.column), cell);
        QAccessibleTableCellInterface *tableCell = cell->tableCellInterface();
        QVERIFY(tableCell);
        QCOMPARE(tableCell->rowIndex(), c.row);
        QCOMPARE(tableCell->columnIndex(), c.column);
        QCOMPARE(tableCell->table(), table);
        QCOMPARE(tableCell->rowHeaderCells().size(), 1);
        QCOMPARE(tableCell->rowHeaderCells().constFirst()->text(QAccessible::Name), c.rowHeader);
        QCOMPARE(tableCell->columnHeaderCells().size(), 1);
        QCOMPARE(tableCell->columnHeaderCells().constFirst()->text(QAccessible::Name),
                 c.columnHeader);
        QAccessibleActionInterface *actions = cell->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QStringLiteral("edit")));
        QCOMPARE(actions->localizedActionName(QStringLiteral("edit")), t(MessageId::EditAction));
        QVERIFY(!actions->keyBindingsForAction(QStringLiteral("edit")).isEmpty());
    }
    QCOMPARE(grid->rowDescription(4), row5);

    // A selection made with Shift and the arrows is the table's selection too.
    w.Frame1()->setCurrentItem(2);
    // Item 2 is X2 (row 1) and item 28 is Y3 (row 2); extending the selection from one to the
    // other covers both columns of rows 1 and 2, which makes four cells.
    w.Frame1()->setCurrentItem(28, true);
    QCOMPARE(grid->selectedCellCount(), 4);
    QCOMPARE(grid->selectedRows(), (QList<int>{1, 2}));
    QVERIFY(grid->cellAt(1, 1)->tableCellInterface()->isSelected());
    QVERIFY(grid->cellAt(1, 1)->state().selected);
    // Row 3 lies outside the range, so its cells must not report being selected.
    QVERIFY(!grid->cellAt(3, 0)->state().selected);

    // Entering the table reads the focused cell, not a panel with 50 children and "%" signs.
    QList<QAccessibleInterface *> tree;
    // Walks the whole window as a reader would, to prove the table is reachable and that the "%"
    // unit labels stay hidden from it.
    walk(ifaceOf(&w), tree);
    QVERIFY(tree.contains(table));
    int percentSigns = 0;
    for (QAccessibleInterface *node : std::as_const(tree)) {
        if (node->text(QAccessible::Name) == QLatin1String("%"))
            ++percentSigns;
    }
    QCOMPARE(percentSigns, 0);
    for (const QLabel *label : w.Frame1()->findChildren<QLabel *>()) {
        if (label->text() == QLatin1String("%"))
            QVERIFY(!tree.contains(ifaceOf(const_cast<QLabel *>(label))));
    }
}

void tst_accessibility::cellEditActionOpensNamedDialog()
{
    QFETCH(MessageCatalogue::Language, language);
    // The captured values are checked after the dialog closes, because a QVERIFY inside the
    // callback returns only from the callback.
    const bool japanese = language == MessageCatalogue::Language::Japanese;
    MainDisp &w = window();
    QAccessibleInterface *y5 = ifaceOf(w.Frame1()->Lbl_Y(5));
    QVERIFY(y5);
    QString dialogName;
    QString entryName;
    QString entryDescription;
    bool entryFocused = false;
    QStringList values;
    // The callback runs with the dialog's modal loop still open, reading its accessible name, its
    // field and what is spoken before closing it.
    onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<Setting_Disp *>(modal);
        QVERIFY(dialog);
        dialogName = ifaceOf(dialog)->text(QAccessible::Name);
        QAccessibleInterface *entry = ifaceOf(dialog->Disp_setdata());
        entryName = entry->text(QAccessible::Name);
        entryDescription = entry->text(QAccessible::Description);
        // The dialog's window is activated after it shows, later on a loaded machine.
        QTest::qWaitFor([entry] { return entry->state().focused; }, 2000);
        entryFocused = entry->state().focused;
        // What the reader reads from the field after each key: the value it makes, not the key.
        QAccessibleTextInterface *text = entry->textInterface();
        QVERIFY(text);
        auto *spoken = dialog->findChild<SpokenLine *>();
        QVERIFY(spoken);
        // Each digit shifts in with one decimal place: 1 gives 0.1, 1 then 2 gives 1.2, and 1, 2,
        // 3 gives 12.3.
        for (Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_3}) {
            QTest::keyClick(dialog->Disp_setdata(), key);
            values << text->text(0, text->characterCount());
            QCOMPARE(entry->text(QAccessible::Name), entryName);
            // Spoken as a whole, and nothing selected: a reader says "selected" and "Selection
            // deleted" over a selection the program replaces.
            QTRY_COMPARE(spoken->lastSaid(), values.constLast());
            QCOMPARE(text->selectionCount(), 0);
            // One run of text over the whole value, so a reader reads it to its last digit.
            int start = -1;
            int end = -1;
            // Asks for the attribute run that contains the last character; its start and end must
            // cover the whole value.
            text->attributes(text->characterCount() - 1, &start, &end);
            QCOMPARE(text->text(start, end), values.constLast());
            QCOMPARE(entry->text(QAccessible::Description), entryDescription);
        }
        // Focus coming back by Tab selects nothing either.
        QTest::keyClick(dialog->Disp_setdata(), Qt::Key_Tab);
        // Tab moves away and Backtab comes back; the selection count must stay zero after focus
        // returns.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTRY_COMPARE(QApplication::focusWidget(), dialog->Disp_setdata());
        QCOMPARE(text->selectionCount(), 0);
        // Closes the dialog; the check on item 30 afterwards shows that the typed 12.3 was not
        // applied.
        dialog->Command4()->click();
    });
    // As a reader asks for it: the dialog opens once the call has returned.
    y5->actionInterface()->doAction(QStringLiteral("edit"));
    QTRY_VERIFY(!dialogName.isEmpty());
    QTRY_VERIFY(!QApplication::activeModalWidget());

    const QString item = japanese ? QStringLiteral("Y5 出力") : QStringLiteral("Y5 output");
    QCOMPARE(entryName, item);
    QVERIFY2(dialogName.contains(item), qPrintable(dialogName));
    QVERIFY(entryFocused);
    // The current value and the range are told with the field, each with its caption.
    QVERIFY2(entryDescription.contains(t(MessageId::CurrentValue) + QStringLiteral(": 92.0")),
             qPrintable(entryDescription));
    // Y5's range is expected to read -10.0 to 110.0, each part with its catalogue caption.
    QVERIFY2(
        entryDescription.contains(t(MessageId::SettingRange) + QStringLiteral(": -10.0 to 110.0")),
        qPrintable(entryDescription));
    QCOMPARE(values,
             (QStringList{QStringLiteral("0.1"), QStringLiteral("1.2"), QStringLiteral("12.3")}));
    // Cancel changed nothing.
    QCOMPARE(w.Frame1()->cellText(30), QStringLiteral("92.0"));
}

void tst_accessibility::tabOrderAsTheScreenReads()
{
    MainDisp &w = window();
    // Starts from the tab widget, so the first Tab goes to the first transfer button.
    w.SSTab1()->setFocus(Qt::TabFocusReason);
    // The table is one stop, at its first cell until the arrows move inside it.
    const QList<QWidget *> expected{w.Cmd_UpDown(0), w.Cmd_UpDown(1),      w.Cmd_File(0),
                                    w.Cmd_File(1),   w.Frame1()->Lbl_X(1), w.Picture1()};
    for (QWidget *next : expected) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused(), next);
    }
    QTest::keyClick(focused(), Qt::Key_Backtab);
    QCOMPARE(focused(), w.Frame1()->Lbl_X(1));
    QTest::keyClick(focused(), Qt::Key_Backtab);
    QCOMPARE(focused(), w.Cmd_File(1));

    // Arrows inside; Tab leaves from any cell, and Shift+Tab comes back to the cell left.
    QTest::keyClick(focused(), Qt::Key_Tab);
    // From X1, Down moves to row 1 and Right to column 1, which is Y2; the table remembers this
    // cell for Backtab and for the next Tab into it.
    QTest::keyClick(focused(), Qt::Key_Down);
    QTest::keyClick(focused(), Qt::Key_Right);
    QCOMPARE(focused(), w.Frame1()->Lbl_Y(2));
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), w.Picture1());
    QTest::keyClick(focused(), Qt::Key_Backtab);
    QCOMPARE(focused(), w.Frame1()->Lbl_Y(2));
    QTest::keyClick(focused(), Qt::Key_Backtab);
    QCOMPARE(focused(), w.Cmd_File(1));
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), w.Frame1()->Lbl_Y(2));
}

void tst_accessibility::arrowsFocusOneCell()
{
    QFETCH(MessageCatalogue::Language, language);
    QCOMPARE(MessageCatalogue::language(), language);
    MainDisp &w = window();
    QAccessibleInterface *table = ifaceOf(w.Frame1());
    QVERIFY(table);
    // Focus starts on the control just before the table, so the first Tab enters the table at row
    // 0, column 0.
    w.Cmd_File(1)->setFocus(Qt::OtherFocusReason);

    // Each key: the table's focused child, which a reader asks for when told the focus moved, is
    // the cell moved to (child row * 2 + column), named with its column; its row header is the
    // one of its row, for the reader to say when the row changes.
    struct Step {
        Qt::Key key;
        int row;
        int column;
    };
    for (const Step &step :
         {Step{Qt::Key_Tab, 0, 0}, Step{Qt::Key_Down, 1, 0}, Step{Qt::Key_Right, 1, 1},
          Step{Qt::Key_Down, 2, 1}, Step{Qt::Key_Left, 2, 0}, Step{Qt::Key_Up, 1, 0}}) {
        QTest::keyClick(focused(), step.key);
        const int index = step.row * 2 + step.column;
        QAccessibleInterface *cell = table->focusChild();
        QVERIFY(cell);
        QCOMPARE(cell, table->child(index));
        QCOMPARE(table->indexOfChild(cell), index);
        QCOMPARE(cell->parent(), table);
        QVERIFY(cell->state().focused);
        // Looks up the item number at this row and column, to build the name the cell should
        // carry.
        const int item = ClipboardTable::itemAt(step.row, step.column);
        QCOMPARE(cell->text(QAccessible::Name),
                 t(step.column == 0 ? MessageId::InputCell : MessageId::OutputCell)
                     .arg(PointTable::itemName(item), w.Frame1()->cellText(item)));
        QAccessibleTableCellInterface *tableCell = cell->tableCellInterface();
        QVERIFY(tableCell);
        QCOMPARE(tableCell->rowIndex(), step.row);
        QCOMPARE(tableCell->columnIndex(), step.column);
        const auto rowHeaders = tableCell->rowHeaderCells();
        QCOMPARE(rowHeaders.size(), 1);
        // Row headers count from 1, so row 0 is read as row number 1.
        QCOMPARE(rowHeaders.at(0)->text(QAccessible::Name),
                 t(MessageId::RowNumber).arg(step.row + 1));
        const auto columnHeaders = tableCell->columnHeaderCells();
        QCOMPARE(columnHeaders.size(), 1);
        QCOMPARE(columnHeaders.at(0)->text(QAccessible::Name),
                 (step.column == 0 ? w.Frame1()->Lbl_Input() : w.Frame1()->Lbl_Output())->text());
        QVERIFY(!columnHeaders.at(0)->text(QAccessible::Name).isEmpty());
        // Only the focused cell says it is focused, so the reader speaks that one.
        for (int other = 0; other < 50; ++other)
            QCOMPARE(table->child(other)->state().focused, other == index);
    }
}

void tst_accessibility::graphPointsByArrowKeys()
{
    QFETCH(MessageCatalogue::Language, language);
    const bool japanese = language == MessageCatalogue::Language::Japanese;
    MainDisp &w = window();
    GraphView *graph = w.Picture1();
    QAccessibleInterface *chart = ifaceOf(graph);
    QVERIFY(chart);
    QCOMPARE(chart->text(QAccessible::Name), t(MessageId::GraphName));
    QCOMPARE(chart->text(QAccessible::Name),
             japanese ? QStringLiteral("特性グラフ") : QStringLiteral("Characteristic graph"));
    QVERIFY(chart->state().focusable);
    // A list of points: readers name a list when the focus enters it and count its items.
    QCOMPARE(chart->role(), QAccessible::List);
    QCOMPARE(chart->childCount(), 25);
    QCOMPARE(chart->child(0)->role(), QAccessible::ListItem);

    // Builds the expected point name in the current language from the point number and two values
    // already formatted.
    const auto pointName = [japanese](int point, const QString &x, const QString &y) {
        return japanese ? QStringLiteral("点 %1: 入力 %2 %、出力 %3 %").arg(point).arg(x, y)
                        : QStringLiteral("point %1: input %2 %, output %3 %").arg(point).arg(x, y);
    };
    // The reader asks the graph for its focused child when told the focus moved.
    const auto focusedPoint = [chart] {
        QAccessibleInterface *point = chart->focusChild();
        // A point counts as focused only if it also reports focused state, so focus elsewhere
        // yields an empty string.
        return point && point->state().focused ? point->text(QAccessible::Name) : QString();
    };

    // Focus starts on Y25, the table cell just before the graph in Tab order, and no point is
    // focused while the graph lacks focus.
    w.Frame1()->Lbl_Y(25)->setFocus(Qt::OtherFocusReason);
    QVERIFY(focusedPoint().isEmpty());
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), graph);
    QVERIFY(chart->state().focused);
    // Entering the graph focuses point 1: X -20 and Y 1100, shown as -2.0 and 110.0.
    QCOMPARE(focusedPoint(), pointName(1, QStringLiteral("-2.0"), QStringLiteral("110.0")));

    QSignalSpy moved(graph, &GraphView::focusPointChanged);
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(graph, Qt::Key_Right);
    // Six Right presses go from point 1 to point 7 and emit one signal each; point 7 is X 40*6-20
    // = 220 and Y 1100-45*6 = 830, shown as 22.0 and 83.0.
    QCOMPARE(graph->focusPoint(), 7);
    QCOMPARE(moved.count(), 6);
    QCOMPARE(focusedPoint(), pointName(7, QStringLiteral("22.0"), QStringLiteral("83.0")));
    QAccessibleInterface *point7 = chart->focusChild();
    QCOMPARE(point7->parent(), chart);
    QCOMPARE(chart->indexOfChild(point7), 6);
    QCOMPARE(chart->child(6), point7);
    QVERIFY(point7->state().selected);
    // The point's reported screen rectangle has to land inside the graph widget, so a reader's
    // highlight sits on the drawn point.
    QVERIFY(graph->rect().contains(graph->mapFromGlobal(point7->rect().center())));
    QVERIFY(!chart->child(5)->state().focused);
    QCOMPARE(chart->child(5)->text(QAccessible::Name),
             pointName(6, QStringLiteral("18.0"), QStringLiteral("87.5")));

    QTest::keyClick(graph, Qt::Key_End);
    QCOMPARE(focusedPoint(), pointName(25, QStringLiteral("94.0"), QStringLiteral("2.0")));
    // Down moves to the next point like Right and stops at 25; Up stops at point 1.
    QTest::keyClick(graph, Qt::Key_Down);  // no point after the last
    QCOMPARE(graph->focusPoint(), 25);
    QTest::keyClick(graph, Qt::Key_Home);
    QCOMPARE(graph->focusPoint(), 1);
    QTest::keyClick(graph, Qt::Key_Up);
    QCOMPARE(graph->focusPoint(), 1);
    QTest::keyClick(graph, Qt::Key_Down);
    QCOMPARE(graph->focusPoint(), 2);

    // The point in focus follows its values.
    w.points().setValue(27, 505);
    QCOMPARE(focusedPoint(), pointName(2, QStringLiteral("2.0"), QStringLiteral("50.5")));

    // A click picks the point under the pointer.
    QTest::mouseClick(graph, Qt::LeftButton, {}, graph->pointRect(13).center());
    QCOMPARE(graph->focusPoint(), 13);
    QCOMPARE(focusedPoint(), pointName(13, QStringLiteral("46.0"), QStringLiteral("56.0")));

    // Leaving the graph leaves no point focused.
    QTest::keyClick(graph, Qt::Key_Backtab);
    QCOMPARE(focused(), w.Frame1()->Lbl_Y(25));
    QVERIFY(focusedPoint().isEmpty());
    QVERIFY(!chart->child(1)->state().focused);
}

void tst_accessibility::focusMarkOnScreenOnly()
{
    MainDisp &w = window();
    GraphView *graph = w.Picture1();
    // Counts pixels whose RGB matches the focus colour exactly, ignoring the alpha byte, so
    // antialiased edges are not counted.
    const auto markPixels = [](const QImage &image) {
        int n = 0;
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < rgb.height(); ++y) {
            for (int x = 0; x < rgb.width(); ++x)
                n += (rgb.pixel(x, y) & 0xffffff) == (GraphView::kFocusColour & 0xffffff);
        }
        return n;
    };
    // No mark is drawn before the graph has focus.
    QCOMPARE(markPixels(graph->grab().toImage()), 0);
    graph->setFocus(Qt::TabFocusReason);
    graph->setFocusPoint(13);
    QVERIFY(graph->focusMarkShown());
    const QImage shown = graph->grab().toImage();
    // More than 20 matching pixels shows that a ring is drawn rather than a stray pixel.
    QVERIFY(markPixels(shown) > 20);
    // The mark sits on point 13 (X 46.0, Y 56.0).
    const QPointF centre = GraphView::toDevice(GraphView::plotRect(graph->size()),
                                               GraphView::focusPosition(w.pointTable(), 13));
    const int ring = GraphView::kFocusRingPx;
    int near = 0;
    for (int dy = -ring - 3; dy <= ring + 3; ++dy) {
        for (int dx = -ring - 3; dx <= ring + 3; ++dx) {
            const QPoint p = centre.toPoint() + QPoint(dx, dy);
            near += (shown.pixel(p) & 0xffffff) == (GraphView::kFocusColour & 0xffffff);
        }
    }
    QVERIFY(near > 10);

    // The printed capture, and pictures drawn without a focus point, leave it out.
    QCOMPARE(markPixels(PrintCommand::GrabWindowBitmap(&w)), 0);
    QVERIFY(graph->focusMarkShown());
    QCOMPARE(markPixels(graph->grab().toImage()), markPixels(shown));
    QImage picture(graph->size(), QImage::Format_RGB32);
    QPainter painter(&picture);
    // Painting through the static drawing path, with no focus point, draws no mark either.
    GraphView::drawWithScale(painter, picture.size(), w.pointTable());
    painter.end();
    QCOMPARE(markPixels(picture), 0);

    // Moving focus into the table removes the mark from the graph.
    w.Frame1()->Lbl_X(1)->setFocus(Qt::OtherFocusReason);
    QCOMPARE(markPixels(graph->grab().toImage()), 0);
}

void tst_accessibility::everyTabStopNamed()
{
    QFETCH(MessageCatalogue::Language, language);
    // The language only selects the data row; init has already set the catalogue from it.
    Q_UNUSED(language);
    MainDisp &w = window();
    QCOMPARE(unnamedTabStops(&w), QStringList());
    QCOMPARE(ifaceOf(w.ProgressBar1())->text(QAccessible::Name), t(MessageId::TransferProgress));
    QCOMPARE(ifaceOf(w.ProgressBar2())->text(QAccessible::Name), t(MessageId::FileProgress));
    QAccessibleInterface *panel = ifaceOf(w.statusPanel(0));
    QCOMPARE(panel->text(QAccessible::Name), t(MessageId::ExchangePanel));
    w.statusPanel(0)->setText(QStringLiteral("OK"));
    // The status panel's name joins its caption and its current text as "caption: text".
    QCOMPARE(panel->text(QAccessible::Name), t(MessageId::ExchangePanel) + QStringLiteral(": OK"));
    for (int i = 1; i < 3; ++i)
        QVERIFY(!ifaceOf(w.statusPanel(i))->text(QAccessible::Name).isEmpty());

    OpeningDisp start(m_services, m_port);
    start.show();
    QCOMPARE(unnamedTabStops(&start), QStringList());
    QAccessibleInterface *ports = ifaceOf(start.Cmb_port());
    bool labelled = false;
    // The port list has to be labelled by the port label through a Label relation, not only by its
    // own name.
    for (const auto &relation : ports->relations(QAccessible::Label))
        labelled = labelled || relation.first->object() == start.Lbl_Port();
    QVERIFY(labelled);
    QCOMPARE(start.Cmb_port()->accessibleName(), t(MessageId::PortsLabel));
    int logos = 0;
    for (QLabel *label : start.findChildren<QLabel *>())
        logos += label->accessibleName() == t(MessageId::Logo);
    // Exactly one label carries the logo name, so a reader announces the logo once.
    QCOMPARE(logos, 1);

    QString portText = m_port;
    SubDisp_comm port(m_beeper, m_settings, portText);
    // An empty scanner keeps the port dialog from probing real serial ports.
    port.setScanner([] { return QList<SerialPortScan::Port>{}; });
    port.show();
    QCOMPARE(unnamedTabStops(&port), QStringList());
    QCOMPARE(ifaceOf(port.portMap())->text(QAccessible::Name), t(MessageId::PortsAndDevices));
    QCOMPARE(ifaceOf(port.systemPorts())->text(QAccessible::Name), t(MessageId::SystemPorts));

    SubDisp_About about(m_beeper);
    about.show();
    QCOMPARE(unnamedTabStops(&about), QStringList());

    // The set-value dialog is checked on its own, with item X1, apart from any modal flow.
    Setting_Disp entry(m_prompter, m_beeper);
    entry.setItemName(QStringLiteral("X1"));
    entry.show();
    QCOMPARE(unnamedTabStops(&entry), QStringList());
    QCOMPARE(ifaceOf(entry.Command1())->text(QAccessible::Name), t(MessageId::SignKey));
}

void tst_accessibility::noLayeredPaneAndAnEditableEntry()
{
    // The tab widget's page stack: a plain pane, which a reader passes over in silence.
    MainDisp &w = window();
    // The stack is found by the object name Qt gives a tab widget's internal stacked widget.
    auto *stack =
        w.SSTab1()->findChild<QStackedWidget *>(QStringLiteral("qt_tabwidget_stackedwidget"));
    QVERIFY(stack);
    QCOMPARE(ifaceOf(stack)->role(), QAccessible::Pane);
    // The set-value entry takes keys: a reader must not call it read-only.
    Setting_Disp entry(m_prompter, m_beeper);
    entry.setItemName(QStringLiteral("X1"));
    entry.show();
    QAccessibleInterface *field = ifaceOf(entry.Disp_setdata());
    QCOMPARE(field->role(), QAccessible::EditableText);
    QVERIFY(!field->state().readOnly);
    QVERIFY(field->state().editable);
}

// QTEST_MAIN provides the application for these widget tests; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_accessibility)
#include "tst_accessibility.moc"
