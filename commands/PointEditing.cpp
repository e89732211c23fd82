/*
 * Opens the set-value dialog for one table item and writes back what the operator accepts. edit
 * checks the item and prepares the dialog's limits and texts through PrepareValueEntry. It passes
 * the dialog any key typed on the cell, then on acceptance stores the text in the view and the
 * value in the model. The selected item and the limits stay in members after the dialog closes.
 */
#include "commands/PointEditing.h"

#include "display/PointTableView.h"
#include "entry/Setting_Disp.h"
#include "model/PointTable.h"
#include "model/PointTableModel.h"
#include "platform/MessageCatalogue.h"

#include <QLabel>

bool PointEditing::edit(int item, PointTableModel &points, PointTableView &view, Prompter &prompter,
                        Beeper &beeper, QWidget *parent, QChar firstKey)
{
    // Items outside kFirstItem to kLastItem open nothing and return false.
    if (item < PointTable::kFirstItem || item > PointTable::kLastItem)
        return false;
    m_selectedItem = item;
    Setting_Disp dialog(prompter, beeper, parent);
    PrepareValueEntry(dialog, view.cellText(item));
    // Items up to kPointsPerAxis are captioned as inputs, later ones as outputs, each with the
    // item's name.
    dialog.setItemName(MessageCatalogue::text(item <= PointTable::kPointsPerAxis
                                                  ? MessageId::InputItem
                                                  : MessageId::OutputItem)
                           .arg(PointTable::itemName(item)));
    // The new-value field starts empty, so the first key begins a fresh entry.
    dialog.change_data()->setText(QString());
    // The minus key on a cell means a negative value: kept for the digits that follow, where
    // in the dialog the sign key negates the digits already typed.
    if (firstKey == QLatin1Char('-'))
        dialog.startNegative();
    else if (!firstKey.isNull())
        dialog.Disp_setdata_KeyPress(firstKey);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    view.setCellText(m_selectedItem, dialog.acceptedText());
    // The accepted value is stored as 16 bits, within the table's limits set in PrepareValueEntry.
    points.setValue(m_selectedItem, static_cast<qint16>(dialog.acceptedValue()));
    return true;
}

void PointEditing::PrepareValueEntry(Setting_Disp &dialog, const QString &currentText)
{
    // Every item gets the same table-wide limits, kept in members for the getters.
    m_editUpperLimit = PointTable::kHighestValue;
    m_editLowerLimit = PointTable::kLowestValue;
    dialog.setLimits(m_editLowerLimit, m_editUpperLimit);
    dialog.Now_data()->setText(currentText);
    // The range text is the lowest value, " to ", then the highest, both in PointTable's format.
    dialog.Limit_data()->setText(PointTable::formatValue(m_editLowerLimit) +
                                 QStringLiteral(" to ") +
                                 PointTable::formatValue(m_editUpperLimit));
}
