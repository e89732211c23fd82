/*
 * Writes the point table as comma-separated text and reads such text back into a table, all or
 * nothing. parse drops a byte-order mark, picks the separator from the first line and lets
 * CsvSplitter cut records. It then checks each record's item number and reads both values with
 * readValue. The first failure returns a fresh result without the values read so far. read caps
 * the size and hashes the bytes, and write goes through AtomicFile.
 */
#include "model/CsvTable.h"

#include "platform/AtomicFile.h"
#include "platform/ContentHash.h"
#include "platform/CsvSplitter.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <array>

namespace {

constexpr int kShownFieldLength = 40;
const QByteArray kByteOrderMark("\xEF\xBB\xBF");

// Spreadsheets write a semicolon where the decimal mark is a comma; a comma file has none.
char separatorOf(const QByteArray &bytes)
{
    // Only the first line counts, with quotes toggled so a semicolon inside a quoted field is
    // passed over; a first line "item;input %;output %" gives ';'.
    bool quoted = false;
    for (char c : bytes) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted && c == ';')
            return ';';
    }
    return ',';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isWholeNumber(const QByteArray &field)
{
    if (field.isEmpty())
        return false;
    for (char c : field) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

}  // namespace

QString CsvTable::shownField(const QByteArray &field)
{
    // Cut by characters after UTF-8 decoding: a 45-character field shows its first 40 and "...".
    QString text = QString::fromUtf8(field);
    if (text.size() > kShownFieldLength)
        text = text.left(kShownFieldLength) + QStringLiteral("...");
    return text;
}

CsvTable::Failure CsvTable::readValue(QByteArray field, bool decimalComma, int &value)
{
    // The field must be used up by sign, whole digits, mark and fraction digits with at least one
    // digit: ".5" reads 5 tenths and "5." reads 50, but "-" or "1e2" fail.
    field = field.trimmed();
    if (field.endsWith('%'))
        field = field.chopped(1).trimmed();
    int i = 0;
    bool negative = false;
    if (i < field.size() && (field.at(i) == '-' || field.at(i) == '+'))
        negative = field.at(i++) == '-';
    QByteArray whole;
    while (i < field.size() && isDigit(field.at(i)))
        whole += field.at(i++);
    QByteArray fraction;
    if (i < field.size() && (field.at(i) == '.' || (decimalComma && field.at(i) == ','))) {
        ++i;
        while (i < field.size() && isDigit(field.at(i)))
            fraction += field.at(i++);
    }
    if (i != field.size() || (whole.isEmpty() && fraction.isEmpty()))
        return CsvTable::Failure::NotANumber;
    // Trailing zeros lose nothing: 55.50 is 55.5.
    while (fraction.size() > 1 && fraction.endsWith('0'))
        fraction.chop(1);
    // Example: "55.05" keeps "05" and is refused, while "55.00" shrinks to "0" and reads 550.
    if (fraction.size() > 1)
        return CsvTable::Failure::TooManyDecimals;
    // Leading zeros go first, so "000055" is not refused for its length.
    while (whole.size() > 1 && whole.startsWith('0'))
        whole.remove(0, 1);
    // Five digits are past 110.0 already; no overflow further on.
    if (whole.size() > 5)
        return CsvTable::Failure::OutOfRange;
    int tenths = (whole.isEmpty() ? 0 : whole.toInt()) * 10;
    if (!fraction.isEmpty())
        tenths += fraction.at(0) - '0';
    // value is set before the range check, so on OutOfRange the caller still holds the number
    // read.
    value = negative ? -tenths : tenths;
    if (value < PointTable::kLowestValue || value > PointTable::kHighestValue)
        return CsvTable::Failure::OutOfRange;
    return CsvTable::Failure::None;
}

namespace {

CsvTable::ReadResult failed(CsvTable::Failure failure, int line, const QByteArray &field = {},
                            int item = 0)
{
    CsvTable::ReadResult result;
    result.failure = failure;
    result.line = line;
    result.item = item;
    result.field = CsvTable::shownField(field);
    return result;
}

}  // namespace

