/*
 * Lays out the point table as a group box of fixed-position widgets: two column headers, and for
 * each row a number label, an input ValueCell and an output ValueCell, each cell followed by a "%"
 * label. Cells are addressed by item number, inputs first and outputs after them, and cellOf maps
 * an item to its widget. Each cell's events pass through eventFilter, which turns clicks, focus
 * and keys into setCurrentItem calls and editRequested signals. m_current, m_anchor and
 * m_selection hold the keyboard cursor and the rectangular selection, and showSelection and
 * updateAccessible keep the cells' look and accessible names in step.
 */
#include "display/PointTableView.h"

#include "display/PointTableAccessible.h"
#include "display/ValueCell.h"
#include "platform/MessageCatalogue.h"
#include "platform/Twips.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {
// Rows are kRowPitch apart, starting at kFirstRowTop, in Twips::rect units: row index 2 has its
// top at 600 + 300 * 2 = 1200.
constexpr int kRowPitch = 300;
constexpr MessageId kMsgTableName = MessageId::TableName;
constexpr MessageId kMsgInputCell = MessageId::InputCell;
constexpr MessageId kMsgOutputCell = MessageId::OutputCell;
constexpr MessageId kMsgNotRead = MessageId::CellNotRead;
constexpr MessageId kMsgDiffers = MessageId::CellDiffers;
constexpr MessageId kMsgRowNumber = MessageId::RowNumber;
constexpr int kFirstRowTop = 600;

QLabel *makeHeader(QWidget *parent, int left, int width)
{
    auto *label = new QLabel(parent);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(Twips::rect(left, 210, width, 285));
    return label;
}

QLabel *makePercent(QWidget *parent, int left, int top)
{
    auto *label = new QLabel(QStringLiteral("%"), parent);
    label->setGeometry(Twips::rect(left, top, 195, 195));
    return label;
}
}  // namespace

PointTableView::PointTableView(QWidget *parent)
    : QGroupBox(parent)
{
    // The accessibility factory is installed before any child widget exists, so interfaces
    // requested later come from it.
    PointTableAccessible::install();
    setObjectName(QStringLiteral("Frame1"));
    setAccessibleName(MessageCatalogue::text(kMsgTableName));
    m_lblInput = makeHeader(this, 510, 1125);
    m_lblInput->setObjectName(QStringLiteral("Lbl_Input"));
    m_lblOutput = makeHeader(this, 1710, 1215);
    m_lblOutput->setObjectName(QStringLiteral("Lbl_Output"));

    for (int r = 0; r < PointTable::kPointsPerAxis; ++r) {
        const int top = kFirstRowTop + kRowPitch * r;
        // Row labels show the 1-based row number padded to two digits: "01" for r = 0.
        auto *number = new QLabel(QStringLiteral("%1").arg(r + 1, 2, 10, QLatin1Char('0')), this);
        // This object name counts from 0, while the cell names below count from 1.
        number->setObjectName(QStringLiteral("Lbl_01_%1").arg(r));
        number->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        number->setGeometry(Twips::rect(180, top, 315, 255));
        number->setAccessibleName(MessageCatalogue::text(kMsgRowNumber).arg(r + 1));
        m_rowNumbers[static_cast<std::size_t>(r)] = number;

        auto *x = new ValueCell(this);
        x->setObjectName(QStringLiteral("Lbl_X_%1").arg(r + 1));
        x->setGeometry(Twips::rect(540, top, 945, 255));
        m_x[static_cast<std::size_t>(r)] = x;
        makePercent(this, 1500, top + 30);

        auto *y = new ValueCell(this);
        y->setObjectName(QStringLiteral("Lbl_Y_%1").arg(r + 1));
        y->setGeometry(Twips::rect(1740, top, 945, 255));
        m_y[static_cast<std::size_t>(r)] = y;
        makePercent(this, 2730, top + 30);

        // The view filters its cells' events, which is how eventFilter sees their keys, clicks and
        // focus.
        x->installEventFilter(this);
        y->installEventFilter(this);
        const int item = r + 1;
        // Each cell reports its own item: row r's input cell is item r + 1, and its output cell is
        // that plus kPointsPerAxis.
        connect(x, &ValueCell::doubleClicked, this,
                [this, item] { Q_EMIT cellDoubleClicked(item); });
        connect(y, &ValueCell::doubleClicked, this,
                [this, item] { Q_EMIT cellDoubleClicked(item + PointTable::kPointsPerAxis); });
    }
    // Names are set here so every cell has one before any text is shown.
    for (int item = PointTable::kFirstItem; item <= PointTable::kLastItem; ++item)
        updateAccessible(item);
    makeTabStop(PointTable::kFirstItem);
}

