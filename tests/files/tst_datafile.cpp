/*
 * Exercises DataFile's text format and loader. write and read round-trip a PointTable through a
 * temporary folder, format is checked byte by byte, and parse is given hand-built bodies to pin
 * down which variations load and which failure and item number each bad body reports. Helpers
 * build a sample table over items kFirstItem to kLastItem along with its decimal fields, and
 * fileOf joins a header and fields into a body. Further slots cover the default extension, writes
 * that cannot open or cannot finish, a missing file, and the size limit applied when reading.
 */
#include "model/DataFile.h"

#include "FileSizeLimit.h"
#include "support/FileBytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Registering Failure as a metatype lets it be a QTest data column and be read back with QFETCH in
// parse and sizeLimit.
Q_DECLARE_METATYPE(DataFile::Failure)

namespace {

// 50 distinct values covering both signs: item k holds 37 * k - 900.
PointTable sampleTable()
{
    PointTable table;
    // Item 1 gets 37 - 900 = -863 and item 50 gets 1850 - 900 = 950, so every value fits in qint16
    // and no two items are equal.
    for (int item = PointTable::kFirstItem; item <= PointTable::kLastItem; ++item)
        table.setValue(item, qint16(37 * item - 900));
    return table;
}

// A file body: the header field, then the values joined by the given separator.
QByteArray fileOf(const QByteArray &header, const QList<QByteArray> &values,
                  const QByteArray &separator = "\r\n")
{
    QByteArray bytes = header;
    // The separator goes before each value, so the header never gets a leading one, and the body
    // always closes with CRLF. For example, header H, values {1, 2} and separator "," give H,1,2
    // followed by CRLF.
    for (const QByteArray &v : values)
        bytes += separator + v;
    return bytes + "\r\n";
}

// Decimal text of each sample item in order, so index 0 is "-863" for item 1 and index 49 is "950"
// for item 50. parse_data edits copies of this list to plant one bad field at a known item, which
// is list index + 1.
QList<QByteArray> sampleFields()
{
    QList<QByteArray> fields;
    const PointTable table = sampleTable();
    for (int item = PointTable::kFirstItem; item <= PointTable::kLastItem; ++item)
        fields << QByteArray::number(table.value(item));
    return fields;
}

using FileBytes::readAll;
using FileBytes::writeAll;

}  // namespace

class tst_datafile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The qint16 extremes 32767 and -32768 are included so the full range has to survive writing
    // and reading back.
    void roundTrip_data();
    void roundTrip();
    void layout();
    void parse_data();
    void parse();
    void defaultExtension_data();
    void defaultExtension();
    void writeIntoMissingFolderFails();
    void failedWriteKeepsOldFile();
    void readMissingFile();
    void sizeLimit_data();
    void sizeLimit();
};

void tst_datafile::roundTrip_data()
{
    QTest::addColumn<int>("value");
    for (int v : {-100, 0, 505, 1100, 32767, -32768})
        QTest::newRow(QByteArray::number(v).constData()) << v;
}

void tst_datafile::roundTrip()
{
    QFETCH(int, value);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("round.dat"));
    // The value goes into the first and last X and Y, the rest stays distinct.
    PointTable table = sampleTable();
    for (int item : {1, 25, 26, 50})
        table.setValue(item, qint16(value));

    QList<int> steps;
    const DataFile::WriteResult written =
        DataFile::write(path, table, [&steps](int n) { steps << n; });
    QVERIFY(written.ok());
    QCOMPARE(steps.size(), DataFile::kValueCount);
    QCOMPARE(steps.first(), 1);
    QCOMPARE(steps.last(), 50);

    const QByteArray bytes = readAll(path);
    // Splitting on LF keeps the CR at the end of each piece. Piece 0 is the header, so piece 1
    // holds item 1 and piece 50 holds item 50.
    QCOMPARE(bytes.split('\n').at(1), QByteArray::number(value) + '\r');
    QCOMPARE(bytes.split('\n').at(50), QByteArray::number(value) + '\r');

    const DataFile::ReadResult read = DataFile::read(path);
    QVERIFY(read.ok());
    // Equality covers all items, so the untouched items must also come back unchanged.
    QCOMPARE(read.table, table);
}

