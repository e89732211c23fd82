/*
 * Holds the point table, one mark per item and the loaded file's name, and emits changed once
 * after each whole operation so views redraw once. Loading, uploading and restoring replace the
 * marks wholesale; typing and marking differences touch only the named items.
 */
#include "model/PointTableModel.h"

void PointTableModel::setValue(int item, qint16 value)
{
    m_table.setValue(item, value);
    m_marks.at(std::size_t(item)) = Mark::None;
    Q_EMIT changed();
}

void PointTableModel::load(const PointTable &table, const QString &fileTitle)
{
    // Copies items 1 to 50 only, so slots 0, 51 and 52 keep what this model already held.
    for (int item = PointTable::kFirstItem; item <= PointTable::kLastItem; ++item)
        m_table.setValue(item, table.value(item));
    m_marks.fill(Mark::None);
    m_fileTitle = fileTitle;
    Q_EMIT changed();
}

void PointTableModel::setFileTitle(const QString &fileTitle)
{
    m_fileTitle = fileTitle;
    Q_EMIT changed();
}

void PointTableModel::applyUpload(const UploadValues &values)
{
    for (int item = PointTable::kFirstItem; item <= PointTable::kLastItem; ++item) {
        const std::optional<qint16> &v = values.at(std::size_t(item));
        if (v)
            m_table.setValue(item, *v);
        // An item the upload did not read keeps its old value but becomes Unconfirmed; two such
        // items give unconfirmedCount 2.
        m_marks.at(std::size_t(item)) = v ? Mark::None : Mark::Unconfirmed;
    }
    m_fileTitle.clear();
    Q_EMIT changed();
}

int PointTableModel::unconfirmedCount() const
{
    int count = 0;
    for (Mark m : m_marks)
        count += m == Mark::Unconfirmed ? 1 : 0;
    return count;
}

void PointTableModel::markDifferences(const QList<int> &items)
{
    // Marks are only added here: items not in the list keep their marks.
    for (int item : items)
        m_marks.at(std::size_t(item)) = Mark::Differs;
    Q_EMIT changed();
}

void PointTableModel::restore(const State &state)
{
    m_table = state.table;
    m_marks = state.marks;
    m_fileTitle = state.fileTitle;
    Q_EMIT changed();
}
