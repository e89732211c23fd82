#pragma once

#include "model/PointTableModel.h"

#include <QLabel>

// A bordered value cell of the point table that reports double-clicks.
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

Q_SIGNALS:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    PointTableModel::Mark m_mark = PointTableModel::Mark::None;
};