// The output of point n is item n + kPointsPerAxis, the same split that parse reads back.
QByteArray CsvTable::format(const PointTable &table)
{
    QByteArray bytes = QByteArray(kHeader) + kLineEnd;
    for (int point = 1; point <= PointTable::kPointsPerAxis; ++point) {
        bytes += QByteArray::number(point) + ',' +
                 PointTable::formatValue(table.value(point)).toUtf8() + ',' +
                 PointTable::formatValue(table.value(point + PointTable::kPointsPerAxis)).toUtf8() +
                 kLineEnd;
    }
    return bytes;
}

CsvTable::ReadResult CsvTable::parse(const QByteArray &input)
{
    const QByteArray bytes =
        input.startsWith(kByteOrderMark) ? input.mid(kByteOrderMark.size()) : input;
    const char separator = separatorOf(bytes);
    // Only a semicolon file takes a comma as decimal mark; in a comma file a comma always
    // separates.
    const bool decimalComma = separator == ';';

    CsvSplitter::Result split = CsvSplitter::split(bytes, separator);
    if (!split.ok)
        return failed(Failure::OpenQuote, split.badLine);

    ReadResult result;
    std::array<bool, PointTable::kPointsPerAxis + 1> seen{};
    bool first = true;
    for (CsvSplitter::Record &record : split.records) {
        // Spreadsheets pad rows with empty cells and write empty rows as bare separators.
        while (!record.fields.isEmpty() && record.fields.constLast().trimmed().isEmpty())
            record.fields.removeLast();
        if (record.fields.isEmpty())
            continue;
        const QByteArray itemField = record.fields.at(0).trimmed();
        // The header is any first line whose first field is not a number.
        const bool header = first && !itemField.isEmpty() && !isDigit(itemField.at(0)) &&
                            itemField.at(0) != '+' && itemField.at(0) != '-';
        // Only the first non-empty record can be a header; a later non-numeric line is checked as
        // an item and refused.
        first = false;
        if (header)
            continue;
        if (itemField.isEmpty())
            return failed(Failure::MissingItem, record.line);
        // At most three digits before toInt, so "0025" or a long number becomes 0 and is refused
        // as NotAnItem.
        const int item = isWholeNumber(itemField) && itemField.size() <= 3 ? itemField.toInt() : 0;
        if (item < 1 || item > PointTable::kPointsPerAxis)
            return failed(Failure::NotAnItem, record.line, itemField);
        if (seen.at(std::size_t(item)))
            return failed(Failure::RepeatedItem, record.line, itemField, item);
        seen.at(std::size_t(item)) = true;
        if (record.fields.size() < 3 || record.fields.at(1).trimmed().isEmpty() ||
            record.fields.at(2).trimmed().isEmpty())
            return failed(Failure::MissingValue, record.line);
        for (int column = 1; column <= 2; ++column) {
            int value = 0;
            const Failure failure = readValue(record.fields.at(column), decimalComma, value);
            if (failure != Failure::None)
                return failed(failure, record.line, record.fields.at(column).trimmed());
            const int tableItem = column == 1 ? item : item + PointTable::kPointsPerAxis;
            result.table.setValue(tableItem, qint16(value));
        }
    }
    for (int item = 1; item <= PointTable::kPointsPerAxis; ++item) {
        if (!seen.at(std::size_t(item)))
            return failed(Failure::ItemAbsent, 0, {}, item);
    }
    return result;
}

CsvTable::ReadResult CsvTable::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ReadResult result;
        result.failure = Failure::CannotOpen;
        result.field = file.errorString();
        return result;
    }
    // Reading one byte past the limit tells a file just at it from a larger one without reading
    // all of an endless file.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (bytes.size() > kMaxFileSize)
        return failed(Failure::TooLarge, 0);
    ReadResult result = parse(bytes);
    // The hash covers the raw bytes, byte-order mark included, and is set even when parse failed.
    result.sha256 = ContentHash::sha256Hex(bytes);
    return result;
}

CsvTable::WriteResult CsvTable::write(const QString &path, const PointTable &table)
{
    const AtomicFile::Result written = AtomicFile::write(path, format(table));
    return AtomicFile::as<WriteResult>(written);
}

QString CsvTable::withDefaultExtension(const QString &path)
{
    // An empty path stays empty and any suffix is kept: "table" becomes "table.csv", "table.txt"
    // stays.
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + QLatin1String(kExtension);
}
