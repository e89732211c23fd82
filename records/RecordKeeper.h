#pragma once

#include "records/RecordConfig.h"
#include "records/RecordStore.h"
#include "records/StoreResult.h"

#include <memory>

// Where each record goes: the shared server when one is set and answers, else the local spool;
// the local database when no server is set. Opens its databases on first use, on the thread
// that uses it.
class RecordKeeper {
public:
    struct PushResult {
        int pushed = 0;     // moved to the shared database
        int remaining = 0;  // still in the spool
        QString error;      // why the push stopped
        // Spool numbers of records kept back: their content no longer matches the hash stored
        // with it, or their columns cannot be read. They stay in the spool, untouched.
        QList<qint64> changed;
    };

    explicit RecordKeeper(RecordConfig config);
    ~RecordKeeper();

    // To the shared server when it answers, after what waited in the spool for it; else to the
    // spool.
    StoreResult store(JobRecord record);
    // Moves the spool's records to the shared database, oldest first, each exactly once; a
    // record whose stored content does not match its stored content hash stays behind.
    PushResult push();
    // Records waiting in the spool; 0 when there is no spool file.
    qint64 spooled();
    // The database the history reads: the shared one when set, else the local one. Null with
    // error set when it cannot be opened.
    RecordStore *history(QString *error);
    const RecordConfig &config() const { return m_config; }

private:
    RecordStore *openShared(QString *error);
    RecordStore *openLocal(RecordStore &store, const QString &path, QString *error);

    RecordConfig m_config;
    RecordStore m_shared;
    RecordStore m_local;
    RecordStore m_spool;
    // The spool may hold records for the server: unknown at the start, so looked at once.
    bool m_spoolMayHold = true;
};
