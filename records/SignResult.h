#pragma once

#include "records/RecordSignature.h"

#include <QString>
#include <optional>

// What became of a request to sign a record. The words for the user are SignatureText's.
struct SignResult {
    enum class Status {
        Signed,           // stored; `signature` holds it as the server made it
        NeedsServer,      // the records are a local SQLite file: no signatures there
        NotUpgraded,      // the server's records database predates signatures (schema 2)
        LoginRequired,    // no login or no password given
        LoginRefused,     // the server refused the login or password
        Unreachable,      // the server could not be reached
        NotReviewer,      // the login may not sign (not in kurvix_reviewer)
        NoSuchRecord,     // no record with that number
        WrongSha256,      // the hash given is not the record's: signed nothing
        RecordAltered,    // the record's fields no longer give its hashes: signed nothing
        CommentRequired,  // rejected without a comment
        CommentTooLong,   // longer than RecordSignature::kMaxComment
        DatabaseError,    // anything else; `detail` has the server's words
    };
    Status status = Status::DatabaseError;
    qint64 recordId = 0;  // the record asked for
    std::optional<RecordSignature> signature;
    QString detail;  // the database's own words, where it said any (not for the user alone)

    bool ok() const { return status == Status::Signed; }
};
