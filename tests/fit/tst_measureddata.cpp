#include "fit/MeasuredData.h"

#include <QTemporaryDir>
#include <QtTest>

// Registers Failure with the meta-type system so it can be a QTest data column and a QFETCH
// target.
Q_DECLARE_METATYPE(MeasuredData::Failure)

using Pairs = QList<QPair<double, double>>;

class tst_measureddata : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void readFile();
    void readMissingFile();
    void sizeCap_data();
    void sizeCap();
};

void tst_measureddata::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<MeasuredData::Failure>("failure");
    QTest::addColumn<int>("line");
    QTest::addColumn<Pairs>("pairs");
    using F = MeasuredData::Failure;
    // Most accepted rows must give exactly these two pairs, so only their way of writing the same
    // numbers differs.
    const Pairs two = {{0.0, 1.5}, {50.5, -2.25}};

    QTest::newRow("comma, LF") << QByteArray("in,out\n0,1.5\n50.5,-2.25\n") << F::None << 0 << two;
    QTest::newRow("comma, CRLF") << QByteArray("in,out\r\n0,1.5\r\n50.5,-2.25\r\n") << F::None << 0
                                 << two;
    QTest::newRow("no last line end")
        << QByteArray("in,out\n0,1.5\n50.5,-2.25") << F::None << 0 << two;
    QTest::newRow("semicolon, decimal point")
        << QByteArray("in;out\n0;1.5\n50.5;-2.25\n") << F::None << 0 << two;
    // With semicolons as separators, a comma is taken as the decimal mark, so "50,5" reads as
    // 50.5. The header text itself is never checked.
    QTest::newRow("semicolon, decimal comma")
        << QByteArray("Eingang %;Ausgang %\r\n0;1,5\r\n50,5;-2,25\r\n") << F::None << 0 << two;
    QTest::newRow("BOM") << QByteArray("\xEF\xBB\xBFin,out\n0,1.5\n50.5,-2.25\n") << F::None << 0
                         << two;
    // Quoting makes a decimal comma usable in a comma file: "50,5" stays one field. Blanks around
    // a quoted field, as in the last record, are accepted.
    QTest::newRow("quoted") << QByteArray("\"in\",\"out\"\n\"0\",\"1.5\"\n\"50,5\", \"-2,25\" \n")
                            << F::None << 0 << two;
    QTest::newRow("quoted semicolons")
        << QByteArray("\"a;b\";\"c\"\"d\"\n0;\"1,5\"\n50,5;-2,25\n") << F::None << 0 << two;
    QTest::newRow("spaces and blank lines")
        << QByteArray("in , out\n\n 0 , 1.5 \n\r\n50.5,-2.25\n\n") << F::None << 0 << two;
    QTest::newRow("exponent and sign")
        << QByteArray("x,y\n+1e1,-1.0E-1\n") << F::None << 0 << Pairs{{10.0, -0.1}};
    QTest::newRow("all quoted, CRLF, decimal commas in a comma file")
        << QByteArray("\"in\",\"out\"\r\n\"0\",\"1,5\"\r\n\"50,5\",\"-2,25\"\r\n") << F::None << 0
        << two;
    QTest::newRow("BOM, semicolons, CRLF")
        << QByteArray("\xEF\xBB\xBFin;out\r\n0;1,5\r\n50,5;-2,25\r\n") << F::None << 0 << two;
    // The header's commas do not fix the separator for the data lines: semicolons with decimal
    // commas still parse after it.
    QTest::newRow("semicolons after a blank line")
        << QByteArray("in,out\n\n0;1,5\n50,5;-2,25\n") << F::None << 0 << two;
    // A bare quote is tolerated in the header, while the same in a data value fails (see "quote
    // inside a bare value").
    QTest::newRow("header with a bare quote")
        << QByteArray("level \"%\",out\n0,1.5\n50.5,-2.25\n") << F::None << 0 << two;
    // Both ends, -10 and 110, are inside the range; "below" (-10.01) and "above" (110.5) fall just
    // outside it.
    QTest::newRow("range ends") << QByteArray("x,y\n-10,110\n110.0,-10.0\n") << F::None << 0
                                << Pairs{{-10.0, 110.0}, {110.0, -10.0}};

    QTest::newRow("empty") << QByteArray() << F::NoHeader << 0 << Pairs{};
    QTest::newRow("only BOM") << QByteArray("\xEF\xBB\xBF") << F::NoHeader << 0 << Pairs{};
    QTest::newRow("header only") << QByteArray("in,out\n") << F::NoData << 0 << Pairs{};
    QTest::newRow("one value") << QByteArray("in,out\n1,2\n3\n") << F::FieldCount << 3 << Pairs{};
    QTest::newRow("three values") << QByteArray("in,out\n1,2,3\n") << F::FieldCount << 2 << Pairs{};
    // Unquoted, "1,5,2" is three fields in a comma file, so this is a field-count failure rather
    // than 1.5 and 2.
    QTest::newRow("comma decimal in comma file")
        << QByteArray("in,out\n1,5,2\n") << F::FieldCount << 2 << Pairs{};
    QTest::newRow("letters") << QByteArray("in;out\n1;2\n4;abc\n") << F::NotANumber << 3 << Pairs{};
    QTest::newRow("empty value") << QByteArray("in;out\n;2\n") << F::NotANumber << 2 << Pairs{};
    QTest::newRow("two marks") << QByteArray("in;out\n1.2.3;2\n") << F::NotANumber << 2 << Pairs{};
    // nan, inf and hex forms are refused even though some number parsers accept them.
    QTest::newRow("nan") << QByteArray("in,out\nnan,2\n") << F::NotANumber << 2 << Pairs{};
    QTest::newRow("inf") << QByteArray("in,out\n1,inf\n") << F::NotANumber << 2 << Pairs{};
    QTest::newRow("hex") << QByteArray("in,out\n0x10,2\n") << F::NotANumber << 2 << Pairs{};
    QTest::newRow("below") << QByteArray("in,out\n1,2\n-10.01,2\n") << F::OutOfRange << 3
                           << Pairs{};
    QTest::newRow("above") << QByteArray("in,out\n1,110.5\n") << F::OutOfRange << 2 << Pairs{};
    QTest::newRow("open quote") << QByteArray("in,out\n\"1,2\n") << F::UnclosedQuote << 2
                                << Pairs{};
    // Text after a closing quote is reported as UnclosedQuote, not as a bad number.
    QTest::newRow("text after quote")
        << QByteArray("in,out\n\"1\"x,2\n") << F::UnclosedQuote << 2 << Pairs{};
    // The doubled quote inside quotes becomes one literal quote, leaving 1" as the value, which is
    // not a number.
    QTest::newRow("doubled quote in a value")
        << QByteArray("in,out\n\"1\"\"\",2\n") << F::NotANumber << 2 << Pairs{};
    QTest::newRow("quote inside a bare value")
        << QByteArray("in,out\n0,0\n1\"5,2\n") << F::UnclosedQuote << 3 << Pairs{};
    QTest::newRow("open quote after a blank line")
        << QByteArray("in,out\n0,0\n\n\"5,5\n") << F::UnclosedQuote << 4 << Pairs{};
    QTest::newRow("open quote in the output")
        << QByteArray("in,out\n0,0\n1,\"5\n\n") << F::UnclosedQuote << 3 << Pairs{};
    // A quoted line end joins two lines into one record; the lines after keep their numbers.
    QTest::newRow("quoted line end, then letters")
        << QByteArray("in,out\n0,\"1.5\n\"\n50.5,x\n") << F::NotANumber << 4 << Pairs{};
    // The value holding a quoted CRLF still reads as 1.5, and no extra record appears.
    QTest::newRow("quoted line end")
        << QByteArray("in,out\r\n0,\"1.5\r\n\"\r\n50.5,-2.25\r\n") << F::None << 0 << two;
    // Header plus kMaxSamples + 1 data lines. The first line over the limit is data line
    // kMaxSamples + 1, which is physical line kMaxSamples + 2 once the header is counted.
    QByteArray many = "in,out\n";
    for (int i = 0; i <= LinearizerFit::kMaxSamples; ++i)
        many += "1,2\n";
    QTest::newRow("too many") << many << F::TooMany << LinearizerFit::kMaxSamples + 2 << Pairs{};
}

