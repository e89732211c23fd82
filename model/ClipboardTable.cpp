/*
 * Turns the point table into tab-separated clipboard text and turns pasted text into a list of
 * item changes, all or nothing. parse strips a byte-order mark and trailing blank lines, picks one
 * separator for the whole text, splits each line and drops leading header lines. It then places
 * rows either by their item numbers (three columns) or as a block at the anchor (one or two
 * columns). Every cell goes through CsvTable::readValue, and the first failure replaces the whole
 * result, so a refused paste carries no changes.
 */
#include "model/ClipboardTable.h"

#include <QRegularExpression>

#include <array>

namespace {

const QString kLineEnd = QStringLiteral("\n");
const QChar kTab = QLatin1Char('\t');
// A null QChar marks single-column text: splitLine takes each whole line as one field, and parse
// then reads any comma in it as a decimal mark.
constexpr QChar kNoSeparator{};

struct Row {
    int line = 0;
    QStringList fields;
};

ClipboardTable::PasteResult refused(ClipboardTable::Refusal refusal, int line = 0)
{
    ClipboardTable::PasteResult result;
    result.refusal = refusal;
    result.line = line;
    return result;
}

// A paste refused for one cell, carrying the CSV import's failure; item is set only for a repeated
// item number.
ClipboardTable::PasteResult badCell(CsvTable::Failure failure, int line, const QString &field = {},
                                    int item = 0)
{
    ClipboardTable::PasteResult result = refused(ClipboardTable::Refusal::Cell, line);
    result.failure = failure;
    result.item = item;
    result.field = CsvTable::shownField(field.trimmed().toUtf8());
    return result;
}

// Spreadsheets copy with tabs; CSV text uses semicolons (decimal commas) or commas. A column
// copied alone has no separator, and in a decimal-comma locale one comma per line and no
// period: that comma is the decimal mark.
QChar separatorOf(const QStringList &lines)
{
    bool semicolon = false;
    bool period = false;
    bool severalCommas = false;
    for (const QString &line : lines) {
        if (line.contains(kTab))
            return kTab;
        semicolon = semicolon || line.contains(QLatin1Char(';'));
        period = period || line.contains(QLatin1Char('.'));
        severalCommas = severalCommas || line.count(QLatin1Char(',')) > 1;
    }
    if (semicolon)
        return QLatin1Char(';');
    // Example: "55,5" and "60,0" on two lines have no period and one comma each, so there is no
    // separator and each line is one decimal-comma value; "55.5,60" has a period and splits on the
    // comma.
    if (!period && !severalCommas)
        return kNoSeparator;
    return QLatin1Char(',');
}

// Fields of one line; a quoted field may hold the separator. False on an open or stray quote.
bool splitLine(const QString &line, QChar separator, QStringList &fields)
{
    fields.clear();
    // Single column: the whole line is the field, unless it holds a quote; then the trimmed line
    // must be one quoted value with no quote inside, and its inner text is kept.
    if (separator == kNoSeparator) {
        if (line.contains(QLatin1Char('"'))) {
            const QString t = line.trimmed();
            if (t.size() < 2 || !t.startsWith(QLatin1Char('"')) || !t.endsWith(QLatin1Char('"')) ||
                t.mid(1, t.size() - 2).contains(QLatin1Char('"')))
                return false;
            fields << t.mid(1, t.size() - 2);
            return true;
        }
        fields << line;
        return true;
    }
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c != QLatin1Char('"')) {
                field += c;
            } else if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == separator) {
            fields << field;
            field.clear();
            wasQuoted = false;
        } else if (c == QLatin1Char('"')) {
            // A quote opens a field only after blanks or nothing and only once per field; blanks
            // after the closing quote are kept for readValue to trim, and any other character
            // refuses the line.
            if (wasQuoted || !field.trimmed().isEmpty())
                return false;
            quoted = wasQuoted = true;
        } else if (wasQuoted && !c.isSpace()) {
            return false;
        } else {
            field += c;
        }
    }
    if (quoted)
        return false;
    fields << field;
    return true;
}

bool isWholeNumber(const QString &field)
{
    if (field.isEmpty() || field.size() > 3)
        return false;
    for (QChar c : field) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The header is a first line that does not begin like a number.
bool isHeader(const QStringList &fields)
{
    // Leading digits, signs, periods and commas mark a value line; a blank first field is never a
    // header.
    const QString first = fields.value(0).trimmed();
    if (first.isEmpty())
        return false;
    const QChar c = first.at(0);
    return !c.isDigit() && c != QLatin1Char('+') && c != QLatin1Char('-') &&
           c != QLatin1Char('.') && c != QLatin1Char(',');
}

}  // namespace

// Items run down the input column, then the output column: row 2, column 1 is item 3 + kRows.
int ClipboardTable::itemAt(int row, int column) { return row + 1 + column * kRows; }

int ClipboardTable::rowOf(int item) { return (item - 1) % kRows; }

int ClipboardTable::columnOf(int item) { return (item - 1) / kRows; }

QString ClipboardTable::formatTable(const PointTable &table, const QStringList &header)
{
    QString text = header.join(kTab) + kLineEnd;
    for (int row = 0; row < kRows; ++row) {
        text += QString::number(row + 1) + kTab + table.FormatPointValue(itemAt(row, 0)) + kTab +
                table.FormatPointValue(itemAt(row, 1)) + kLineEnd;
    }
    return text;
}

