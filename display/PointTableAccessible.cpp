/*
 * Exposes the point table to assistive technology as a table whose children are the value cells,
 * then the two column header labels, then the row number labels. A factory installed with
 * QAccessible creates this interface for PointTableView and a ValueCellAccessible for each
 * ValueCell. Every lookup goes through the view: cells by item number through ClipboardTable's row
 * and column mapping, headers through the view's label accessors, and the selection from the
 * view's rectangular range, which this interface only reports.
 */
#include "display/PointTableAccessible.h"

#include "display/PointTableView.h"
#include "display/ValueCell.h"
#include "display/ValueCellAccessible.h"
#include "model/ClipboardTable.h"
#include "model/PointTable.h"

#include <QLabel>

namespace {
constexpr int kRows = ClipboardTable::kRows;
constexpr int kColumns = ClipboardTable::kColumns;
constexpr int kCells = kRows * kColumns;

// A null object gives null instead of being passed to Qt's lookup.
QAccessibleInterface *of(QObject *object)
{
    return object ? QAccessible::queryAccessibleInterface(object) : nullptr;
}
}  // namespace

PointTableAccessible::PointTableAccessible(PointTableView *view)
    : QAccessibleWidget(view, QAccessible::Table)
{
}

QAccessibleInterface *PointTableAccessible::factory(const QString &className, QObject *object)
{
    // Any other class gives null, so Qt builds its usual interface for it.
    if (className == QLatin1String("PointTableView")) {
        if (auto *view = qobject_cast<PointTableView *>(object))
            return new PointTableAccessible(view);
    } else if (className == QLatin1String("ValueCell")) {
        if (auto *cell = qobject_cast<ValueCell *>(object))
            return new ValueCellAccessible(cell);
    }
    return nullptr;
}

void PointTableAccessible::install()
{
    QAccessible::installFactory(&PointTableAccessible::factory);
}

PointTableView *PointTableAccessible::view() const
{
    // The widget is the view given to the constructor, so the cast holds.
    return static_cast<PointTableView *>(widget());
}

int PointTableAccessible::childCount() const { return kCells + kColumns + kRows; }

QAccessibleInterface *PointTableAccessible::child(int index) const
{
    if (index < 0)
        return nullptr;
    // Indices run row by row, so with two columns index 7 is row 3, column 1. The column headers
    // come after the cells, then the row headers.
    if (index < kCells)
        return cellAt(index / kColumns, index % kColumns);
    if (index < kCells + kColumns)
        return columnHeader(index - kCells);
    if (index < kCells + kColumns + kRows)
        return rowHeader(index - kCells - kColumns);
    return nullptr;
}

int PointTableAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    const QObject *object = child->object();
    // itemOf gives 0 for anything that is not a value cell, so header labels fall through to the
    // checks below.
    const int item = view()->itemOf(object);
    if (item != 0)
        return ClipboardTable::rowOf(item) * kColumns + ClipboardTable::columnOf(item);
    if (object == view()->Lbl_Input())
        return kCells;
    if (object == view()->Lbl_Output())
        return kCells + 1;
    for (int row = 0; row < kRows; ++row) {
        if (object == view()->Lbl_01(row))
            return kCells + kColumns + row;
    }
    return -1;
}

void *PointTableAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface *PointTableAccessible::cellAt(int row, int column) const
{
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns)
        return nullptr;
    return of(view()->cellOf(ClipboardTable::itemAt(row, column)));
}

QAccessibleInterface *PointTableAccessible::columnHeader(int column) const
{
    if (column == 0)
        return of(view()->Lbl_Input());
    if (column == 1)
        return of(view()->Lbl_Output());
    return nullptr;
}

QAccessibleInterface *PointTableAccessible::rowHeader(int row) const
{
    if (row < 0 || row >= kRows)
        return nullptr;
    return of(view()->Lbl_01(row));
}

int PointTableAccessible::selectedCellCount() const { return selectedCells().size(); }

QList<QAccessibleInterface *> PointTableAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    const auto range = view()->selection();
    if (!range)
        return cells;
    // Cells are listed row by row across the selected rectangle.
    for (int row = range->top; row <= range->bottom; ++row) {
        for (int column = range->left; column <= range->right; ++column)
            cells << cellAt(row, column);
    }
    return cells;
}

QString PointTableAccessible::columnDescription(int column) const
{
    // Column headers describe themselves by their visible text, while row headers use their
    // accessible name, since a row label shows only a two-digit number.
    const QLabel *header = column == 0   ? view()->Lbl_Input()
                           : column == 1 ? view()->Lbl_Output()
                                         : nullptr;
    return header ? header->text() : QString();
}

QString PointTableAccessible::rowDescription(int row) const
{
    const QLabel *header = (row >= 0 && row < kRows) ? view()->Lbl_01(row) : nullptr;
    return header ? header->accessibleName() : QString();
}

int PointTableAccessible::selectedColumnCount() const { return selectedColumns().size(); }

int PointTableAccessible::selectedRowCount() const { return selectedRows().size(); }

int PointTableAccessible::columnCount() const { return kColumns; }

int PointTableAccessible::rowCount() const { return kRows; }

QList<int> PointTableAccessible::selectedColumns() const
{
    QList<int> columns;
    for (int column = 0; column < kColumns; ++column) {
        if (isColumnSelected(column))
            columns << column;
    }
    return columns;
}

QList<int> PointTableAccessible::selectedRows() const
{
    QList<int> rows;
    for (int row = 0; row < kRows; ++row) {
        if (isRowSelected(row))
            rows << row;
    }
    return rows;
}

bool PointTableAccessible::isColumnSelected(int column) const
{
    const auto range = view()->selection();
    // A column counts as selected only when the range covers every row; a partial range selects
    // cells but no column.
    return range && range->top == 0 && range->bottom == kRows - 1 && column >= range->left &&
           column <= range->right;
}

bool PointTableAccessible::isRowSelected(int row) const
{
    const auto range = view()->selection();
    // Likewise, a row counts only when the range spans every column.
    return range && range->left == 0 && range->right == kColumns - 1 && row >= range->top &&
           row <= range->bottom;
}
