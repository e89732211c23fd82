#pragma once

#include "records/RecordSignature.h"
#include "records/SignResult.h"
#include "records/SignatureCheck.h"

#include <QString>

// The words of signatures, English or Japanese by the catalogue's language: a signature's line
// ("Approved by k_sato, 2027-01-12 09:14 UTC"), its meaning, why a signing was refused, what the
// check of the signatures found.
class SignatureText {
public:
    static QString meaning(RecordSignature::Meaning meaning);
    // "Approved by k_sato, 2027-01-12 09:14 UTC"; the comment apart (comment()).
    static QString line(const RecordSignature &signature);
    // "Comment: ..."; empty when it has none.
    static QString comment(const RecordSignature &signature);
    // Why the signing did not happen, one sentence, the server's words after it where useful.
    static QString refusal(const SignResult &result);
    // "signature 3 (record 12): content changed"; empty when the check found nothing.
    static QString fault(const SignatureCheck &check);
    // The heading of a record's signatures ("Signatures").
    static QString heading();
    // "No signatures".
    static QString none();
    // "and 3 more signatures (history show)", where a page has no room for them.
    static QString more(int count);
};
