#pragma once

#include "model/PointTableModel.h"

#include <QLabel>

// A bordered value cell of the point table that reports double-clicks, takes the keyboard focus
// and shows it with an outline, and shows when it is selected.
class ValueCell : public QLabel {
    Q_OBJECT
public:
    explicit ValueCell(QWidget *parent = nullptr);

    // A value that did not come from the converter in the last upload shows on amber, one that
    // differed when read back on red; the text stays as it is, so files, prints and the graph
    // are unchanged.
    void setMark(PointTableModel::Mark mark);
    PointTableModel::Mark mark() const { return m_mark; }
    bool isMarked() const { return m_mark != PointTableModel::Mark::None; }
    static QColor markColor(PointTableModel::Mark mark);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // Outline of the focused cell and tint of a selected one, over the mark's colour.
    static QColor focusColor();
    static QColor selectionColor();

Q_SIGNALS:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    PointTableModel::Mark m_mark = PointTableModel::Mark::None;
    bool m_selected = false;
};
