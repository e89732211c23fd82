#pragma once

#include "records/JobRecord.h"
#include "records/RecordConfig.h"
#include "records/RecordKeeper.h"
#include "records/StoreResult.h"

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

// Stores job records on a thread of its own, so the caller's thread (the window's) never waits
// for a database; each result comes back as a signal on the caller's thread.
class RecordWriter : public QObject {
    Q_OBJECT
public:
    explicit RecordWriter(RecordConfig config, QObject *parent = nullptr);
    // Stores what was submitted before it returns.
    ~RecordWriter() override;

    // Returns at once; stored() follows with the same ticket. afterStore runs on the writer's
    // thread right after the store, before the program can end: the journal entry goes there.
    quint64 submit(const JobRecord &record,
                   std::function<void(const StoreResult &)> afterStore = {});
    // Moves the spool's records to the shared database, after what was submitted before;
    // pushed() follows.
    void push();
    // Runs work on the writer's thread, in order with the records submitted.
    void run(std::function<void()> work);
    // Records submitted whose result has not come back yet.
    int pending() const { return m_pending; }

Q_SIGNALS:
    void stored(quint64 ticket, const StoreResult &result);
    void pushed(const RecordKeeper::PushResult &result);

private:
    RecordConfig m_config;
    QThread m_thread;
    QObject *m_worker = nullptr;             // lives on m_thread
    std::unique_ptr<RecordKeeper> m_keeper;  // made, used and dropped on m_thread only
    quint64 m_nextTicket = 1;
    int m_pending = 0;
};
