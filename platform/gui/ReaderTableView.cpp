/*
 * A table view that applies ReaderFocus to itself and lets QTableView handle a change of current
 * cell only while the table has keyboard focus.
 */
#include "platform/gui/ReaderTableView.h"

#include "platform/gui/ReaderFocus.h"

ReaderTableView::ReaderTableView(QWidget *parent)
    : QTableView(parent)
{
    ReaderFocus::table(this);
}

void ReaderTableView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Without focus the change skips QTableView's own step and goes to the item-view base, so the
    // current index still moves.
    if (hasFocus())
        QTableView::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
}