void tst_datafile::layout()
{
    PointTable table = sampleTable();
    table.setValue(1, -100);  // X1 -10.0 %
    table.setValue(26, 0);    // Y1 0.0 %
    const QByteArray bytes = DataFile::format(table);
    QVERIFY(bytes.startsWith("\"LNZP\"\r\n"));
    QVERIFY(bytes.endsWith("\r\n"));
    QVERIFY(!bytes.endsWith("\r\n\r\n"));
    QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());  // nothing after the last line end
    // kLineCount covers the header plus every value line. The loop below requires exactly one CR
    // per line, which excludes doubled line ends and stray CRs inside a line.
    QCOMPARE(lines.size(), DataFile::kLineCount);
    for (const QByteArray &line : lines)
        QVERIFY2(line.endsWith('\r') && line.count('\r') == 1, line.constData());
    QCOMPARE(lines.at(0), QByteArray("\"LNZP\"\r"));
    QCOMPARE(lines.at(1), QByteArray("-100\r"));
    QCOMPARE(lines.at(26), QByteArray("0\r"));
    // Item 2 of the sample is 37 * 2 - 900 = -826, so this line must read "-826" followed by CR.
    QCOMPARE(lines.at(2), QByteArray::number(table.value(2)) + '\r');
    // Values are written bare: no list separators, no plus sign on positives and no padding.
    QVERIFY(!bytes.contains(','));
    QVERIFY(!bytes.contains('+'));
    QVERIFY(!bytes.contains(' '));
}

void tst_datafile::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<DataFile::Failure>("failure");
    // item is the one-based value number that a failure points at. It is 0 when parsing succeeds.
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("x1");   // expected item 1 on success
    QTest::addColumn<int>("y25");  // expected item 50 on success

    // With the sample fields, first is -863 and last is 950.
    const QList<QByteArray> good = sampleFields();
    const int first = good.first().toInt();
    const int last = good.last().toInt();
    const auto ok = DataFile::Failure::None;

    QTest::newRow("own file") << DataFile::format(sampleTable()) << ok << 0 << first << last;
    // The header field is not checked, so any first field, quoted or not, is accepted.
    QTest::newRow("other first field") << fileOf("HEADER", good) << ok << 0 << first << last;
    QTest::newRow("unquoted LNZP") << fileOf("LNZP", good) << ok << 0 << first << last;
    QList<QByteArray> big = good;
    big[0] = "2000";
    // 2000 is outside the sample's values but inside qint16, so it loads unchanged.
    QTest::newRow("2000") << fileOf("\"LNZP\"", big) << ok << 0 << 2000 << last;
    // Line ends may be LF alone, CR alone or a comma. A comma followed by CRLF must not create an
    // extra empty field.
    QTest::newRow("LF only") << fileOf("\"LNZP\"", good, "\n") << ok << 0 << first << last;
    QTest::newRow("CR only") << fileOf("\"LNZP\"", good, "\r") << ok << 0 << first << last;
    QTest::newRow("commas on one line")
        << fileOf("\"LNZP\"", good, ",") << ok << 0 << first << last;
    QTest::newRow("comma before line end")
        << fileOf("\"LNZP\"", good, ",\r\n") << ok << 0 << first << last;
    QList<QByteArray> quoted = good;
    quoted[0] = "\"" + good[0] + "\"";
    // Quotes around a number and spaces around it are stripped before conversion.
    QTest::newRow("quoted number") << fileOf("\"LNZP\"", quoted) << ok << 0 << first << last;
    QList<QByteArray> spaced = good;
    spaced[49] = "  " + good[49] + " ";
    QTest::newRow("spaces around") << fileOf("\"LNZP\"", spaced) << ok << 0 << first << last;
    // Only the first 50 fields after the header are read, so fields after them are ignored even
    // when they are not numbers.
    QTest::newRow("after the 50th ignored")
        << fileOf("\"LNZP\"", good + QList<QByteArray>{"99999", "junk"}) << ok << 0 << first
        << last;
    // chopped(2) drops the final CRLF, so the last value ends the data.
    QTest::newRow("no final line end")
        << fileOf("\"LNZP\"", good).chopped(2) << ok << 0 << first << last;

    // An empty body and a header-only body both run short at item 1. With 49 values the first
    // missing one is item 50.
    QTest::newRow("empty") << QByteArray() << DataFile::Failure::TooShort << 1 << 0 << 0;
    QTest::newRow("header only") << QByteArray("\"LNZP\"\r\n") << DataFile::Failure::TooShort << 1
                                 << 0 << 0;
    QTest::newRow("49 values") << fileOf("\"LNZP\"", good.mid(0, 49)) << DataFile::Failure::TooShort
                               << 50 << 0 << 0;
    // Lines holding only whitespace do not count as values, so the file is still short at item 50.
    QTest::newRow("49 values, blank lines") << fileOf("\"LNZP\"", good.mid(0, 49)) + "\r\n  \r\n"
                                            << DataFile::Failure::TooShort << 50 << 0 << 0;

    QList<QByteArray> high = good;
    // high[6] is item 7, set one past qint16's maximum. low[30] below is item 31, set one below
    // its minimum.
    high[6] = "32768";
    QTest::newRow("32768") << fileOf("\"LNZP\"", high) << DataFile::Failure::OutOfRange << 7 << 0
                           << 0;
    QList<QByteArray> low = good;
    low[30] = "-32769";
    QTest::newRow("-32769") << fileOf("\"LNZP\"", low) << DataFile::Failure::OutOfRange << 31 << 0
                            << 0;
    QList<QByteArray> huge = good;
    // A number far beyond any integer type still reports OutOfRange rather than NotANumber.
    huge[0] = "123456789012345678901234567890";
    QTest::newRow("huge") << fileOf("\"LNZP\"", huge) << DataFile::Failure::OutOfRange << 1 << 0
                          << 0;

    QList<QByteArray> word = good;
    // Letters, a decimal point, an empty field and a lone minus sign each report NotANumber at
    // list index + 1.
    word[2] = "abc";
    QTest::newRow("a word") << fileOf("\"LNZP\"", word) << DataFile::Failure::NotANumber << 3 << 0
                            << 0;
    QList<QByteArray> decimal = good;
    decimal[10] = "50.5";
    QTest::newRow("decimal") << fileOf("\"LNZP\"", decimal) << DataFile::Failure::NotANumber << 11
                             << 0 << 0;
    QList<QByteArray> blank = good;
    // An empty field between two separators is an error here, unlike the blank trailing lines in
    // the short rows.
    blank[4] = "";
    QTest::newRow("empty field") << fileOf("\"LNZP\"", blank) << DataFile::Failure::NotANumber << 5
                                 << 0 << 0;
    QList<QByteArray> sign = good;
    sign[8] = "-";
    QTest::newRow("sign alone") << fileOf("\"LNZP\"", sign) << DataFile::Failure::NotANumber << 9
                                << 0 << 0;
}

