/*
 * Serves the history list to a table view one page at a time. setFilter clears the rows and asks
 * for the first page, and the view's fetchMore asks for the next page below the last row's id.
 * onListed appends an answer only when its ticket is the one in flight. A page shorter than the
 * limit, or an error, stops further fetching until the next setFilter.
 */
#include "history/HistoryModel.h"

#include "history/HistoryTexts.h"
#include "records/RecordReader.h"

#include <QBrush>
#include <QColor>

HistoryModel::HistoryModel(RecordReader &reader, QObject *parent)
    : QAbstractTableModel(parent),
      m_reader(reader)
{
    connect(&m_reader, &RecordReader::listed, this, &HistoryModel::onListed);
}

void HistoryModel::setFilter(const RecordFilter &filter)
{
    beginResetModel();
    m_filter = filter;
    m_filter.limit = kPageSize;
    m_filter.beforeId = 0;
    m_rows.clear();
    m_atEnd = false;
    m_error.clear();
    // Clearing the ticket lets the first page start even while an older page is still out; that
    // older page's late answer then no longer matches and is dropped.
    m_ticket = 0;
    endResetModel();
    fetchMore();
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int HistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const JobRecord &r = m_rows.at(index.row());
    // Red outcome text for an unreadable record and for any outcome other than Ok.
    if (role == Qt::ForegroundRole && index.column() == Outcome &&
        (r.unreadable || r.outcome != JobRecord::Outcome::Ok))
        return QBrush(QColor(0xc0, 0, 0));
    // The record id, whatever the column.
    if (role == Qt::UserRole)
        return r.id;
    if (role != Qt::DisplayRole)
        return {};
    if (r.unreadable)
        // Nothing of it but that it cannot be read: no default stands in for a stored value.
        return index.column() == Outcome ? HistoryTexts::text(HistoryTexts::kMsgUnreadableWord)
                                         : QVariant();
    switch (index.column()) {
    case Time:
        return HistoryTexts::time(r.time);
    case Operation:
        return HistoryTexts::operation(r.operation);
    case Port:
        return r.port;
    case Tag:
        return r.tag;
    case Model:
        return r.modelCode ? QVariant(*r.modelCode) : QVariant();
    case Outcome:
        return HistoryTexts::outcome(r.outcome);
    default:
        return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section < m_rows.size() ? QVariant(m_rows.at(section).id) : QVariant();
    static constexpr MessageId kHeadings[ColumnCount]{
        HistoryTexts::kMsgTime, HistoryTexts::kMsgOperation, HistoryTexts::kMsgPort,
        HistoryTexts::kMsgTag,  HistoryTexts::kMsgModel,     HistoryTexts::kMsgOutcome};
    return section >= 0 && section < ColumnCount ? HistoryTexts::text(kHeadings[section])
                                                 : QVariant();
}

bool HistoryModel::canFetchMore(const QModelIndex &parent) const
{
    // Allows at most one page in flight. Fetching stays stopped after the end or an error until
    // setFilter clears them.
    return !parent.isValid() && !m_atEnd && m_ticket == 0 && m_error.isEmpty();
}

void HistoryModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    RecordFilter page = m_filter;
    // The list runs newest first, so the next page holds ids below the last one shown: if the last
    // row has id 801, the next page asks for records before 801.
    page.beforeId = m_rows.isEmpty() ? 0 : m_rows.constLast().id;
    m_ticket = m_reader.list(page);
}

void HistoryModel::onListed(quint64 ticket, const QList<JobRecord> &records, const QString &error)
{
    if (ticket != m_ticket)
        return;
    m_ticket = 0;
    m_error = error;
    if (!error.isEmpty()) {
        m_atEnd = true;
        Q_EMIT pageLoaded(0, error);
        return;
    }
    // A full page of 200 may have more records behind it, while a page of 137 ends the list. When
    // the total is an exact multiple of 200, one more empty page is needed to set the end.
    m_atEnd = records.size() < m_filter.limit;
    if (!records.isEmpty()) {
        // With 200 rows already listed, a page of 200 inserts rows 200 to 399.
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + records.size() - 1));
        m_rows.append(records);
        endInsertRows();
    }
    Q_EMIT pageLoaded(int(records.size()), QString());
}
