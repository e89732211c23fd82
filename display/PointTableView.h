#pragma once

#include "model/ClipboardTable.h"
#include "model/PointTable.h"
#include "model/PointTableModel.h"

#include <QGroupBox>
#include <QStringList>
#include <array>
#include <optional>

class QKeyEvent;
class QLabel;
class ValueCell;

// Frame1: the 25-row table of row numbers and X/Y value cells, one Tab stop. The keyboard moves
// between the cells (arrows, Home/End), Shift extends a selection, Return, F2 and a typed digit,
// minus or decimal key ask for the focused cell's set-value dialog.
class PointTableView : public QGroupBox {
    Q_OBJECT
public:
    explicit PointTableView(QWidget *parent = nullptr);

    // Index 1 to 25, as the cell arrays are numbered.
    ValueCell *Lbl_X(int index) const;
    ValueCell *Lbl_Y(int index) const;
    QLabel *Lbl_Input() const { return m_lblInput; }
    QLabel *Lbl_Output() const { return m_lblOutput; }
    // Row number "01" to "25", row 0 to 24.
    QLabel *Lbl_01(int row) const;

    void setHeaders(const QString &input, const QString &output);

    // The cell of an item: Lbl_X(item) for 1-25, Lbl_Y(item - 25) for 26-50.
    ValueCell *cellOf(int item) const;
    QString cellText(int item) const;
    void setCellText(int item, const QString &text);

    // Refresh all 50 cells from the table, X1..X25 then Y1..Y25.
    void SelectDispItem(const PointTable &table);
    // The same from the model, with the marks of values not read in the last upload.
    void showModel(const PointTableModel &points);

    QStringList xTexts() const;
    QStringList yTexts() const;

    // The cell the keyboard works on: the focused one, or the last one focused; 0 before any.
    int currentItem() const { return m_current; }
    // Focuses the item's cell; extend keeps the selection's anchor and selects up to it.
    void setCurrentItem(int item, bool extend = false);
    // The selected rectangle; nothing when no cell is selected (the focus alone selects none).
    std::optional<ClipboardTable::Range> selection() const { return m_selection; }
    void clearSelection();
    // The Tab order after last: X1, Y1, X2, Y2 ... Y25, as the rows read; the last cell. Only
    // the current cell takes Tab, so the table is one stop in that order.
    QWidget *chainTabOrderAfter(QWidget *last);
    // Item of a value cell, 0 for anything else.
    int itemOf(const QObject *cell) const;
    // The set-value dialog for the item, as Return asks for it, once the caller has returned
    // (a screen reader's action must not wait for a modal dialog).
    void requestEdit(int item);

Q_SIGNALS:
    // Item number of the double-clicked cell (1-50).
    void cellDoubleClicked(int item);
    // Return or F2 (firstKey null), or a typed digit, minus or decimal key, on the item's cell.
    void editRequested(int item, QChar firstKey);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool keyPress(int item, const QKeyEvent &key);
    void showSelection();
    // The item's cell the table's only Tab stop.
    void makeTabStop(int item);
    // "X5 input, 12.3 %", and the mark when there is one.
    void updateAccessible(int item);

    std::array<ValueCell *, PointTable::kPointsPerAxis> m_x{};
    std::array<ValueCell *, PointTable::kPointsPerAxis> m_y{};
    QLabel *m_lblInput = nullptr;
    QLabel *m_lblOutput = nullptr;
    std::array<QLabel *, PointTable::kPointsPerAxis> m_rowNumbers{};
    int m_current = 0;
    int m_anchor = 0;
    std::optional<ClipboardTable::Range> m_selection;
};
