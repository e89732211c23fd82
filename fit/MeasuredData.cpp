#include "fit/MeasuredData.h"

#include "platform/ContentHash.h"
#include "platform/CsvSplitter.h"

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

bool hasUnquoted(const QByteArray &line, char c)
{
    // Every quote flips the state, so a doubled quote inside a quoted value flips twice and leaves
    // it quoted.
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
    // "1,5" becomes "1.5". A value that already has a point keeps its commas and fails the check
    // below, and so does "1,2,3", which turns into two points.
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
    // Digits on both sides of the point count together, so ".5" and "5." pass but a bare sign or
    // point does not.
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
        // An exponent mark needs at least one digit after its optional sign, so "2e" and "2e+" are
        // refused.
        if (exponent == 0)
            return false;
    }
    // Anything left over, such as an inner space, a second point or a word like inf, makes the
    // text no number.
    if (i != n)
        return false;
    bool ok = false;
    value = text.toDouble(&ok);
    // Text of the right shape can still overflow, as "1e999" does, so the value must also be
    // finite.
    return ok && std::isfinite(value);
}

}  // namespace

MeasuredData::Result MeasuredData::parse(const QByteArray &bytes)
{
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    {
        QByteArray content = text;
        if (content.endsWith('\n'))
            content.chop(1);  // the line end after the only line
        // The file is empty only when its sole line is blank. Two blank lines already give a
        // header and are refused later as holding no measurements.
        if (!content.contains('\n') && content.trimmed().isEmpty())
            return refuse(Failure::NoHeader, 0, QStringLiteral("The file is empty."));
    }

    // Line 1 is the header, whatever it holds; the measurements start on the next line.
    const qsizetype headerEnd = text.indexOf('\n');
    // With no line end at all, the body starts at the end of the text and there are no measurement
    // lines.
    const qsizetype bodyStart = headerEnd < 0 ? text.size() : headerEnd + 1;
    // Semicolons anywhere in the header or the first measurement make them the separator.
    char separator = hasUnquoted(text.left(bodyStart), ';') ? ';' : ',';
    // Blank lines after the header are skipped; only the first non-blank one is tested, then the
    // loop stops.
    for (qsizetype start = bodyStart; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        end = end < 0 ? text.size() : end + 1;
        const QByteArray line = text.mid(start, end - start);
        start = end;
        if (line.trimmed().isEmpty())
            continue;
        if (hasUnquoted(line, ';'))
            separator = ';';
        break;
    }

    // The header, line 1, is not split.
    const CsvSplitter::Result split = CsvSplitter::split(text, separator, bodyStart, 2);
    if (!split.ok)
        return refuse(Failure::UnclosedQuote, split.badLine,
                      QStringLiteral("a quoted value is not closed properly."));

    Result result;
    for (const CsvSplitter::Record &record : split.records) {
        const int lineNumber = record.line;
        const QList<QByteArray> &fields = record.fields;
        // A line of blanks only is no measurement.
        if (fields.size() == 1 && fields.first().trimmed().isEmpty())
            continue;
        if (fields.size() != 2)
            return refuse(Failure::FieldCount, lineNumber,
                          QStringLiteral("expected an input and an output, found %1 value(s).")
                              .arg(fields.size()));
        double values[2] = {0.0, 0.0};
        for (int f = 0; f < 2; ++f) {
            const char *name = f == 0 ? "input" : "output";
            // A decimal comma only where it cannot be a separator: in a comma file a comma
            // inside a value was quoted.
            const bool commaDecimal = separator == ';' || fields[f].contains(',');
            // The messages quote the trimmed text as written, before any comma is swapped for a
            // point.
            const QByteArray shown = fields[f].trimmed();
            if (!toNumber(fields[f], commaDecimal, values[f]))
                return refuse(Failure::NotANumber, lineNumber,
                              QStringLiteral("the %1 \"%2\" is not a number.")
                                  .arg(QLatin1String(name), QString::fromUtf8(shown)));
            // Both limits are inclusive, so -10.0 and 110.0 themselves are accepted.
            if (values[f] < kLowest || values[f] > kHighest)
                return refuse(Failure::OutOfRange, lineNumber,
                              QStringLiteral("the %1 %2 % is outside -10.0 to 110.0 %.")
                                  .arg(QLatin1String(name), QString::fromUtf8(shown)));
        }
        // The cap is checked before appending, so the refusal names the line of the first
        // measurement past the cap.
        if (result.samples.size() >= LinearizerFit::kMaxSamples)
            return refuse(
                Failure::TooMany, lineNumber,
                QStringLiteral("more than %1 measurements.").arg(LinearizerFit::kMaxSamples));
        result.samples.append({values[0], values[1]});
    }
    // A header followed only by blank lines ends here, with no line number.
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
    // One byte past the cap tells a file that is too large, without reading it all.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    // A file of exactly kMaxFileSize bytes is still accepted.
    if (bytes.size() > kMaxFileSize)
        return refuse(Failure::TooLarge, 0,
                      QStringLiteral("The file is larger than %1 bytes.").arg(kMaxFileSize));
    Result result = parse(bytes);
    result.sha256 = ContentHash::sha256Hex(bytes);
    return result;
}