// Runs one parse row. The message must be empty exactly on success, and it must start with "Line
// N: " when a line is named.
void tst_measureddata::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(MeasuredData::Failure, failure);
    QFETCH(int, line);
    QFETCH(Pairs, pairs);
    const MeasuredData::Result result = MeasuredData::parse(bytes);
    QCOMPARE(result.failure, failure);
    QCOMPARE(result.line, line);
    QCOMPARE(result.message.isEmpty(), failure == MeasuredData::Failure::None);
    if (line > 0)
        QVERIFY(result.message.startsWith(QStringLiteral("Line %1: ").arg(line)));
    QCOMPARE(result.samples.size(), pairs.size());
    for (int i = 0; i < pairs.size(); ++i) {
        QCOMPARE(result.samples[i].input, pairs[i].first);
        QCOMPARE(result.samples[i].output, pairs[i].second);
    }
}

// Semicolons, decimal commas and CRLF are read back from a real file: "12,5;3,25" gives 12.5 and
// 3.25.
void tst_measureddata::readFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("measured.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("input;output\r\n12,5;3,25\r\n");
    file.close();
    const MeasuredData::Result result = MeasuredData::read(path);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(result.samples.size(), 1);
    QCOMPARE(result.samples[0].input, 12.5);
    QCOMPARE(result.samples[0].output, 3.25);
}