ValueCell *PointTableView::Lbl_X(int index) const
{
    // Lbl_X and Lbl_Y take a 1-based point number; Lbl_01 takes a 0-based row.
    return m_x.at(static_cast<std::size_t>(index - 1));
}

ValueCell *PointTableView::Lbl_Y(int index) const
{
    return m_y.at(static_cast<std::size_t>(index - 1));
}

QLabel *PointTableView::Lbl_01(int row) const
{
    return m_rowNumbers.at(static_cast<std::size_t>(row));
}

void PointTableView::setHeaders(const QString &input, const QString &output)
{
    m_lblInput->setText(input);
    m_lblOutput->setText(output);
}

ValueCell *PointTableView::cellOf(int item) const
{
    // Items past kPointsPerAxis are output cells: item kPointsPerAxis + 3 maps to Lbl_Y(3).
    return item <= PointTable::kPointsPerAxis ? Lbl_X(item)
                                              : Lbl_Y(item - PointTable::kPointsPerAxis);
}

QString PointTableView::cellText(int item) const { return cellOf(item)->text(); }

void PointTableView::setCellText(int item, const QString &text)
{
    cellOf(item)->setText(text);
    // The accessible name contains the text, so it is rebuilt after every change.
    updateAccessible(item);
}

void PointTableView::showModel(const PointTableModel &points)
{
    for (int item = PointTable::kFirstItem; item <= PointTable::kLastItem; ++item) {
        ValueCell *cell = cellOf(item);
        cell->setText(points.table().FormatPointValue(item));
        // The mark is set before updateAccessible because the name adds a note for marked cells.
        cell->setMark(points.mark(item));
        updateAccessible(item);
    }
}

void PointTableView::SelectDispItem(const PointTable &table)
{
    for (int item = PointTable::kFirstItem; item <= PointTable::kLastItem; ++item)
        setCellText(item, table.FormatPointValue(item));
}

QStringList PointTableView::xTexts() const
{
    QStringList texts;
    for (const ValueCell *cell : m_x)
        texts << cell->text();
    return texts;
}

QStringList PointTableView::yTexts() const
{
    QStringList texts;
    for (const ValueCell *cell : m_y)
        texts << cell->text();
    return texts;
}

void PointTableView::updateAccessible(int item)
{
    const ValueCell *cell = cellOf(item);
    const bool input = item <= PointTable::kPointsPerAxis;
    // The message gets the item's name and the cell text. A marked cell also gets a note:
    // Unconfirmed gives the not-read text, and any other mark gives the differs text.
    QString name = MessageCatalogue::text(input ? kMsgInputCell : kMsgOutputCell)
                       .arg(PointTable::itemName(item), cell->text());
    if (cell->mark() != PointTableModel::Mark::None) {
        name += QStringLiteral(", ") +
                MessageCatalogue::text(
                    cell->mark() == PointTableModel::Mark::Unconfirmed ? kMsgNotRead : kMsgDiffers);
    }
    // The name is set only when it differs, so repeated refreshes leave an unchanged name alone.
    if (cell->accessibleName() != name)
        cellOf(item)->setAccessibleName(name);
}

