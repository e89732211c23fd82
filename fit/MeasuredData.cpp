#include "MeasuredData.h"

#include <QFile>
#include <QList>
#include <cmath>

namespace {

using Failure = MeasuredData::Failure;
using Result = MeasuredData::Result;

Result refuse(Failure failure, int line, const QString &why)
{
    Result result;
    result.failure = failure;
    result.line = line;
    result.message = line > 0 ? QStringLiteral("Line %1: %2").arg(line).arg(why) : why;
    return result;
}

struct Field {
    QByteArray text;
    bool quoted = false;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Splits one line at the separator; quoted fields may hold it, "" stands for one quote.
// False on a quote left open or text after a closing quote.
bool splitLine(const QByteArray &line, char separator, QList<Field> &fields)
{
    fields.clear();
    int i = 0;
    const int n = int(line.size());
    for (;;) {
        Field field;
        while (i < n && isBlank(line[i]))
            ++i;
        if (i < n && line[i] == '"') {
            field.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {
                        field.text += '"';
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                field.text += line[i++];
            }
            if (!closed)
                return false;
            while (i < n && isBlank(line[i]))
                ++i;
            if (i < n && line[i] != separator)
                return false;
        } else {
            while (i < n && line[i] != separator)
                field.text += line[i++];
            field.text = field.text.trimmed();
        }
        fields.append(field);
        if (i >= n)
            return true;
        ++i;  // the separator
    }
}

bool hasUnquoted(const QByteArray &line, char c)
{
    bool quoted = false;
    for (char ch : line) {
        if (ch == '"')
            quoted = !quoted;
        else if (ch == c && !quoted)
            return true;
    }
    return false;
}

// A plain decimal: sign, digits with at most one decimal mark, optional exponent.
bool toNumber(QByteArray text, bool commaDecimal, double &value)
{
    text = text.trimmed();
    if (commaDecimal && !text.contains('.'))
        text.replace(',', '.');
    int i = 0;
    const int n = int(text.size());
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    int digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        int exponent = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++exponent;
        }
        if (exponent == 0)
            return false;
    }
    if (i != n)
        return false;
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

}  // namespace

MeasuredData::Result MeasuredData::parse(const QByteArray &bytes)
{
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    QList<QByteArray> lines = text.split('\n');
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();  // the line end after the last line
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    if (lines.isEmpty() || (lines.size() == 1 && lines.first().trimmed().isEmpty()))
        return refuse(Failure::NoHeader, 0, QStringLiteral("The file is empty."));

    // Semicolons anywhere in the header or the first measurement make them the separator.
    char separator = ',';
    for (int k = 0; k < lines.size() && k < 2; ++k) {
        if (hasUnquoted(lines[k], ';'))
            separator = ';';
    }
    if (lines.size() > 1 && lines[1].trimmed().isEmpty()) {
        for (int k = 2; k < lines.size(); ++k) {
            if (!lines[k].trimmed().isEmpty()) {
                if (hasUnquoted(lines[k], ';'))
                    separator = ';';
                break;
            }
        }
    }

    Result result;
    QList<Field> fields;
    for (int k = 1; k < lines.size(); ++k) {
        const int lineNumber = k + 1;
        const QByteArray &line = lines[k];
        if (line.trimmed().isEmpty())
            continue;
        if (!splitLine(line, separator, fields))
            return refuse(Failure::UnclosedQuote, lineNumber,
                          QStringLiteral("a quoted value is not closed properly."));
        if (fields.size() != 2)
            return refuse(Failure::FieldCount, lineNumber,
                          QStringLiteral("expected an input and an output, found %1 value(s).")
                              .arg(fields.size()));
        double values[2] = {0.0, 0.0};
        for (int f = 0; f < 2; ++f) {
            const char *name = f == 0 ? "input" : "output";
            // A decimal comma only where it cannot be a separator.
            const bool commaDecimal = separator == ';' || fields[f].quoted;
            if (!toNumber(fields[f].text, commaDecimal, values[f]))
                return refuse(Failure::NotANumber, lineNumber,
                              QStringLiteral("the %1 \"%2\" is not a number.")
                                  .arg(QLatin1String(name), QString::fromUtf8(fields[f].text)));
            if (values[f] < kLowest || values[f] > kHighest)
                return refuse(Failure::OutOfRange, lineNumber,
                              QStringLiteral("the %1 %2 % is outside -10.0 to 110.0 %.")
                                  .arg(QLatin1String(name), QString::fromUtf8(fields[f].text)));
        }
        if (result.samples.size() >= LinearizerFit::kMaxSamples)
            return refuse(
                Failure::TooMany, lineNumber,
                QStringLiteral("more than %1 measurements.").arg(LinearizerFit::kMaxSamples));
        result.samples.append({values[0], values[1]});
    }
    if (result.samples.isEmpty())
        return refuse(Failure::NoData, 0, QStringLiteral("The file holds no measurements."));
    return result;
}

MeasuredData::Result MeasuredData::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(Failure::CannotOpen, 0,
                      QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return parse(file.readAll());
}
