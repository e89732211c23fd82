#pragma once

#include "records/RecordConfig.h"
#include "records/RecordStore.h"

#include <QString>

// The records database of the settings, one connection for each thread that asks (a Qt SQL
// connection belongs to the thread that made it), opened on first use and opened again after
// a failure. Read only: the site never stores, pushes or recovers records.
class RecordSource {
public:
    explicit RecordSource(RecordConfig config);
    ~RecordSource();
    RecordSource(const RecordSource &) = delete;
    RecordSource &operator=(const RecordSource &) = delete;

    // This thread's store, or null with the reason.
    RecordStore *store(QString *error);
    // The last query on this thread's store failed: it is closed and made again next time.
    void dropStore();
    const RecordConfig &config() const { return m_config; }
    bool onServer() const { return m_config.server.has_value(); }

private:
    RecordConfig m_config;
    quint64 m_serial;  // tells this source's stores apart from an earlier one's on a thread
};
