#pragma once

#include "records/JobRecord.h"
#include "records/RecordFilter.h"

#include <QAbstractTableModel>
#include <QList>

class RecordReader;

// The history list, newest first, read a page at a time as the view scrolls: each page is one
// keyset query (id below the last row's) run on the reader's thread, so a million records open
// as fast as two hundred and the window never waits for the database.
class HistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time, Operation, Port, Tag, Model, Outcome, ColumnCount };
    static constexpr int kPageSize = 200;

    explicit HistoryModel(RecordReader &reader, QObject *parent = nullptr);

    // Starts over with another filter (its limit and beforeId are the model's).
    void setFilter(const RecordFilter &filter);
    const RecordFilter &filter() const { return m_filter; }
    const JobRecord &record(int row) const { return m_rows.at(row); }
    // A page has been asked for and not come back yet.
    bool fetching() const { return m_ticket != 0; }
    bool atEnd() const { return m_atEnd; }
    QString lastError() const { return m_error; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

Q_SIGNALS:
    // A page came in (rows: how many it held), or the reading failed (error not empty).
    void pageLoaded(int rows, const QString &error);

private:
    void onListed(quint64 ticket, const QList<JobRecord> &records, const QString &error);

    RecordReader &m_reader;
    RecordFilter m_filter;
    QList<JobRecord> m_rows;
    quint64 m_ticket = 0;  // the page in flight; answers to older tickets are dropped
    bool m_atEnd = false;
    QString m_error;
};
