#pragma once

#include <QTableView>

// A table a screen reader follows truly: its current cell is told focused only while the table
// has the keys (Qt tells it whenever the current row changes, so a list filling behind a field
// steals the reader from the field), the cell is told on entry, and Tab and Ctrl+Tab leave it.
class ReaderTableView : public QTableView {
    Q_OBJECT
public:
    explicit ReaderTableView(QWidget *parent = nullptr);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
};
