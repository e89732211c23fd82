#pragma once

#include "model/PointTable.h"
#include "model/PointTableModel.h"

#include <QGroupBox>
#include <QStringList>
#include <array>

class QLabel;
class ValueCell;

// Frame1: the 25-row table of row numbers and X/Y value cells.
class PointTableView : public QGroupBox {
    Q_OBJECT
public:
    explicit PointTableView(QWidget *parent = nullptr);

    // Index 1 to 25, as the cell arrays are numbered.
    ValueCell *Lbl_X(int index) const;
    ValueCell *Lbl_Y(int index) const;
    QLabel *Lbl_Input() const { return m_lblInput; }
    QLabel *Lbl_Output() const { return m_lblOutput; }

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

Q_SIGNALS:
    // Item number of the double-clicked cell (1-50).
    void cellDoubleClicked(int item);

private:
    std::array<ValueCell *, PointTable::kPointsPerAxis> m_x{};
    std::array<ValueCell *, PointTable::kPointsPerAxis> m_y{};
    QLabel *m_lblInput = nullptr;
    QLabel *m_lblOutput = nullptr;
};
