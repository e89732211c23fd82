#pragma once

#include <QString>

class Beeper;
class PointTableModel;
class PointTableView;
class Prompter;
class QWidget;
class Setting_Disp;

// The double-click on a value cell: opens the set-value dialog for that item and stores what the
// operator accepts. Owned by the main window, so the selection and limits outlive each dialog.
class PointEditing {
public:
    // Lbl_X_DblClick / Lbl_Y_DblClick for item 1 to 50. Runs the dialog modally; true when a value
    // was accepted and written to the table and its cell, so the caller redraws the graph.
    // firstKey: a key typed on the cell, given to the dialog's value field as its first key.
    bool edit(int item, PointTableModel &points, PointTableView &view, Prompter &prompter,
              Beeper &beeper, QWidget *parent = nullptr, QChar firstKey = QChar());

    // Sets the limits and the dialog's current-value and range texts.
    void PrepareValueEntry(Setting_Disp &dialog, const QString &currentText);

    int SelectedItem() const { return m_selectedItem; }
    int EditUpperLimit() const { return m_editUpperLimit; }
    int EditLowerLimit() const { return m_editLowerLimit; }

private:
    int m_selectedItem = 0;
    int m_editUpperLimit = 0;
    int m_editLowerLimit = 0;
};