// The directory exists but the file inside it is never created, so opening fails.
void tst_measureddata::readMissingFile()
{
    QTemporaryDir dir;
    const MeasuredData::Result result = MeasuredData::read(dir.filePath(QStringLiteral("none")));
    QCOMPARE(result.failure, MeasuredData::Failure::CannotOpen);
    QVERIFY(!result.message.isEmpty());
    QVERIFY(result.samples.isEmpty());
}

void tst_measureddata::sizeCap_data()
{
    QTest::addColumn<QString>("path");  // empty: a file of the given size
    QTest::addColumn<qint64>("size");
    QTest::addColumn<MeasuredData::Failure>("failure");
    using F = MeasuredData::Failure;
    const qint64 cap = MeasuredData::kMaxFileSize;
    QTest::newRow("just at the cap") << QString() << cap << F::None;
    QTest::newRow("one byte over") << QString() << cap + 1 << F::TooLarge;
    // resize() extends the file without writing the bytes, so a large file costs no disk.
    QTest::newRow("64 MiB, sparse") << QString() << qint64(64) * 1024 * 1024 << F::TooLarge;
    // /dev/zero reports a size of 0 yet never ends when read. TooLarge here shows the cap is also
    // held on the bytes actually read; the size column is unused for this row.
    QTest::newRow("endless /dev/zero") << QStringLiteral("/dev/zero") << qint64(0) << F::TooLarge;
}

void tst_measureddata::sizeCap()
{
    QFETCH(QString, path);
    QFETCH(qint64, size);
    QFETCH(MeasuredData::Failure, failure);
    QTemporaryDir dir;
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("measured.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Sound measurements, then a last line of blanks up to the cap; sparse beyond it.
        const QByteArray sound("in,out\n0,1.5\n50.5,-2.25\n");
        // Writes min(size, cap) bytes: the sound lines padded with blanks. For "one byte over"
        // that is cap bytes, and resize() then adds the single extra byte.
        QVERIFY(file.write(sound +
                           QByteArray(int(qMin(size, MeasuredData::kMaxFileSize) - sound.size()),
                                      ' ')) > 0);
        QVERIFY(file.resize(size));
        file.close();
        QCOMPARE(QFileInfo(path).size(), size);
    }
    const MeasuredData::Result result = MeasuredData::read(path);
    QCOMPARE(result.failure, failure);
    // A size failure is never tied to a line.
    QCOMPARE(result.line, 0);
    if (failure == MeasuredData::Failure::None) {
        // At exactly the cap, the trailing blanks on the last line are accepted and both samples
        // come through.
        QCOMPARE(result.samples.size(), 2);
    } else {
        QVERIFY(result.samples.isEmpty());
        QCOMPARE(
            result.message,
            QStringLiteral("The file is larger than %1 bytes.").arg(MeasuredData::kMaxFileSize));
    }
}

// No widgets are built, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_measureddata)
#include "tst_measureddata.moc"
