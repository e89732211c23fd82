/*
 * Builds a read-only three-column table with one row per item from kFirstItem to kLastItem: the
 * item name, the file's value and the value read from the converter. A summary label sits above
 * the table. Rows the verdict marks Differs are tinted with differColor across all three cells,
 * and their items are collected in m_differences, whose count goes into the summary. The dialog
 * has only a Close button, which rejects.
 */
#include "display/CompareDialog.h"

#include "platform/MessageCatalogue.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

QColor CompareDialog::differColor() { return QColor(0xff, 0x9a, 0x9a); }

CompareDialog::CompareDialog(const QString &fileName, const PointTable &file,
                             const ReadValues &converter, const JobVerdict &verdict,
                             const QStringList &notRead, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CompareDialog"));
    setWindowTitle(MessageCatalogue::text(MessageId::CompareTitle) + QStringLiteral(" - ") +
                   fileName);
    // Row index is item - kFirstItem, so the table has exactly as many rows as items.
    const int rows = PointTable::kLastItem - PointTable::kFirstItem + 1;
    m_table = new QTableWidget(rows, 3, this);
    m_table->setHorizontalHeaderLabels(
        {MessageCatalogue::text(MessageId::Item),
         MessageCatalogue::text(MessageId::FileColumn) + QStringLiteral(": ") + fileName,
         MessageCatalogue::text(MessageId::LnzpColumn)});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    for (int item = PointTable::kFirstItem; item <= PointTable::kLastItem; ++item) {
        const int row = item - PointTable::kFirstItem;
        // The converter array is indexed by item number, not by row.
        const std::optional<qint16> read = converter.at(std::size_t(item));
        // Whether a row differs comes from the verdict alone; the two shown values are not
        // compared here.
        const bool differs = verdict.item(item) == ItemVerdict::Differs;
        auto *name = new QTableWidgetItem(PointTable::itemName(item));
        auto *fromFile = new QTableWidgetItem(file.FormatPointValue(item));
        auto *fromConverter =
            new QTableWidgetItem(read ? PointTable::formatValue(*read) : QStringLiteral("\u2014"));
        fromFile->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fromConverter->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (QTableWidgetItem *cell : {name, fromFile, fromConverter}) {
            if (differs)
                cell->setBackground(differColor());
        }
        m_table->setItem(row, 0, name);
        m_table->setItem(row, 1, fromFile);
        m_table->setItem(row, 2, fromConverter);
        // Filled in item order, so m_differences lists the differing items in ascending order.
        if (differs)
            m_differences << item;
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);

    QStringList summary{
        m_differences.isEmpty()
            ? MessageCatalogue::text(MessageId::NoDifference)
            : MessageCatalogue::text(MessageId::ValuesDiffer).arg(m_differences.size())};
    // The not-read lines follow a heading line, one per line under the count.
    if (!notRead.isEmpty())
        summary << MessageCatalogue::text(MessageId::NotRead) << notRead;
    m_summary = new QLabel(summary.join(QLatin1Char('\n')), this);
    m_summary->setObjectName(QStringLiteral("CompareSummary"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    resize(420, 560);
}
