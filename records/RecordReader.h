#pragma once

#include "records/JobRecord.h"
#include "records/RecordConfig.h"
#include "records/RecordFilter.h"
#include "records/RecordStore.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <memory>
#include <optional>

class RecordKeeper;

// Reads the history on a thread of its own, so a slow shared server never holds up the caller's
// thread (the window's); each answer comes back as a signal on the caller's thread.
class RecordReader : public QObject {
    Q_OBJECT
public:
    explicit RecordReader(RecordConfig config, QObject *parent = nullptr);
    ~RecordReader() override;

    // Each returns at once with a ticket; the answer follows with the same ticket.
    quint64 list(const RecordFilter &filter);
    quint64 find(qint64 id);
    // The runs of a line job after record `afterId` (RecordStore::countLineRuns).
    quint64 countLineRuns(const QString &fileSha256, const PointTable &table, qint64 afterId);

Q_SIGNALS:
    // error: the database's words when the listing failed (records then empty).
    void listed(quint64 ticket, const QList<JobRecord> &records, const QString &error);
    void found(quint64 ticket, const std::optional<JobRecord> &record, const QString &error);
    void lineRunsCounted(quint64 ticket, const RecordStore::LineRuns &runs, const QString &error);

private:
    QThread m_thread;
    QObject *m_worker = nullptr;             // lives on m_thread
    std::unique_ptr<RecordKeeper> m_keeper;  // made, used and dropped on m_thread only
    RecordConfig m_config;
    quint64 m_nextTicket = 1;
};
