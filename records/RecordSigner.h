#pragma once

#include "records/RecordConfig.h"
#include "records/RecordSignature.h"
#include "records/SignResult.h"

#include <QString>

// Signs a record on the shared server as a given login, over the connection and TLS settings of
// Records/Database; holds nothing between calls. Each call opens its own connection on the
// calling thread and closes it before it returns.
class RecordSigner {
public:
    // As `login` with `password` (a reviewer at the site, who typed it): both required; the
    // password is used for this connection only and never read from ~/.pgpass or PGPASSWORD.
    // recordSha256: the record's sha256 (hex) that the signer saw; the server refuses any other.
    static SignResult sign(const RecordConfig &config, const QString &login,
                           const QString &password, qint64 recordId, const QString &recordSha256,
                           RecordSignature::Meaning meaning, const QString &comment);
    // As the login of the settings, its password where libpq finds it (~/.pgpass, PGPASSWORD,
    // a client certificate): kurvix7-cli history sign. A null recordSha256 signs the record as
    // it is stored now (still refused when it no longer matches its hashes).
    static SignResult signAsSettingsLogin(const RecordConfig &config, qint64 recordId,
                                          RecordSignature::Meaning meaning, const QString &comment,
                                          const QString &recordSha256 = {});
};
