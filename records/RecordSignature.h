#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

// One reviewer's signature of a record, as the shared server stored it: a row of its own that
// names the record and its hash, the meaning, the signer (the server's login) and the server's
// time, chained to the signature before it as the records are.
struct RecordSignature {
    enum class Meaning { Reviewed, Approved, Rejected };
    // Longest comment the server takes, in characters.
    static constexpr int kMaxComment = 2000;

    qint64 id = 0;
    qint64 recordId = 0;
    QString recordSha256;  // the record's chain hash (hex) when it was signed
    Meaning meaning = Meaning::Reviewed;
    QString comment;     // required for Rejected
    QString signer;      // the server's session_user
    QDateTime signedAt;  // the server's clock, UTC, milliseconds
    QString contentSha256;
    QString prevSha256;
    QString sha256;  // SHA-256 of prevSha256 || contentSha256 (hex texts)

    // "reviewed", "approved", "rejected": the words in the database, JSON and on the command line.
    static QString word(Meaning meaning);
    static std::optional<Meaning> meaningFrom(const QString &word);
    static QList<Meaning> meanings();
    // The time as it is hashed and given in JSON: 2027-01-12T09:14:03.120Z.
    static QString timeText(const QDateTime &time);

    // What content_sha256 covers, built the same way by the server: for each of record_id,
    // record_sha256, meaning, comment, signer, signed_at in that order,
    // "name=" + the value's length in UTF-8 bytes + ":" + the value + "\n".
    QByteArray canonicalContent() const;
    QString computeContentSha256() const;

    // The signature in full, as history --json gives it inside its record.
    QJsonObject toJson() const;
};

Q_DECLARE_METATYPE(RecordSignature)
