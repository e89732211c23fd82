/*
 * Tests CsvTable, which turns a PointTable into CSV text, parses text back and reads and writes
 * files. Formatted output must parse back to the same table. The forms a spreadsheet saves it in
 * (other separators, decimal commas, quotes, line ends, a byte-order mark, reordered or padded
 * rows) must parse to the values written. Each kind of bad input must report its failure kind, its
 * line counted from 1 and the offending field. Reads stop at kMaxFileSize even for an endless
 * source, and a write that fails leaves the old file in place.
 */
#include "model/CsvTable.h"

#include "CsvForms.h"
#include "FileSizeLimit.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Registers both types so data columns and QFETCH can carry them.
Q_DECLARE_METATYPE(CsvTable::Failure)
Q_DECLARE_METATYPE(PointTable)

namespace {

// X of point k is 4k - 10 %, Y is 110 - 4.5k % (both ends of the range are touched).
PointTable sampleTable()
{
    // Item k holds X and item k + kPointsPerAxis holds Y, in tenths; point 1 is pinned to -100
    // instead of -60, and its Y is 1100, so both range ends occur.
    PointTable table;
    for (int point = 1; point <= PointTable::kPointsPerAxis; ++point) {
        table.setValue(point, qint16(point == 1 ? -100 : 40 * point - 100));
        table.setValue(point + PointTable::kPointsPerAxis, qint16(1100 - 45 * (point - 1)));
    }
    return table;
}

// Replaces the text of one line (counted from 1) of a file.
QByteArray withLine(const QByteArray &bytes, int line, const QByteArray &text)
{
    // Splitting on \n leaves the \r on every line, so the new text gets one to keep the CRLF ends.
    QList<QByteArray> lines = bytes.split('\n');
    lines[line - 1] = text + '\r';
    return lines.join('\n');
}

QByteArray withoutLine(const QByteArray &bytes, int line)
{
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeAt(line - 1);
    return lines.join('\n');
}

using FileBytes::readAll;
using FileBytes::writeAll;

}  // namespace

class tst_csvtable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layout();
    void roundTrip_data();
    void roundTrip();
    void spreadsheetForms_data();
    void spreadsheetForms();
    void refused_data();
    void refused();
    void sizeLimit_data();
    void sizeLimit();
    void readMissingFile();
    void failedWriteKeepsOldFile();
    void defaultExtension();
};

void tst_csvtable::layout()
{
    // Items 1 and 26 are X and Y of point 1 at the range ends; items 25 and 50 are X and Y of
    // point 25.
    PointTable table;
    table.setValue(1, -100);
    table.setValue(26, 1100);
    table.setValue(25, 555);
    table.setValue(50, 5);
    const QByteArray bytes = CsvTable::format(table);
    const QList<QByteArray> lines = bytes.split('\n');
    // Each line keeps its \r after splitting on \n.
    QCOMPARE(lines.size(), 27);  // header, 25 rows, nothing after the last line end
    QCOMPARE(lines.at(0), QByteArray("item,input %,output %\r"));
    QCOMPARE(lines.at(1), QByteArray("1,-10.0,110.0\r"));
    QCOMPARE(lines.at(2), QByteArray("2,0.0,0.0\r"));
    // Tenths are written with one decimal: 555 gives 55.5 and 5 gives 0.5.
    QCOMPARE(lines.at(25), QByteArray("25,55.5,0.5\r"));
    QCOMPARE(lines.at(26), QByteArray());
}

void tst_csvtable::roundTrip_data()
{
    QTest::addColumn<PointTable>("table");
    QTest::newRow("zeros") << PointTable();
    QTest::newRow("sample") << sampleTable();
    PointTable ends;
    // Odd items take the lowest value and even items the highest.
    for (int item = PointTable::kFirstItem; item <= PointTable::kLastItem; ++item)
        ends.setValue(item, item % 2 ? PointTable::kLowestValue : PointTable::kHighestValue);
    QTest::newRow("range ends") << ends;
}

void tst_csvtable::roundTrip()
{
    QFETCH(PointTable, table);
    // The formatted text must parse back unchanged, with failure None.
    const CsvTable::ReadResult result = CsvTable::parse(CsvTable::format(table));
    QCOMPARE(result.failure, CsvTable::Failure::None);
    QCOMPARE(result.table, table);
}

