/*
 * Checks request parameters against a page's allowed keys and reads each value into a type. The
 * constructor keeps the pairs under a display-safe key and stops at the first unknown or repeated
 * key. Every typed reader goes through raw(), which decodes UTF-8 and refuses control characters
 * and over-long text before the reader applies its own form. Only the first failure's sentence is
 * kept. Once one is set every reader gives nothing, so a page can read all its parameters and
 * check error() once.
 */
#include "web/ParamReader.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// A stateless decoder handles each value on its own. Any invalid sequence sets hasError(), and the
// whole value is refused rather than repaired.
std::optional<QString> utf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// multiline lets only \n, \r and \t through. Control, format, unassigned and noncharacter code
// points are refused in either case.
bool hasControl(const QString &text, bool multiline = false)
{
    for (const QChar c : text) {
        if (multiline &&
            (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')))
            continue;
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Other_NotAssigned || c.isNonCharacter())
            return true;
    }
    return false;
}

// A key as it may be named in a message: printable ASCII of a sensible length, else "?".
QString shownKey(const QByteArray &key)
{
    // A key that is not UTF-8, is over 40 characters or holds a control character is shown as "?",
    // so messages never echo it.
    const std::optional<QString> text = utf8(key);
    if (!text || text->size() > 40 || hasControl(*text))
        return QStringLiteral("?");
    return *text;
}

}  // namespace

// Keys are compared in their shown form, so an odd key becomes "?" and fails as unknown. An empty
// `allowed` list refuses every parameter.
ParamReader::ParamReader(const Params &params, const QStringList &allowed, Language language)
    : m_language(language)
{
    for (const auto &p : params) {
        const QString key = shownKey(p.first);
        if (!allowed.contains(key)) {
            fail(say(WebText::UnknownParameter).arg(key));
            return;
        }
        // Duplicates are found by a linear scan of the keys kept so far.
        for (const auto &seen : m_params) {
            if (seen.first == key) {
                fail(say(WebText::RepeatedParameter).arg(key));
                return;
            }
        }
        // The value stays as bytes until a reader decodes it.
        m_params.append({key, p.second});
    }
}

// Only the first sentence is kept, so the message names the earliest problem.
void ParamReader::fail(const QString &sentence)
{
    if (m_error.isEmpty())
        m_error = sentence;
}

// An empty value counts as absent here too.
bool ParamReader::has(const QString &key) const
{
    for (const auto &p : m_params) {
        if (p.first == key && !p.second.isEmpty())
            return true;
    }
    return false;
}

// Only the first non-empty value of the key is read. The length counts QString units, so with the
// default 200, a 201-character value fails as TooLong.
std::optional<QString> ParamReader::raw(const QString &key, int maxLength, bool multiline)
{
    if (!ok())
        return std::nullopt;
    for (const auto &p : m_params) {
        if (p.first != key || p.second.isEmpty())
            continue;
        const std::optional<QString> text = utf8(p.second);
        if (!text) {
            fail(say(WebText::NotUtf8).arg(key));
            return std::nullopt;
        }
        if (hasControl(*text, multiline)) {
            fail(say(WebText::ControlCharacter).arg(key));
            return std::nullopt;
        }
        if (text->size() > maxLength) {
            fail(say(WebText::TooLong).arg(key).arg(maxLength));
            return std::nullopt;
        }
        return text;
    }
    return std::nullopt;
}

std::optional<QString> ParamReader::text(const QString &key, int maxLength, bool multiline)
{
    return raw(key, maxLength, multiline);
}

std::optional<qint64> ParamReader::integer(const QString &key, qint64 min, qint64 max)
{
    const std::optional<QString> value = raw(key);
    if (!value)
        return std::nullopt;
    // At most 18 digits, so toLongLong cannot overflow: 10^18 - 1 fits in qint64. A leading '+' or
    // a space is refused, while leading zeros are accepted ("007" gives 7).
    static const QRegularExpression digits(QStringLiteral("^-?[0-9]{1,18}$"));
    bool number = false;
    // When the pattern does not match, `number` stays false and the same out-of-range sentence is
    // given.
    const qint64 n = digits.match(*value).hasMatch() ? value->toLongLong(&number) : 0;
    if (!number || n < min || n > max) {
        fail(say(WebText::NotWholeNumber).arg(key).arg(min).arg(max));
        return std::nullopt;
    }
    return n;
}

std::optional<QDateTime> ParamReader::date(const QString &key)
{
    const std::optional<QString> value = raw(key);
    if (!value)
        return std::nullopt;
    static const QRegularExpression form(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}(T[0-9]{2}:[0-9]{2}(:[0-9]{2})?)?$"));
    QDateTime when;
    if (form.match(*value).hasMatch()) {
        // The pattern does not check ranges, so "2026-13-01" passes it and then fails as an
        // invalid date. Ten characters mean a day alone, taken from its start in UTC. A longer
        // value has a time, which is set to UTC whatever zone parsing gave.
        if (value->size() == 10) {
            const QDate day = QDate::fromString(*value, Qt::ISODate);
            if (day.isValid())
                when = day.startOfDay(Qt::UTC);
        } else {
            when = QDateTime::fromString(*value, Qt::ISODate);
            if (when.isValid())
                when.setTimeSpec(Qt::UTC);
        }
    }
    if (!when.isValid()) {
        fail(say(WebText::NotDate).arg(key));
        return std::nullopt;
    }
    return when;
}

std::optional<QString> ParamReader::word(const QString &key, const QStringList &words)
{
    const std::optional<QString> value = raw(key);
    if (!value)
        return std::nullopt;
    // The match is exact and case-sensitive.
    if (!words.contains(*value)) {
        fail(say(WebText::UnknownWord).arg(key, *value));
        return std::nullopt;
    }
    return value;
}

std::optional<QString> ParamReader::hash(const QString &key)
{
    const std::optional<QString> value = raw(key);
    if (!value)
        return std::nullopt;
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    if (!hex.match(*value).hasMatch()) {
        fail(say(WebText::NotHash).arg(key));
        return std::nullopt;
    }
    // Upper-case digits are accepted and lowered.
    return value->toLower();
}

std::optional<QString> ParamReader::portName(const QString &key)
{
    const std::optional<QString> value = raw(key);
    if (!value)
        return std::nullopt;
    // Up to 100 of the listed characters. ".." anywhere is refused, so "/dev/../x" fails although
    // each of its characters is allowed.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9/_.:+-]{1,100}$"));
    if (!name.match(*value).hasMatch() || value->contains(QLatin1String(".."))) {
        fail(say(WebText::BadPortName).arg(key));
        return std::nullopt;
    }
    return value;
}
