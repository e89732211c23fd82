#pragma once

#include <QAccessibleWidget>

class PointTableView;
class ValueCell;

// One value cell to a screen reader: a table cell with its row and column headers, focusable,
// selectable, and an edit action that opens the set-value dialog as Return does.
class ValueCellAccessible : public QAccessibleWidget, public QAccessibleTableCellInterface {
public:
    // The action's name; its spoken name comes from the catalogue.
    static const QString &editAction();

    // The cell's table is its parent widget; its item is asked for when needed, so an interface
    // made while the table is still being built is right once the table stands.
    explicit ValueCellAccessible(ValueCell *cell);

    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleActionInterface
    QStringList actionNames() const override;
    QString localizedActionName(const QString &name) const override;
    void doAction(const QString &name) override;
    QStringList keyBindingsForAction(const QString &name) const override;

    // QAccessibleTableCellInterface
    bool isSelected() const override;
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override;
    int columnIndex() const override;
    int rowIndex() const override;
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override;

private:
    PointTableView *view() const;
    int item() const;
};