QString ClipboardTable::formatRange(const PointTable &table, const Range &range)
{
    QString text;
    // Both bounds are included; the last line also ends with a break, which parse drops again as a
    // trailing blank line.
    for (int row = range.top; row <= range.bottom; ++row) {
        QStringList cells;
        for (int column = range.left; column <= range.right; ++column)
            cells << table.FormatPointValue(itemAt(row, column));
        text += cells.join(kTab) + kLineEnd;
    }
    return text;
}

ClipboardTable::PasteResult ClipboardTable::parse(const QString &input, int anchorRow,
                                                  int anchorColumn)
{
    QString text = input;
    // Left in place, the mark would lead the first field and could make a value line pass as a
    // header.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    // Spreadsheets end the last row with a line break; blank lines at the end carry nothing.
    while (!lines.isEmpty() && lines.constLast().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return refused(Refusal::Empty);

    const QChar separator = separatorOf(lines);
    // Tab, semicolon and single-column text take a comma as decimal mark; in comma-separated text
    // only the period is one.
    const bool decimalComma = separator != QLatin1Char(',');
    QList<Row> rows;
    int columns = 0;
    for (int i = 0; i < lines.size(); ++i) {
        Row row;
        row.line = i + 1;
        if (!splitLine(lines.at(i), separator, row.fields))
            return badCell(CsvTable::Failure::OpenQuote, row.line);
        // Empty cells padded at the end of a row are not values.
        while (!row.fields.isEmpty() && row.fields.constLast().trimmed().isEmpty())
            row.fields.removeLast();
        // While no row is kept, every blank line and every line that looks like a header is
        // skipped, so several title lines in front all go.
        if (rows.isEmpty() && row.fields.isEmpty())
            continue;  // blank lines before the values
        if (rows.isEmpty() && isHeader(row.fields))
            continue;
        if (row.fields.size() > kColumnsWithItem)
            return refused(Refusal::TooManyColumns, row.line);
        // A blank line after the first value row is kept with no fields and is later refused as a
        // missing item or value.
        columns = std::max(columns, int(row.fields.size()));
        rows << row;
    }
    if (rows.isEmpty() || columns == 0)
        return refused(Refusal::Empty);

    PasteResult result;
    // On failure, result is replaced by the refusal, dropping the changes queued so far, and false
    // makes the caller return it at once.
    const auto readCell = [&result, decimalComma](const QString &field, int line, int item) {
        int value = 0;
        const CsvTable::Failure failure = CsvTable::readValue(field.toUtf8(), decimalComma, value);
        if (failure != CsvTable::Failure::None) {
            result = badCell(failure, line, field);
            return false;
        }
        result.changes << Change{item, qint16(value)};
        return true;
    };

    if (columns == kColumnsWithItem) {
        std::array<bool, kRows + 1> seen{};
        for (const Row &row : rows) {
            const QString itemField = row.fields.value(0).trimmed();
            if (itemField.isEmpty())
                return badCell(CsvTable::Failure::MissingItem, row.line);
            // Anything but one to three digits becomes 0 and fails as NotAnItem, e.g. "1.0" or
            // "0025".
            const int point = isWholeNumber(itemField) ? itemField.toInt() : 0;
            if (point < 1 || point > kRows)
                return badCell(CsvTable::Failure::NotAnItem, row.line, itemField);
            if (seen.at(std::size_t(point)))
                return badCell(CsvTable::Failure::RepeatedItem, row.line, itemField, point);
            seen.at(std::size_t(point)) = true;
            if (row.fields.size() < kColumnsWithItem || row.fields.at(1).trimmed().isEmpty() ||
                row.fields.at(2).trimmed().isEmpty())
                return badCell(CsvTable::Failure::MissingValue, row.line);
            // Input goes to item point and output to point + kRows; rows may come in any order,
            // and only listed items get changes.
            for (int column = 0; column < kColumns; ++column) {
                if (!readCell(row.fields.at(column + 1), row.line, itemAt(point - 1, column)))
                    return result;
            }
        }
        result.rows = int(rows.size());
        result.columns = kColumns;
        return result;
    }

    // A full-height block starts at row 0 and a two-column block at the input column; only shorter
    // or narrower blocks use the anchor. Example: three rows in one column at anchorRow kRows - 2
    // end one row past the table, so the paste is refused as DoesNotFit, still reporting 3 rows
    // and 1 column.
    const int top = rows.size() == kRows ? 0 : anchorRow;
    const int left = columns == kColumns ? 0 : anchorColumn;
    if (top < 0 || left < 0 || top + rows.size() > kRows || left + columns > kColumns) {
        PasteResult tooBig = refused(Refusal::DoesNotFit);
        tooBig.rows = int(rows.size());
        tooBig.columns = columns;
        return tooBig;
    }
    for (int r = 0; r < rows.size(); ++r) {
        const Row &row = rows.at(r);
        for (int column = 0; column < columns; ++column) {
            const QString field = row.fields.value(column);
            // A row shorter than the widest one, or with a blank cell, has no value here and
            // refuses the paste.
            if (field.trimmed().isEmpty())
                return badCell(CsvTable::Failure::MissingValue, row.line);
            if (!readCell(field, row.line, itemAt(top + r, left + column)))
                return result;
        }
    }
    result.rows = int(rows.size());
    result.columns = columns;
    return result;
}