void tst_csvtable::spreadsheetForms_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<PointTable>("expected");

    const PointTable sample = sampleTable();
    const QByteArray console = CsvTable::format(sample);
    // The operator edits X3 to 12.3 and Y7 to -5.5 in the spreadsheet.
    PointTable edited = sample;
    edited.setValue(3, 123);
    edited.setValue(32, -55);
    QList<QByteArray> lines = console.split('\n');
    // lines[3] is item 3 because lines[0] is the header; the row's Y, item 28, is written again
    // with formatValue so only one cell changes.
    lines[3] = "3,12.3," + PointTable::formatValue(sample.value(28)).toLatin1() + '\r';
    // The same for item 7, whose X is kept and whose Y, item 32, becomes -5.5.
    lines[7] = "7," + PointTable::formatValue(sample.value(7)).toLatin1() + ",-5.5\r";
    const QByteArray editedCsv = lines.join('\n');

    using CsvForms::Form;
    using CsvForms::rewrite;
    QTest::newRow("as written") << console << sample;
    QTest::newRow("edited") << editedCsv << edited;
    // Each rewrite starts from the edited text, so every form must parse to the same edited table.
    QTest::newRow("LF") << rewrite(editedCsv, Form{',', false, false, "\n", false}) << edited;
    QTest::newRow("semicolons") << rewrite(editedCsv, Form{';', false, false, "\r\n", false})
                                << edited;
    // Decimal commas come with semicolons; a quoted decimal comma in a comma-separated file is
    // refused further below.
    QTest::newRow("decimal comma")
        << rewrite(editedCsv, Form{';', true, false, "\r\n", false}) << edited;
    QTest::newRow("quoted") << rewrite(editedCsv, Form{',', false, true, "\r\n", false}) << edited;
    QTest::newRow("byte-order mark")
        << rewrite(editedCsv, Form{',', false, false, "\r\n", true}) << edited;
    QTest::newRow("all at once") << rewrite(editedCsv, Form{';', true, true, "\n", true}) << edited;
    QTest::newRow("quoted decimal comma, CRLF, mark")
        << rewrite(editedCsv, Form{';', true, true, "\r\n", true}) << edited;

    // Drops the header line, since the rows alone carry every value.
    QByteArray noHeader = console.mid(console.indexOf('\n') + 1);
    QTest::newRow("no header") << noHeader << sample;
    // The trim removes the final line end, so the last row has no \r; the header stays first while
    // the 25 rows are reversed.
    QList<QByteArray> reversed = console.trimmed().split('\n');
    std::reverse(reversed.begin() + 1, reversed.end());
    QTest::newRow("rows in another order") << reversed.join('\n') << sample;
    QByteArray padded = console;
    // Two empty cells are added to every line, and two lines of empty cells go at the end.
    padded.replace("\r\n", ",,\r\n");
    QTest::newRow("empty cells after the row") << padded + ",,\r\n,,\r\n" << sample;
    QTest::newRow("blank lines") << QByteArray("\r\n") + console + "\r\n\r\n" << sample;
    // Spaces and a tab around values are ignored; Y of item 3 is item 28.
    QTest::newRow("spaces around fields") << withLine(console, 4, " 3 , 12.3 ,\t4.0 ") << [&] {
        PointTable t = sample;
        t.setValue(3, 123);
        t.setValue(28, 40);
        return t;
    }();
    // A trailing zero after the decimal and a percent sign after the value are accepted.
    QTest::newRow("trailing zeros and percent sign")
        << withLine(console, 4, "3,12.30,4.0 %") << [&] {
               PointTable t = sample;
               t.setValue(3, 123);
               t.setValue(28, 40);
               return t;
           }();
    // A whole number takes 0 as its decimal and a plus sign is allowed, so +12 is 120; -0 is 0.
    QTest::newRow("whole numbers and signs") << withLine(console, 4, "3,+12,-0") << [&] {
        PointTable t = sample;
        t.setValue(3, 120);
        t.setValue(28, 0);
        return t;
    }();
}

