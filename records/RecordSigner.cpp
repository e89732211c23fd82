#include "records/RecordSigner.h"

#include "records/RecordStore.h"

namespace {

using Status = SignResult::Status;

// PostgreSQL's SQLSTATE for a right the login does not have.
constexpr char kInsufficientPrivilege[] = "42501";

// Why the connection was not made: the login or password, or the server itself.
Status connectFailure(const QString &error)
{
    for (const char *said : {"authentication failed", "no pg_hba.conf entry", "password", "role \"",
                             "not permitted to log in"}) {
        if (error.contains(QLatin1String(said), Qt::CaseInsensitive))
            return Status::LoginRefused;
    }
    return Status::Unreachable;
}

bool denied(const RecordStore &store)
{
    return store.lastErrorCode() == QLatin1String(kInsufficientPrivilege) ||
           store.lastError().contains(QLatin1String("permission denied"));
}

SignResult signAs(const RecordConfig &config, const std::optional<QString> &login,
                  const QString &password, qint64 recordId, const QString &recordSha256,
                  RecordSignature::Meaning meaning, const QString &comment)
{
    SignResult result;
    result.recordId = recordId;
    const auto fail = [&result](Status status, const QString &detail = {}) {
        result.status = status;
        result.detail = detail;
        return result;
    };
    if (!config.server) {
        // A setting that names a server it cannot use is not the local file's case.
        return config.settingError.isEmpty() ? fail(Status::NeedsServer)
                                             : fail(Status::DatabaseError, config.settingError);
    }
    if (meaning == RecordSignature::Meaning::Rejected && comment.trimmed().isEmpty())
        return fail(Status::CommentRequired);
    if (comment.size() > RecordSignature::kMaxComment)
        return fail(Status::CommentTooLong);
    RecordConfig::Server server = *config.server;
    if (login) {
        if (login->isEmpty() || password.isEmpty())
            return fail(Status::LoginRequired);
        server.user = *login;
    }
    RecordStore store;
    if (!store.openServer(server, password))
        return fail(connectFailure(store.lastError()), store.lastError());
    if (!store.hasSignatures())
        return fail(Status::NotUpgraded);
    const std::optional<JobRecord> record = store.find(recordId);
    if (!record) {
        if (store.lastError().isEmpty())
            return fail(Status::NoSuchRecord);
        return fail(denied(store) ? Status::NotReviewer : Status::DatabaseError, store.lastError());
    }
    // What is signed is what the chain holds: a record changed behind the program is not.
    if (record->unreadable || record->computeContentSha256() != record->contentSha256 ||
        JobRecord::chainSha256(record->prevSha256, record->contentSha256) != record->sha256)
        return fail(Status::RecordAltered);
    if (!recordSha256.isNull() && recordSha256.trimmed().toLower() != record->sha256)
        return fail(Status::WrongSha256);
    RecordSignature signature;
    signature.recordId = recordId;
    signature.recordSha256 = record->sha256;
    signature.meaning = meaning;
    signature.comment = comment;
    if (!store.appendSignature(signature)) {
        if (denied(store))
            return fail(Status::NotReviewer, store.lastError());
        // The record's hash checked again by the server, under its lock.
        if (store.lastError().contains(QLatin1String("record_sha256 is not")))
            return fail(Status::WrongSha256, store.lastError());
        return fail(Status::DatabaseError, store.lastError());
    }
    result.status = Status::Signed;
    result.signature = signature;
    return result;
}

}  // namespace

SignResult RecordSigner::sign(const RecordConfig &config, const QString &login,
                              const QString &password, qint64 recordId, const QString &recordSha256,
                              RecordSignature::Meaning meaning, const QString &comment)
{
    // A hash is what binds the reviewer's signature to what the reviewer saw: none is none.
    return signAs(config, login, password, recordId,
                  recordSha256.isNull() ? QStringLiteral("") : recordSha256, meaning, comment);
}

SignResult RecordSigner::signAsSettingsLogin(const RecordConfig &config, qint64 recordId,
                                             RecordSignature::Meaning meaning,
                                             const QString &comment, const QString &recordSha256)
{
    return signAs(config, std::nullopt, QString(), recordId, recordSha256, meaning, comment);
}
