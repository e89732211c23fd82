#include "model/PointTableModel.h"

void PointTableModel::setValue(int item, qint16 value)
{
    m_table.setValue(item, value);
    m_unconfirmed.at(std::size_t(item)) = false;
    Q_EMIT changed();
}

void PointTableModel::load(const PointTable &table)
{
    for (int item = PointTable::kFirstItem; item <= PointTable::kLastItem; ++item)
        m_table.setValue(item, table.value(item));
    m_unconfirmed.fill(false);
    Q_EMIT changed();
}

void PointTableModel::applyUpload(const UploadValues &values)
{
    for (int item = PointTable::kFirstItem; item <= PointTable::kLastItem; ++item) {
        const std::optional<qint16> &v = values.at(std::size_t(item));
        if (v)
            m_table.setValue(item, *v);
        m_unconfirmed.at(std::size_t(item)) = !v.has_value();
    }
    Q_EMIT changed();
}

int PointTableModel::unconfirmedCount() const
{
    int count = 0;
    for (bool marked : m_unconfirmed)
        count += marked ? 1 : 0;
    return count;
}