void tst_csvtable::spreadsheetForms()
{
    QFETCH(QByteArray, bytes);
    QFETCH(PointTable, expected);
    const CsvTable::ReadResult result = CsvTable::parse(bytes);
    // On failure the message names the line and field the parser stopped at.
    QVERIFY2(result.ok(),
             qPrintable(QStringLiteral("line %1: %2").arg(result.line).arg(result.field)));
    QCOMPARE(result.table, expected);
}

void tst_csvtable::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<CsvTable::Failure>("failure");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("field");
    using F = CsvTable::Failure;
    // Every case breaks one line of a valid file, so the reported line is the broken one; where no
    // field text applies the field is empty.
    const QByteArray good = CsvTable::format(sampleTable());
    QTest::newRow("not a number") << withLine(good, 5, "4,abc,1.0") << F::NotANumber << 5 << "abc";
    // Exponents and a lone point are not numbers.
    QTest::newRow("exponent") << withLine(good, 6, "5,1e2,1.0") << F::NotANumber << 6 << "1e2";
    QTest::newRow("point alone") << withLine(good, 6, "5,.,1.0") << F::NotANumber << 6 << ".";
    // A decimal comma is refused in a comma-separated file, even inside quotes.
    QTest::newRow("decimal comma beside commas")
        << withLine(good, 7, "6,\"5,5\",1.0") << F::NotANumber << 7 << "5,5";
    QTest::newRow("above 110.0") << withLine(good, 8, "7,110.1,1.0") << F::OutOfRange << 8
                                 << "110.1";
    QTest::newRow("below -10.0") << withLine(good, 9, "8,1.0,-10.1") << F::OutOfRange << 9
                                 << "-10.1";
    // A value too big for any integer counts as out of range, not as not a number.
    QTest::newRow("far too big") << withLine(good, 9, "8,1.0,99999999999999999999") << F::OutOfRange
                                 << 9 << "99999999999999999999";
    QTest::newRow("two decimals") << withLine(good, 10, "9,12.34,1.0") << F::TooManyDecimals << 10
                                  << "12.34";
    QTest::newRow("missing item") << withLine(good, 11, ",1.0,2.0") << F::MissingItem << 11 << "";
    QTest::newRow("item 0") << withLine(good, 12, "0,1.0,2.0") << F::NotAnItem << 12 << "0";
    QTest::newRow("item 26") << withLine(good, 12, "26,1.0,2.0") << F::NotAnItem << 12 << "26";
    // Item numbers must be whole numbers from 1 to 25.
    QTest::newRow("item 2.5") << withLine(good, 12, "2.5,1.0,2.0") << F::NotAnItem << 12 << "2.5";
    QTest::newRow("repeated item")
        << withLine(good, 13, "3,1.0,2.0") << F::RepeatedItem << 13 << "3";
    QTest::newRow("missing value") << withLine(good, 14, "13,1.0") << F::MissingValue << 14 << "";
    QTest::newRow("empty value") << withLine(good, 14, "13,,1.0") << F::MissingValue << 14 << "";
    QTest::newRow("item absent") << withoutLine(good, 21) << F::ItemAbsent << 0 << "";
    QTest::newRow("empty file") << QByteArray() << F::ItemAbsent << 0 << "";
    // A quote that is never closed, or that opens inside a field, is an OpenQuote with no field
    // text.
    QTest::newRow("open quote") << withLine(good, 15, "14,\"1.0,2.0") << F::OpenQuote << 15 << "";
    QTest::newRow("quote inside a field")
        << withLine(good, 15, "14,1\"0,2.0") << F::OpenQuote << 15 << "";
    // With semicolons and decimal commas the point-separated 1.0.0 becomes 1,0,0, is still not a
    // number and is reported as it stands in the file.
    QTest::newRow("semicolon file, point and comma value")
        << CsvForms::rewrite(withLine(good, 16, "15,1.0.0,2"),
                             CsvForms::Form{';', true, false, "\r\n", false})
        << F::NotANumber << 16 << "1,0,0";
}

