/*
 * Runs history queries on a worker thread. The constructor starts m_thread and moves a bare
 * QObject onto it. Each request takes a ticket, then posts a lambda to that object. The lambda
 * builds the RecordKeeper from the config on first use, asks it for the history store, and posts
 * the answer back to the reader's thread, where the matching signal is emitted with the same
 * ticket.
 */
#include "records/RecordReader.h"

#include "records/RecordKeeper.h"

RecordReader::RecordReader(RecordConfig config, QObject *parent)
    : QObject(parent),
      m_config(std::move(config))
{
    m_thread.setObjectName(QStringLiteral("history"));
    // The worker has no parent, so it can move to another thread; it is deleted only after the
    // thread has stopped.
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

RecordReader::~RecordReader()
{
    // The connections are closed on the thread that opened them.
    QMetaObject::invokeMethod(
        m_worker, [this] { m_keeper.reset(); }, Qt::BlockingQueuedConnection);
    // The blocking reset runs after any lambdas queued earlier, so the keeper is dropped on its
    // own thread before the event loop ends; once wait returns, nothing can still run on m_worker.
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

quint64 RecordReader::list(const RecordFilter &filter)
{
    // Tickets are counted on the caller's thread and start at 1; callers match each signal's
    // ticket to their request.
    const quint64 ticket = m_nextTicket++;
    QMetaObject::invokeMethod(m_worker, [this, ticket, filter] {
        if (!m_keeper)
            m_keeper = std::make_unique<RecordKeeper>(m_config);
        QString error;
        QList<JobRecord> records;
        if (RecordStore *store = m_keeper->history(&error)) {
            records = store->list(filter);
            error = store->lastError();
        }
        // The reader lives on the caller's thread, so this call is queued there, and the signal
        // fires on that thread rather than the worker's.
        QMetaObject::invokeMethod(
            this, [this, ticket, records, error] { Q_EMIT listed(ticket, records, error); });
    });
    return ticket;
}

quint64 RecordReader::find(qint64 id)
{
    const quint64 ticket = m_nextTicket++;
    QMetaObject::invokeMethod(m_worker, [this, ticket, id] {
        if (!m_keeper)
            m_keeper = std::make_unique<RecordKeeper>(m_config);
        QString error;
        std::optional<JobRecord> record;
        if (RecordStore *store = m_keeper->history(&error)) {
            record = store->find(id);
            error = store->lastError();
        }
        QMetaObject::invokeMethod(
            this, [this, ticket, record, error] { Q_EMIT found(ticket, record, error); });
    });
    return ticket;
}

quint64 RecordReader::countLineRuns(const QString &fileSha256, const PointTable &table,
                                    qint64 afterId)
{
    const quint64 ticket = m_nextTicket++;
    QMetaObject::invokeMethod(m_worker, [this, ticket, fileSha256, table, afterId] {
        if (!m_keeper)
            m_keeper = std::make_unique<RecordKeeper>(m_config);
        QString error;
        RecordStore::LineRuns runs;
        if (RecordStore *store = m_keeper->history(&error)) {
            const std::optional<RecordStore::LineRuns> counted =
                store->countLineRuns(fileSha256, table, afterId);
            if (counted)
                runs = *counted;
            else
                error = store->lastError();
        }
        QMetaObject::invokeMethod(
            this, [this, ticket, runs, error] { Q_EMIT lineRunsCounted(ticket, runs, error); });
    });
    return ticket;
}
