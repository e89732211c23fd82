#pragma once

#include <QMetaType>
#include <QString>

// Where a job's record ended up, and why not where it should have.
struct StoreResult {
    enum class Place {
        Local,    // the local SQLite database (no shared server set)
        Shared,   // the shared PostgreSQL database
        Spooled,  // the local spool: the shared database could not be reached
        Nowhere,  // not stored at all
    };
    Place place = Place::Nowhere;
    qint64 id = 0;  // in the database it went to
    QString uuid;
    QString sha256;                 // the record's hash in the chain of the database it went to
    QString reason;                 // the database's words when it did not go where it should
    qint64 commitMicroseconds = 0;  // from the call to the commit, for the benchmark

    bool stored() const { return place != Place::Nowhere; }
};

Q_DECLARE_METATYPE(StoreResult)