void tst_datafile::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(DataFile::Failure, failure);
    QFETCH(int, item);
    QFETCH(int, x1);
    QFETCH(int, y25);

    const DataFile::ReadResult result = DataFile::parse(bytes);
    QCOMPARE(result.failure, failure);
    QCOMPARE(result.item, item);
    // On success, items 1 and 50 are checked against the expected columns and items 2 to 49
    // against the sample, so only the planted edits may differ.
    if (failure == DataFile::Failure::None) {
        QCOMPARE(int(result.table.value(1)), x1);
        QCOMPARE(int(result.table.value(50)), y25);
        for (int k = 2; k <= 49; ++k)
            QCOMPARE(result.table.value(k), sampleTable().value(k));
    }
}

void tst_datafile::defaultExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // .dat is added only when the file name has no suffix. A dot in a folder name does not count,
    // another suffix is kept, and an empty path stays empty.
    QTest::newRow("bare") << "/a/Setdata/curve"
                          << "/a/Setdata/curve.dat";
    QTest::newRow("dat") << "/a/Setdata/curve.dat"
                         << "/a/Setdata/curve.dat";
    QTest::newRow("other") << "/a/Setdata/curve.txt"
                           << "/a/Setdata/curve.txt";
    QTest::newRow("dotted folder") << "/a/b.c/curve"
                                   << "/a/b.c/curve.dat";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_datafile::defaultExtension()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(DataFile::withDefaultExtension(path), expected);
}