int PointTableView::itemOf(const QObject *cell) const
{
    // Any object that is not one of the cells gives 0, which callers take as "not a cell".
    for (int r = 0; r < PointTable::kPointsPerAxis; ++r) {
        if (m_x.at(std::size_t(r)) == cell)
            return r + 1;
        if (m_y.at(std::size_t(r)) == cell)
            return r + 1 + PointTable::kPointsPerAxis;
    }
    return 0;
}

void PointTableView::makeTabStop(int item)
{
    // One Tab stop, the current cell: Tab skips the others and leaves the table, the arrows
    // move inside it, and Tab back returns to the cell left.
    for (int each = PointTable::kFirstItem; each <= PointTable::kLastItem; ++each)
        cellOf(each)->setFocusPolicy(each == item ? Qt::StrongFocus : Qt::ClickFocus);
}

QWidget *PointTableView::chainTabOrderAfter(QWidget *last)
{
    // Chains X1, Y1, X2, Y2 and so on after last; with a null last, the first cell just starts the
    // chain. The last cell is returned so the caller can continue the order from it.
    QWidget *previous = last;
    for (int r = 0; r < PointTable::kPointsPerAxis; ++r) {
        for (QWidget *cell : {static_cast<QWidget *>(m_x.at(std::size_t(r))),
                              static_cast<QWidget *>(m_y.at(std::size_t(r)))}) {
            if (previous)
                setTabOrder(previous, cell);
            previous = cell;
        }
    }
    return previous;
}

void PointTableView::requestEdit(int item)
{
    if (item < PointTable::kFirstItem || item > PointTable::kLastItem)
        return;
    // Queued, so the signal goes out after the current event has been handled rather than inside
    // it; out-of-range items were already ignored above.
    QMetaObject::invokeMethod(
        this, [this, item] { Q_EMIT editRequested(item, QChar()); }, Qt::QueuedConnection);
}

void PointTableView::setCurrentItem(int item, bool extend)
{
    if (item < PointTable::kFirstItem || item > PointTable::kLastItem)
        return;
    if (extend) {
        // The first extending move fixes the anchor: the current cell, or the target itself when
        // there is none. Later Shift moves keep it and span from it.
        if (m_anchor == 0)
            m_anchor = m_current != 0 ? m_current : item;
        const int r0 = ClipboardTable::rowOf(m_anchor);
        const int c0 = ClipboardTable::columnOf(m_anchor);
        const int r1 = ClipboardTable::rowOf(item);
        const int c1 = ClipboardTable::columnOf(item);
        // The range is normalised so top-left comes before bottom-right: an anchor at row 2 column
        // 1 and a target at row 5 column 0 give top 2, left 0, bottom 5, right 1.
        m_selection = ClipboardTable::Range{std::min(r0, r1), std::min(c0, c1), std::max(r0, r1),
                                            std::max(c0, c1)};
    } else {
        // A plain move drops both the anchor and the selection.
        m_anchor = 0;
        m_selection.reset();
    }
    m_current = item;
    makeTabStop(item);
    showSelection();
    ValueCell *cell = cellOf(item);
    // Focusing a cell raises FocusIn with OtherFocusReason, which eventFilter answers by storing
    // the current item only, without calling back here.
    if (!cell->hasFocus())
        cell->setFocus(Qt::OtherFocusReason);
}

void PointTableView::clearSelection()
{
    m_anchor = 0;
    m_selection.reset();
    showSelection();
}

void PointTableView::showSelection()
{
    bool changed = false;
    for (int item = PointTable::kFirstItem; item <= PointTable::kLastItem; ++item) {
        const int row = ClipboardTable::rowOf(item);
        const int column = ClipboardTable::columnOf(item);
        const bool selected = m_selection && row >= m_selection->top &&
                              row <= m_selection->bottom && column >= m_selection->left &&
                              column <= m_selection->right;
        // changed records whether any cell's state flipped, so the accessibility event fires only
        // on a real change.
        changed = changed || cellOf(item)->isSelected() != selected;
        cellOf(item)->setSelected(selected);
    }
    if (changed) {
        QAccessibleEvent event(this, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&event);
    }
}

