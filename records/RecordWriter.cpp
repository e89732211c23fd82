/*
 * Stores records on a thread of its own. The constructor starts the thread with a worker object
 * living there. submit, push and run queue closures to that worker, so they run in call order, and
 * each result is posted back to this object's thread as a signal. The RecordKeeper is made by the
 * first closure that needs it and dropped by the destructor's blocking call, so it is only touched
 * on the worker thread.
 */
#include "records/RecordWriter.h"

#include "records/RecordKeeper.h"

RecordWriter::RecordWriter(RecordConfig config, QObject *parent)
    : QObject(parent),
      m_config(std::move(config))
{
    m_thread.setObjectName(QStringLiteral("records"));
    // Made without a parent, since a QObject with a parent cannot be moved to another thread; it
    // is deleted by hand once the thread has stopped.
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

RecordWriter::~RecordWriter()
{
    // Queued after every submitted record, so those are stored first; the connections are
    // closed on the thread that opened them.
    QMetaObject::invokeMethod(
        m_worker, [this] { m_keeper.reset(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    // Joins the thread before m_worker is deleted.
    m_thread.wait();
    delete m_worker;
}

quint64 RecordWriter::submit(const JobRecord &record,
                             std::function<void(const StoreResult &)> afterStore)
{
    // The ticket and m_pending change only on this object's thread, and the decrement comes back
    // through the second queued call, so no lock is needed.
    const quint64 ticket = m_nextTicket++;
    ++m_pending;
    QMetaObject::invokeMethod(m_worker, [this, ticket, record, afterStore] {
        if (!m_keeper)
            m_keeper = std::make_unique<RecordKeeper>(m_config);
        const StoreResult result = m_keeper->store(record);
        if (afterStore)
            afterStore(result);
        QMetaObject::invokeMethod(this, [this, ticket, result] {
            --m_pending;
            Q_EMIT stored(ticket, result);
        });
    });
    return ticket;
}

void RecordWriter::run(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_worker, std::move(work));
}

void RecordWriter::push()
{
    QMetaObject::invokeMethod(m_worker, [this] {
        if (!m_keeper)
            m_keeper = std::make_unique<RecordKeeper>(m_config);
        const RecordKeeper::PushResult result = m_keeper->push();
        QMetaObject::invokeMethod(this, [this, result] { Q_EMIT pushed(result); });
    });
}
