#pragma once

#include <QObject>

class QAbstractItemView;
class QWidget;

// Tells a screen reader where the keys are where Qt tells it late: a text field's focus before
// its caret and selection (Orca takes a caret moving first for the focus and names no field; the
// field's own focus-in is held back until the focus is told),
// and a table's current cell after the bare table (Orca then reads the table, not the cell).
// In a table Ctrl+Tab and Ctrl+Shift+Tab leave it, as Tab and Shift+Tab do.
class ReaderFocus : public QObject {
    Q_OBJECT
public:
    // A field whose focus is told first; owned by the field.
    static void field(QWidget *field);
    // A table whose current cell is told on entry and that Ctrl+Tab leaves; owned by the table.
    static void table(QAbstractItemView *table);
    // Tells the reader the table's current cell has the focus, when it has.
    static void tellCurrentCell(QAbstractItemView *table);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Kind { Field, Table };
    ReaderFocus(QWidget *watched, Kind kind);

    Kind m_kind = Kind::Field;
    bool m_replaying = false;
};