void tst_datafile::writeIntoMissingFolderFails()
{
    // A parent that is a regular file stops the write even for root.
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QVERIFY(writeAll(plain, "x"));
    const DataFile::WriteResult result =
        DataFile::write(plain + QStringLiteral("/new.dat"), sampleTable());
    // Opening fails with a non-empty detail text, and the file used as a folder keeps its single
    // byte.
    QCOMPARE(result.failure, DataFile::Failure::CannotOpen);
    QVERIFY(!result.detail.isEmpty());
    QCOMPARE(readAll(plain), QByteArray("x"));
}

void tst_datafile::failedWriteKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.dat"));
    // Only item 1 is set, so the old file's bytes differ from the sample that is about to be
    // written.
    PointTable old;
    old.setValue(1, 111);
    QVERIFY(DataFile::write(path, old).ok());
    const QByteArray before = readAll(path);

    DataFile::WriteResult result;
    {
        // Too small for a whole file: the disk "fills up" halfway through.
        FileSizeLimit limit(16);
        // The limit applies only within this block and ends before the reads below. If it could
        // not be set, the write would succeed and the test would prove nothing.
        QVERIFY(limit.active());
        result = DataFile::write(path, sampleTable());
    }
    QCOMPARE(result.failure, DataFile::Failure::CannotWrite);
    // The earlier contents survive byte for byte.
    QCOMPARE(readAll(path), before);
    // old.dat must be the only file left in the folder after the failed write.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.dat")});
}

void tst_datafile::readMissingFile()
{
    QTemporaryDir dir;
    const DataFile::ReadResult result = DataFile::read(dir.filePath(QStringLiteral("none.dat")));
    QCOMPARE(result.failure, DataFile::Failure::CannotOpen);
    // A file that cannot be opened leaves the result table default-constructed.
    QCOMPARE(result.table, PointTable());
}

void tst_datafile::sizeLimit_data()
{
    QTest::addColumn<QString>("path");  // empty: a file of `size` bytes made here
    QTest::addColumn<qint64>("size");
    QTest::addColumn<DataFile::Failure>("failure");
    const qint64 limit = DataFile::kMaxFileSize;
    // /dev/zero never ends, so read has to stop at the limit rather than read to the end. This
    // row's size column is not used.
    QTest::newRow("endless /dev/zero") << "/dev/zero" << qint64(0) << DataFile::Failure::TooLarge;
    QTest::newRow("64 MiB") << "" << qint64(64) * 1024 * 1024 << DataFile::Failure::TooLarge;
    QTest::newRow("one byte over") << "" << limit + 1 << DataFile::Failure::TooLarge;
    // Exactly kMaxFileSize bytes still loads, while one byte more is TooLarge.
    QTest::newRow("just at the limit") << "" << limit << DataFile::Failure::None;
}

// A sound file padded with blank lines to the size asked for.
void tst_datafile::sizeLimit()
{
    QFETCH(QString, path);
    QFETCH(qint64, size);
    QFETCH(DataFile::Failure, failure);
    QTemporaryDir dir;
    // Rows with no path get a file here: the sample body, extended to size, then newline padding
    // written after the body.
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("padded.dat"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray sound = DataFile::format(sampleTable());
        QVERIFY(file.write(sound) == sound.size());
        // Sparse: the size is there without writing 64 MiB.
        QVERIFY(file.resize(size));
        file.close();
        // The padding covers the rest of the file up to size, capped at kMaxFileSize bytes so the
        // buffer stays bounded. In the at-limit row, size minus the body length is below the cap,
        // so newlines fill the file exactly to size.
        QByteArray padding(int(qMin<qint64>(size - sound.size(), DataFile::kMaxFileSize)), '\n');
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(sound.size()));
        QVERIFY(file.write(padding) == padding.size());
    }
    QElapsedTimer timer;
    timer.start();
    const DataFile::ReadResult result = DataFile::read(path);
    QCOMPARE(result.failure, failure);
    // The two-second bound checks that oversized input is rejected without reading all of it.
    QVERIFY2(timer.elapsed() < 2000, "read more than it needed");
    if (failure == DataFile::Failure::None)
        QCOMPARE(result.table, sampleTable());
    else
        QCOMPARE(result.table, PointTable());
}

// Runs every private slot as a test under a QCoreApplication. The .moc include supplies the
// meta-object code for the Q_OBJECT class declared in this .cpp.
QTEST_GUILESS_MAIN(tst_datafile)
#include "tst_datafile.moc"
