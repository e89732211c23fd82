/*
 * Exposes a ValueCell as an accessible table cell whose place comes from its parent
 * PointTableView. item() asks the view for the cell's item number on each call, and ClipboardTable
 * turns that number into a row and a column. Headers come from the table's PointTableAccessible
 * interface. The actions go back to the view: edit through requestEdit and focus through
 * setCurrentItem. A cell whose parent is not a PointTableView, or that the view does not know,
 * reports item 0, row and column -1 and no headers, and it ignores actions.
 */
#include "display/ValueCellAccessible.h"

#include "display/PointTableAccessible.h"
#include "display/PointTableView.h"
#include "display/ValueCell.h"
#include "model/ClipboardTable.h"
#include "platform/MessageCatalogue.h"

#include <QKeySequence>

const QString &ValueCellAccessible::editAction()
{
    // The untranslated name is the key a screen reader passes back to doAction; only
    // localizedActionName shows the catalogue's text.
    static const QString name = QStringLiteral("edit");
    return name;
}

ValueCellAccessible::ValueCellAccessible(ValueCell *cell)
    : QAccessibleWidget(cell, QAccessible::Cell)
{
}

PointTableView *ValueCellAccessible::view() const
{
    // Null when the cell has no parent or its parent is not a PointTableView.
    return qobject_cast<PointTableView *>(widget()->parentWidget());
}

int ValueCellAccessible::item() const
{
    const PointTableView *table = view();
    return table ? table->itemOf(object()) : 0;
}

QAccessible::State ValueCellAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    // The value changes through the set-value dialog, so it is not read-only, though the cell
    // itself takes no typed text.
    s.readOnly = false;
    s.selectable = true;
    // Follows the ValueCell's own flag, which the view sets for the cells of its selection.
    s.selected = isSelected();
    return s;
}

void *ValueCellAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QStringList ValueCellAccessible::actionNames() const
{
    return {editAction(), QAccessibleActionInterface::setFocusAction()};
}

QString ValueCellAccessible::localizedActionName(const QString &name) const
{
    if (name == editAction())
        return MessageCatalogue::text(MessageId::EditAction);
    return QAccessibleWidget::localizedActionName(name);
}

void ValueCellAccessible::doAction(const QString &name)
{
    PointTableView *table = view();
    // Item 0 means the view does not hold this cell, so neither action has a cell to work on.
    if (!table || item() == 0)
        return;
    if (name == editAction())
        table->requestEdit(item());
    else if (name == QAccessibleActionInterface::setFocusAction())
        table->setCurrentItem(item());
}

QStringList ValueCellAccessible::keyBindingsForAction(const QString &name) const
{
    if (name == editAction()) {
        return {QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText),
                QKeySequence(Qt::Key_F2).toString(QKeySequence::NativeText)};
    }
    return QAccessibleWidget::keyBindingsForAction(name);
}

bool ValueCellAccessible::isSelected() const
{
    const auto *cell = static_cast<const ValueCell *>(object());
    return cell && cell->isSelected();
}

QList<QAccessibleInterface *> ValueCellAccessible::columnHeaderCells() const
{
    // table() returns the generic interface from the query; only a PointTableAccessible can give
    // headers, and any other type gives none.
    auto *t = dynamic_cast<PointTableAccessible *>(table());
    QAccessibleInterface *header = t ? t->columnHeader(columnIndex()) : nullptr;
    return header ? QList<QAccessibleInterface *>{header} : QList<QAccessibleInterface *>{};
}

QList<QAccessibleInterface *> ValueCellAccessible::rowHeaderCells() const
{
    auto *t = dynamic_cast<PointTableAccessible *>(table());
    QAccessibleInterface *header = t ? t->rowHeader(rowIndex()) : nullptr;
    return header ? QList<QAccessibleInterface *>{header} : QList<QAccessibleInterface *>{};
}

int ValueCellAccessible::columnIndex() const
{
    // -1 tells the reader that the cell has no place in the table.
    return item() != 0 ? ClipboardTable::columnOf(item()) : -1;
}

int ValueCellAccessible::rowIndex() const
{
    return item() != 0 ? ClipboardTable::rowOf(item()) : -1;
}

QAccessibleInterface *ValueCellAccessible::table() const
{
    PointTableView *t = view();
    // The table's own registered interface, which the header lookups above cast to
    // PointTableAccessible.
    return t ? QAccessible::queryAccessibleInterface(t) : nullptr;
}
