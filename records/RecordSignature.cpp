/*
 * Maps each signature meaning to its lowercase word and back through one table, and formats times
 * as UTC text with milliseconds. It builds the length-prefixed byte string whose SHA-256 is the
 * signature's content hash. toJson writes meaning and signedAt through the same word and timeText
 * helpers that canonicalContent uses, so the JSON text matches what was hashed.
 */
#include "records/RecordSignature.h"

#include <QCryptographicHash>

namespace {

struct MeaningWord {
    RecordSignature::Meaning meaning;
    const char *word;
};
// The one table that word, meaningFrom and meanings all walk; its order is the order meanings()
// returns, so a meaning added here reaches all three.
constexpr MeaningWord kMeanings[] = {
    {RecordSignature::Meaning::Reviewed, "reviewed"},
    {RecordSignature::Meaning::Approved, "approved"},
    {RecordSignature::Meaning::Rejected, "rejected"},
};

}  // namespace

QString RecordSignature::word(Meaning meaning)
{
    for (const MeaningWord &m : kMeanings) {
        if (m.meaning == meaning)
            return QString::fromLatin1(m.word);
    }
    // A Meaning absent from the table gives a null QString rather than failing.
    return {};
}

std::optional<RecordSignature::Meaning> RecordSignature::meaningFrom(const QString &word)
{
    for (const MeaningWord &m : kMeanings) {
        // Exact, case-sensitive match: "Approved" or "approved " gives nullopt.
        if (word == QLatin1String(m.word))
            return m.meaning;
    }
    return std::nullopt;
}

QList<RecordSignature::Meaning> RecordSignature::meanings()
{
    QList<Meaning> all;
    for (const MeaningWord &m : kMeanings)
        all << m.meaning;
    return all;
}

QString RecordSignature::timeText(const QDateTime &time)
{
    // A time of 10:14:03.12 at UTC+1 gives "…T09:14:03.120Z"; milliseconds always take three
    // digits.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QByteArray RecordSignature::canonicalContent() const
{
    // Length-prefixed fields: no escaping to agree on between C++, SQL and Python.
    const std::pair<const char *, QString> fields[] = {
        {"record_id", QString::number(recordId)},
        {"record_sha256", recordSha256},
        {"meaning", word(meaning)},
        {"comment", comment},
        {"signer", signer},
        {"signed_at", timeText(signedAt)},
    };
    QByteArray bytes;
    // Each line is name, '=', the value's UTF-8 byte count, ':', the value and '\n'. A comment
    // "ok" gives "comment=2:ok\n", and "é" also gives length 2, because the count is of UTF-8
    // bytes and not of characters.
    for (const auto &[name, value] : fields) {
        const QByteArray utf8 = value.toUtf8();
        bytes += name;
        bytes += '=';
        bytes += QByteArray::number(utf8.size());
        bytes += ':';
        bytes += utf8;
        bytes += '\n';
    }
    return bytes;
}

QString RecordSignature::computeContentSha256() const
{
    // toHex gives lowercase hex, 64 characters for SHA-256.
    return QString::fromLatin1(
        QCryptographicHash::hash(canonicalContent(), QCryptographicHash::Sha256).toHex());
}

QJsonObject RecordSignature::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("record_id"), recordId);
    o.insert(QStringLiteral("record_sha256"), recordSha256);
    o.insert(QStringLiteral("meaning"), word(meaning));
    o.insert(QStringLiteral("comment"), comment);
    o.insert(QStringLiteral("signer"), signer);
    o.insert(QStringLiteral("signed_at"), timeText(signedAt));
    o.insert(QStringLiteral("content_sha256"), contentSha256);
    o.insert(QStringLiteral("prev_sha256"), prevSha256);
    o.insert(QStringLiteral("sha256"), sha256);
    return o;
}
