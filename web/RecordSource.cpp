#include "web/RecordSource.h"

#include <QAtomicInteger>
#include <map>
#include <memory>

namespace {

QAtomicInteger<quint64> g_sources{1};

// Each thread's stores, by the source they belong to.
std::map<quint64, std::unique_ptr<RecordStore>> &threadStores()
{
    thread_local std::map<quint64, std::unique_ptr<RecordStore>> stores;
    return stores;
}

}  // namespace

RecordSource::RecordSource(RecordConfig config)
    : m_config(std::move(config)),
      m_serial(g_sources.fetchAndAddRelaxed(1))
{
}

// A worker thread's stores outlive no source: the server's threads end before it.
RecordSource::~RecordSource() { threadStores().erase(m_serial); }

RecordStore *RecordSource::store(QString *error)
{
    std::unique_ptr<RecordStore> &slot = threadStores()[m_serial];
    if (slot && slot->isOpen())
        return slot.get();
    slot = std::make_unique<RecordStore>();
    bool opened = false;
    if (m_config.server) {
        opened = slot->openServer(*m_config.server);
    } else if (!m_config.settingError.isEmpty()) {
        // A setting that names a server badly: never the local file in its place.
        if (error)
            *error = m_config.settingError;
        slot.reset();
        return nullptr;
    } else {
        opened = slot->openSqlite(m_config.sqlitePath, m_config.sqliteMaxPages);
    }
    if (!opened) {
        if (error)
            *error = slot->lastError();
        slot.reset();
        return nullptr;
    }
    return slot.get();
}

void RecordSource::dropStore() { threadStores().erase(m_serial); }
