#pragma once

#include <QString>

// What walking a database's chain of records found.
struct ChainCheck {
    enum class Fault {
        None,
        ContentChanged,  // the record's fields no longer give its content hash
        LinkBroken,      // its previous-record hash is not the hash of the record before it
        HashChanged,     // its own hash does not follow from the two
        Unreadable,      // a column does not hold what the program writes
        DatabaseError,   // the walk itself failed
    };
    Fault fault = Fault::None;
    qint64 checked = 0;  // records that matched before the first that does not
    qint64 recordId = 0;
    QString uuid;
    QString error;  // the database's words for DatabaseError

    bool ok() const { return fault == Fault::None; }
};