bool PointTableView::eventFilter(QObject *watched, QEvent *event)
{
    const int item = itemOf(watched);
    // Events of objects that are not cells go to the base class untouched.
    if (item == 0)
        return QGroupBox::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        return keyPress(item, *static_cast<QKeyEvent *>(event));
    case QEvent::MouseButtonPress:
        // A click focuses its cell; Shift and a click selects from the current cell to it.
        setCurrentItem(item,
                       static_cast<QMouseEvent *>(event)->modifiers().testFlag(Qt::ShiftModifier));
        // Returning false lets the cell receive the press as well.
        return false;
    case QEvent::FocusIn: {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus back from a menu or dialog keeps the selection; Tab starts afresh. A click
        // focuses before its press arrives, and the press decides from where it selects.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            setCurrentItem(item);
        else if (reason != Qt::MouseFocusReason) {
            m_current = item;
            makeTabStop(item);
        }
        return false;
    }
    default:
        return QGroupBox::eventFilter(watched, event);
    }
}

bool PointTableView::keyPress(int item, const QKeyEvent &key)
{
    // The keypad flag is dropped so keypad keys act like the main ones.
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const int row = ClipboardTable::rowOf(item);
    const int column = ClipboardTable::columnOf(item);
    const int lastRow = ClipboardTable::kRows - 1;
    int toRow = row;
    int toColumn = column;
    switch (key.key()) {
    case Qt::Key_Up:
        toRow = std::max(0, row - 1);
        break;
    case Qt::Key_Down:
        toRow = std::min(lastRow, row + 1);
        break;
    // Left and Right jump to the first or last column rather than stepping one cell.
    case Qt::Key_Left:
        toColumn = 0;
        break;
    case Qt::Key_Right:
        toColumn = ClipboardTable::kColumns - 1;
        break;
    case Qt::Key_Home:
        // Home goes to the top of the column, Ctrl+Home to X1.
        toRow = 0;
        toColumn = ctrl ? 0 : column;
        break;
    case Qt::Key_End:
        toRow = lastRow;
        toColumn = ctrl ? ClipboardTable::kColumns - 1 : column;
        break;
    case Qt::Key_PageUp:
        toRow = 0;
        break;
    case Qt::Key_PageDown:
        toRow = lastRow;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        // Enter or F2 with any modifier is left to others.
        if (mods != Qt::NoModifier)
            return false;
        Q_EMIT editRequested(item, QChar());
        return true;
    default: {
        if (mods & ~Qt::ShiftModifier)
            return false;  // Ctrl+C and the like are the menu's
        const QString text = key.text();
        if (text.size() != 1)
            return false;
        QChar typed = text.at(0);
        // The decimal key of a keypad types a comma in some countries; the dialog knows ".".
        if (typed == QLatin1Char(','))
            typed = QLatin1Char('.');
        const bool digit = typed >= QLatin1Char('0') && typed <= QLatin1Char('9');
        if (!digit && typed != QLatin1Char('-') && typed != QLatin1Char('.'))
            return false;
        // The typed character goes with the request; Enter and F2 send a null QChar instead.
        Q_EMIT editRequested(item, typed);
        return true;
    }
    }
    // Ctrl with an arrow or page key is not consumed; only Ctrl+Home and Ctrl+End move the cursor.
    if (ctrl && key.key() != Qt::Key_Home && key.key() != Qt::Key_End)
        return false;
    // Shift extends the selection from the anchor; a plain key moves the cursor and clears the
    // selection.
    setCurrentItem(ClipboardTable::itemAt(toRow, toColumn), shift);
    return true;
}
