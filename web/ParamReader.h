#pragma once

#include "web/WebText.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// Reads a request's parameters strictly, each into its type: a parameter the page does not
// take, one given twice, bytes that are not UTF-8, a control character, an over-long text or a
// value outside its kind stop the page with one sentence saying which. An empty value is the
// same as none (an empty form field).
class ParamReader {
public:
    using Language = WebText::Language;
    using Params = QList<QPair<QByteArray, QByteArray>>;

    ParamReader(const Params &params, const QStringList &allowed, Language language);

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    bool has(const QString &key) const;

    // Each gives nothing when the parameter is absent or not good (then error() says why).
    // multiline: line breaks and tabs are taken (a comment's field), other control characters
    // still not.
    std::optional<QString> text(const QString &key, int maxLength, bool multiline = false);
    std::optional<qint64> integer(const QString &key, qint64 min, qint64 max);
    // 2026-12-01 (the day's start) or 2026-12-01T08:00[:00], UTC, as `history --since` takes it.
    std::optional<QDateTime> date(const QString &key);
    // One of `words`, exactly.
    std::optional<QString> word(const QString &key, const QStringList &words);
    // 64 hexadecimal digits, given back in lower case.
    std::optional<QString> hash(const QString &key);
    // A port as records name it: COM3, /dev/ttyUSB0, /dev/serial/by-id/usb-FTDI...; no "..".
    std::optional<QString> portName(const QString &key);
    // Marks the request bad with this sentence (a rule between parameters).
    void fail(const QString &sentence);

    static constexpr int kMaxTextLength = 200;

private:
    // The value as text when present and UTF-8 without control characters.
    std::optional<QString> raw(const QString &key, int maxLength = kMaxTextLength,
                               bool multiline = false);
    QString say(WebText::Id id) const { return WebText::text(id, m_language); }

    QList<QPair<QString, QByteArray>> m_params;
    Language m_language;
    QString m_error;
};
