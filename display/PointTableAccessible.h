#pragma once

#include <QAccessibleWidget>

class PointTableView;

// The point table to a screen reader: a table of 25 rows (item numbers) and 2 columns (input,
// output) whose cells are the 50 value cells; the "%" signs beside them are not in its tree.
class PointTableAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit PointTableAccessible(PointTableView *view);

    // Makes the interfaces of the table and its cells; installed once by the first table.
    static QAccessibleInterface *factory(const QString &className, QObject *object);
    static void install();

    PointTableView *view() const;

    // QAccessibleInterface: the 50 cells row by row (index row * 2 + column), then the two
    // column headers, then the 25 row headers.
    QAccessible::Role role() const override { return QAccessible::Table; }
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    // The table's selection is a rectangle the keyboard makes; it is not changed from outside.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override {}

    // Header interfaces of a column (0 input, 1 output) and a row (0 to 24).
    QAccessibleInterface *columnHeader(int column) const;
    QAccessibleInterface *rowHeader(int row) const;
};
