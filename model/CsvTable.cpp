#include "model/CsvTable.h"

#include <csv.h>

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <array>

namespace {

constexpr int kShownFieldLength = 40;
const QByteArray kByteOrderMark("\xEF\xBB\xBF");

struct Record {
    int line = 0;
    QList<QByteArray> fields;
};

// What libcsv's callbacks fill while the bytes are fed to it one line at a time.
struct Collector {
    int line = 0;         // the line being fed
    int lastEndLine = 0;  // the line on which the last record ended
    Record current;
    QList<Record> records;
};

void onField(void *data, size_t length, void *context)
{
    auto *collector = static_cast<Collector *>(context);
    if (collector->current.fields.isEmpty())
        collector->current.line = collector->line;
    collector->current.fields << QByteArray(static_cast<const char *>(data), qsizetype(length));
}

void onRecordEnd(int, void *context)
{
    auto *collector = static_cast<Collector *>(context);
    collector->records << collector->current;
    collector->current = Record();
    collector->lastEndLine = collector->line;
}

// Spreadsheets write a semicolon where the decimal mark is a comma; a comma file has none.
char separatorOf(const QByteArray &bytes)
{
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
    QString text = QString::fromUtf8(field);
    if (text.size() > kShownFieldLength)
        text = text.left(kShownFieldLength) + QStringLiteral("...");
    return text;
}

CsvTable::Failure CsvTable::readValue(QByteArray field, bool decimalComma, int &value)
{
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
    if (fraction.size() > 1)
        return CsvTable::Failure::TooManyDecimals;
    while (whole.size() > 1 && whole.startsWith('0'))
        whole.remove(0, 1);
    // Five digits are past 110.0 already; no overflow further on.
    if (whole.size() > 5)
        return CsvTable::Failure::OutOfRange;
    int tenths = (whole.isEmpty() ? 0 : whole.toInt()) * 10;
    if (!fraction.isEmpty())
        tenths += fraction.at(0) - '0';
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

// Splits into records with libcsv, each with the line it stands on.
bool splitRecords(const QByteArray &bytes, char separator, QList<Record> &records, int &badLine)
{
    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0)
        return false;
    csv_set_delim(&parser, static_cast<unsigned char>(separator));
    Collector collector;
    QList<QByteArray> lines;
    bool sound = true;
    qsizetype start = 0;
    while (sound && start < bytes.size()) {
        ++collector.line;
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        lines << bytes.mid(start, end - start);
        const size_t length = size_t(end - start);
        sound = csv_parse(&parser, bytes.constData() + start, length, onField, onRecordEnd,
                          &collector) == length;
        start = end;
    }
    badLine = collector.line;
    if (sound && csv_fini(&parser, onField, onRecordEnd, &collector) != 0) {
        // A quote left open runs to the end: name the line where its record begins.
        sound = false;
        badLine = collector.lastEndLine + 1;
        while (badLine < lines.size() && lines.at(badLine - 1).trimmed().isEmpty())
            ++badLine;
    }
    csv_free(&parser);
    records = collector.records;
    return sound;
}

}  // namespace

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
    const bool decimalComma = separator == ';';

    QList<Record> records;
    int badLine = 0;
    if (!splitRecords(bytes, separator, records, badLine))
        return failed(Failure::OpenQuote, badLine);

    ReadResult result;
    std::array<bool, PointTable::kPointsPerAxis + 1> seen{};
    bool first = true;
    for (Record &record : records) {
        // Spreadsheets pad rows with empty cells and write empty rows as bare separators.
        while (!record.fields.isEmpty() && record.fields.constLast().trimmed().isEmpty())
            record.fields.removeLast();
        if (record.fields.isEmpty())
            continue;
        const QByteArray itemField = record.fields.at(0).trimmed();
        // The header is any first line whose first field is not a number.
        const bool header = first && !itemField.isEmpty() && !isDigit(itemField.at(0)) &&
                            itemField.at(0) != '+' && itemField.at(0) != '-';
        first = false;
        if (header)
            continue;
        if (itemField.isEmpty())
            return failed(Failure::MissingItem, record.line);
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
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (bytes.size() > kMaxFileSize)
        return failed(Failure::TooLarge, 0);
    return parse(bytes);
}

CsvTable::WriteResult CsvTable::write(const QString &path, const PointTable &table)
{
    WriteResult result;
    QSaveFile file(path);
    // Unbuffered, so a short write (a full disk) shows in the count of the write itself.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        result.failure = Failure::CannotOpen;
        result.detail = file.errorString();
        return result;
    }
    const QByteArray bytes = format(table);
    if (file.write(bytes) != bytes.size()) {
        result.failure = Failure::CannotWrite;
        // A short write sets no error of its own.
        if (file.error() != QFileDevice::NoError)
            result.detail = file.errorString();
        file.cancelWriting();
        return result;
    }
    if (!file.commit()) {
        result.failure = Failure::CannotWrite;
        result.detail = file.errorString();
    }
    return result;
}

QString CsvTable::withDefaultExtension(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + QLatin1String(kExtension);
}
