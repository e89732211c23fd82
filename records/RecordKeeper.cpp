#include "records/RecordKeeper.h"

#include <QElapsedTimer>
#include <QFileInfo>

RecordKeeper::RecordKeeper(RecordConfig config)
    : m_config(std::move(config))
{
}

RecordKeeper::~RecordKeeper() = default;

RecordStore *RecordKeeper::openLocal(RecordStore &store, const QString &path, QString *error)
{
    if (store.isOpen() || store.openSqlite(path, m_config.sqliteMaxPages))
        return &store;
    if (error)
        *error = store.lastError();
    return nullptr;
}

RecordStore *RecordKeeper::openShared(QString *error)
{
    if (!m_config.settingError.isEmpty()) {
        if (error)
            *error = m_config.settingError;
        return nullptr;
    }
    if (m_shared.isOpen() || m_shared.openServer(*m_config.server))
        return &m_shared;
    if (error)
        *error = m_shared.lastError();
    return nullptr;
}

RecordStore *RecordKeeper::history(QString *error)
{
    if (m_config.server || !m_config.settingError.isEmpty())
        return openShared(error);
    return openLocal(m_local, m_config.sqlitePath, error);
}

StoreResult RecordKeeper::store(JobRecord record)
{
    QElapsedTimer clock;
    clock.start();
    StoreResult result;
    result.uuid = record.uuid;
    const auto done = [&](StoreResult::Place place) {
        result.place = place;
        result.id = record.id;
        result.sha256 = record.sha256;
        result.commitMicroseconds = clock.nsecsElapsed() / 1000;
        return result;
    };
    const bool shared = m_config.server || !m_config.settingError.isEmpty();
    if (!shared) {
        QString error;
        RecordStore *local = openLocal(m_local, m_config.sqlitePath, &error);
        if (local && local->append(record))
            return done(StoreResult::Place::Local);
        result.reason = local ? local->lastError() : error;
        // A failed connection is opened afresh next time.
        m_local.close();
        return result;
    }
    QString sharedError;
    if (RecordStore *server = openShared(&sharedError)) {
        // A server answers (again, perhaps a standby promoted meanwhile): what waited in the
        // spool goes first, so the shared chain keeps the jobs' order.
        if (m_spoolMayHold)
            m_spoolMayHold = push().remaining > 0;
        if (server->append(record))
            return done(StoreResult::Place::Shared);
        sharedError = server->lastError();
        // The server may have gone: connect again for the next record.
        m_shared.close();
    }
    QString spoolError;
    RecordStore *spool = openLocal(m_spool, m_config.spoolPath, &spoolError);
    if (spool && spool->append(record)) {
        m_spoolMayHold = true;
        result.reason = sharedError;
        return done(StoreResult::Place::Spooled);
    }
    result.reason =
        QStringLiteral("%1; spool: %2").arg(sharedError, spool ? spool->lastError() : spoolError);
    m_spool.close();
    return result;
}

qint64 RecordKeeper::spooled()
{
    if (!QFileInfo::exists(m_config.spoolPath))
        return 0;
    RecordStore *spool = openLocal(m_spool, m_config.spoolPath, nullptr);
    return spool ? spool->count().value_or(0) : 0;
}

RecordKeeper::PushResult RecordKeeper::push()
{
    PushResult result;
    if (!m_config.server && m_config.settingError.isEmpty()) {
        result.remaining = int(spooled());
        return result;
    }
    if (!QFileInfo::exists(m_config.spoolPath))
        return result;
    RecordStore *spool = openLocal(m_spool, m_config.spoolPath, &result.error);
    if (!spool)
        return result;
    RecordStore *server = openShared(&result.error);
    if (!server) {
        result.remaining = int(spool->count().value_or(0));
        return result;
    }
    QList<JobRecord> waiting;
    if (!spool->forEach([&waiting, &result](const JobRecord &r, bool readable) {
            // The shared database takes the record as it was hashed when the job ended, or not
            // at all: appending would give changed content a fresh, valid-looking hash.
            if (readable && r.computeContentSha256() == r.contentSha256)
                waiting << r;
            else
                result.changed << r.id;
            return true;
        })) {
        result.error = spool->lastError();
        return result;
    }
    const int keptBack = int(result.changed.size());
    result.remaining = keptBack;
    for (int i = 0; i < waiting.size(); ++i) {
        JobRecord r = waiting.at(i);
        // The shared chain gets its own links; the content and its hash stay as recorded.
        if (!server->append(r)) {
            result.error = server->lastError();
            result.remaining = keptBack + int(waiting.size() - i);
            m_shared.close();
            return result;
        }
        // Appended or found there already; either way it leaves the spool now.
        if (!spool->remove(r.uuid)) {
            result.error = spool->lastError();
            result.remaining = keptBack + int(waiting.size() - i);
            return result;
        }
        ++result.pushed;
    }
    return result;
}