void tst_csvtable::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(CsvTable::Failure, failure);
    QFETCH(int, line);
    QFETCH(QString, field);
    const CsvTable::ReadResult result = CsvTable::parse(bytes);
    QCOMPARE(result.failure, failure);
    QCOMPARE(result.line, line);
    QCOMPARE(result.field, field);
    if (failure == CsvTable::Failure::ItemAbsent)
        QVERIFY(result.item >= 1 && result.item <= 25);
    if (QTest::currentDataTag() == QLatin1String("item absent"))
        QCOMPARE(result.item, 20);
}

void tst_csvtable::sizeLimit_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<CsvTable::Failure>("failure");
    // /dev/zero never ends, so the read must give up at the limit; the size column is unused for
    // this row.
    QTest::newRow("endless /dev/zero") << "/dev/zero" << qint64(0) << CsvTable::Failure::TooLarge;
    // A file far over the limit whose first kMaxFileSize bytes would parse on their own.
    QTest::newRow("64 MiB") << "" << qint64(64) * 1024 * 1024 << CsvTable::Failure::TooLarge;
    // A file of exactly kMaxFileSize bytes is still accepted.
    QTest::newRow("just at the limit") << "" << CsvTable::kMaxFileSize << CsvTable::Failure::None;
}

void tst_csvtable::sizeLimit()
{
    QFETCH(QString, path);
    QFETCH(qint64, size);
    QFETCH(CsvTable::Failure, failure);
    QTemporaryDir dir;
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("padded.csv"));
        const QByteArray sound = CsvTable::format(sampleTable());
        // Pads the valid text with newlines up to the lesser of the wanted size and the limit, so
        // the first kMaxFileSize bytes still parse.
        const qint64 padding = qMin<qint64>(size, CsvTable::kMaxFileSize) - sound.size();
        QVERIFY(writeAll(path, sound + QByteArray(int(padding), '\n')));
        QFile file(path);
        // Growing the file past the padding adds zero bytes without writing them; at exactly the
        // limit the size already matches.
        QVERIFY(file.resize(size));  // sparse beyond the padding
    }
    QElapsedTimer timer;
    timer.start();
    const CsvTable::ReadResult result = CsvTable::read(path);
    QCOMPARE(result.failure, failure);
    // The two-second bound shows the read stops at the limit instead of taking in the whole file.
    QVERIFY2(timer.elapsed() < 2000, "read more than it needed");
    // A refused file yields an empty table, not a partly filled one.
    QCOMPARE(result.table, failure == CsvTable::Failure::None ? sampleTable() : PointTable());
}

void tst_csvtable::readMissingFile()
{
    QTemporaryDir dir;
    const CsvTable::ReadResult result = CsvTable::read(dir.filePath(QStringLiteral("none.csv")));
    QCOMPARE(result.failure, CsvTable::Failure::CannotOpen);
    // CannotOpen still comes with non-empty field text.
    QVERIFY(!result.field.isEmpty());
}

void tst_csvtable::failedWriteKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.csv"));
    // The first write has no cap and must succeed, giving a known old content.
    QVERIFY(CsvTable::write(path, PointTable()).ok());
    const QByteArray before = readAll(path);
    QCOMPARE(before, CsvTable::format(PointTable()));
    CsvTable::WriteResult result;
    {
        // A 64-byte cap is smaller than a formatted table, so the second write fails; the cap ends
        // with the block, before the file is read back.
        FileSizeLimit limit(64);
        QVERIFY(limit.active());
        result = CsvTable::write(path, sampleTable());
    }
    QCOMPARE(result.failure, CsvTable::Failure::CannotWrite);
    QCOMPARE(readAll(path), before);
    // No other file is left in the folder after the failed write.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.csv")});
}

void tst_csvtable::defaultExtension()
{
    // .csv is added only when the name has no extension; an empty path stays empty.
    QCOMPARE(CsvTable::withDefaultExtension(QStringLiteral("/a/curve")),
             QStringLiteral("/a/curve.csv"));
    QCOMPARE(CsvTable::withDefaultExtension(QStringLiteral("/a/curve.txt")),
             QStringLiteral("/a/curve.txt"));
    QCOMPARE(CsvTable::withDefaultExtension(QString()), QString());
}

// These tests need no widgets, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(tst_csvtable)
#include "tst_csvtable.moc"
