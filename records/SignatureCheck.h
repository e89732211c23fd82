#pragma once

#include <QString>

// What walking the chain of signatures found.
struct SignatureCheck {
    enum class Fault {
        None,
        ContentChanged,  // its fields no longer give its content hash
        LinkBroken,      // its previous hash is not the hash of the signature before it
        HashChanged,     // its own hash does not follow from the two
        WrongRecord,     // its record hash is not the hash of the record it names
        DatabaseError,   // the walk itself failed
    };
    Fault fault = Fault::None;
    qint64 checked = 0;  // signatures that matched before the first that does not
    qint64 signatureId = 0;
    qint64 recordId = 0;
    QString error;  // the database's words for DatabaseError

    bool ok() const { return fault == Fault::None; }
};
