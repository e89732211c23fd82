// kurvix7-cli fit as a child process: measured CSV in, the fitted data file out.
#include "CliProcess.h"
#include "fit/LinearizerFit.h"
#include "fit/MeasuredData.h"
#include "model/DataFile.h"
#include "model/PointTable.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

// Volume of a horizontal cylindrical tank, both in %, against its level.
double tankVolume(double level)
{
    // c runs from 1 at level 0 down to -1 at level 100, and the percentage comes from it by closed
    // form. Example: level 50 gives c 0, acos(0) = π/2 and the product term 0, so volume is 50 %.
    // Level 100 gives c -1, acos(-1) = π, so volume is 100 %.
    const double c = 1.0 - 2.0 * level / 100.0;
    return (std::acos(c) - c * std::sqrt(1.0 - c * c)) / M_PI * 100.0;
}

// Builds a CSV of evenly spaced levels from 0 to 100 % with their volumes to four decimals. A ';'
// separator switches the header, the line ends to CRLF and the decimal point to a comma, so both
// layouts reach the tool. samples must be at least 2, because samples - 1 is the divisor.
QByteArray tankCsv(int samples, char separator = ',')
{
    QByteArray csv = separator == ';' ? "level;volume\r\n" : "level %,volume %\n";
    for (int k = 0; k < samples; ++k) {
        // Example: 201 samples give steps of 0.5 %, and k = 200 lands exactly on 100.
        const double h = 100.0 * k / (samples - 1);
        QByteArray line =
            QByteArray::number(h, 'f', 4) + separator + QByteArray::number(tankVolume(h), 'f', 4);
        // Done after both numbers are formatted, so the ';' separator stays and only decimal
        // points change, e.g. "12.5000" becomes "12,5000".
        if (separator == ';')
            line.replace('.', ',');
        csv += line + (separator == ';' ? "\r\n" : "\n");
    }
    return csv;
}

// Puts a fit into a data file's table: index k of the inputs goes to item k + 1 and index k of the
// outputs to item k + 26. For example, inputs.at(0) goes to item 1 and outputs.at(0) to item 26.
// Both lists need at least kPointsPerAxis entries, as at() is used.
PointTable tableOf(const LinearizerFit::Result &fit)
{
    PointTable t;
    for (int k = 0; k < PointTable::kPointsPerAxis; ++k) {
        t.setValue(k + 1, fit.inputs.at(k));
        t.setValue(k + 26, fit.outputs.at(k));
    }
    return t;
}

}  // namespace

// Every case drives the tool through the one m_cli. Inputs and outputs share m_dir across cases,
// which is why init() deletes out.dat first.
class tst_cli_fit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void goodData_data();
    void goodData();
    void refused_data();
    void refused();
    void tooLarge_data();
    void tooLarge();
    void keepInputs();
    void jsonShape_data();
    void jsonShape();

private:
    // Returns an empty path when the file cannot be opened or is written short, so a caller never
    // hands the tool a partial file under a valid name.
    QString writeBytes(const QString &name, const QByteArray &bytes);

    QTemporaryDir m_dir;
    CliProcess m_cli;
};

void tst_cli_fit::initTestCase()
{
    // Stops the whole run at once, naming the expected binary path, instead of letting every case
    // fail on a process that never started.
    QVERIFY2(QFileInfo::exists(CliProcess::path()), qPrintable(CliProcess::path()));
    QVERIFY(m_dir.isValid());
}

void tst_cli_fit::init()
{
    // No output from an earlier case may pass for this one's.
    QFile::remove(m_dir.filePath("out.dat"));
}

QString tst_cli_fit::writeBytes(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Every row must be accepted: comma and semicolon layouts, the two-sample minimum, and samples not
// sorted by input.
void tst_cli_fit::goodData_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::newRow("tank, 201 samples, comma") << tankCsv(201);
    QTest::newRow("tank, 61 samples, semicolon and decimal comma") << tankCsv(61, ';');
    QTest::newRow("straight line, two samples") << QByteArray("in,out\n0,10\n100,90\n");
    QTest::newRow("square root, unsorted") << QByteArray(
        "x,y\n100,100\n0,0\n25,50\n4,20\n64,80\n1,10\n49,70\n9,30\n16,40\n36,60\n"
        "81,90\n");
}

void tst_cli_fit::goodData()
{
    QFETCH(QByteArray, csv);
    const QString in = writeBytes("in.csv", csv);
    const QString out = m_dir.filePath("out.dat");
    const CliProcess::Result r = m_cli.run({"fit", in, "-o", out});
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.errText()));

    // The expected fit is computed here from the same bytes with the same parser. The table
    // comparison is therefore exact, with no tolerance, and the printed line must match to three
    // and two decimals.
    const LinearizerFit::Result expected = LinearizerFit::fit(MeasuredData::parse(csv).samples);
    QVERIFY(expected.ok());
    const DataFile::ReadResult written = DataFile::read(out);
    QVERIFY(written.ok());
    QCOMPARE(written.table, tableOf(expected));
    QVERIFY2(r.outText().startsWith(QStringLiteral("Worst deviation %1 % at input %2 %\n")
                                        .arg(expected.worstDeviation, 0, 'f', 3)
                                        .arg(expected.worstInput, 0, 'f', 2)),
             qPrintable(r.outText()));
}

void tst_cli_fit::refused_data()
{
    // Each row's third column is only a fragment that stderr must contain, not the whole message.
    QTest::addColumn<QByteArray>("csv");  // empty: no CSV written
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("stderrHas");

    const QByteArray good = tankCsv(21);
    QTest::newRow("letters on line 4") << QByteArray("in,out\n0,0\n50,50\n75,abc\n100,100\n")
                                       << QStringList{} << "Line 4: a value is not a number.";
    QTest::newRow("three values on line 3") << QByteArray("in;out\n0;0\n1;2;3\n") << QStringList{}
                                            << "Line 3: an input and an output are expected";
    QTest::newRow("out of range on line 2")
        << QByteArray("in,out\n-20,0\n100,100\n") << QStringList{}
        << "Line 2: a value is outside -10.0 to 110.0 %.";
    QTest::newRow("open quote on line 3")
        << QByteArray("in,out\n0,0\n\"5,5\n") << QStringList{} << "Line 3: a quoted value";
    QTest::newRow("header only") << QByteArray("in,out\n") << QStringList{}
                                 << "The file holds no measurements.";
    QTest::newRow("missing CSV") << QByteArray() << QStringList{} << "The file cannot be read.";
    QTest::newRow("one input only: fit refused")
        << QByteArray("in,out\n50,0\n50,100\n") << QStringList{}
        << "The 25 points cannot be fitted to these measurements.";
    QTest::newRow("--keep-inputs file missing")
        << good << QStringList{"--keep-inputs", m_dir.filePath("none.dat")} << "none.dat";
    QTest::newRow("--keep-inputs not a data file")
        << good << QStringList{"--keep-inputs", writeBytes("text.dat", "not\na\ndata file\n")}
        << "text.dat";
    // X1 at 10 %: the measurements from 0 % lie outside.
    PointTable narrow;
    // Inputs 100, 130, … 820 (the last is 100 + 30·24). Read with the existing comment as tenths
    // of a percent, they span 10 % to 82 %, so data at 0 % and 100 % falls outside them.
    for (int k = 0; k < 25; ++k)
        narrow.setValue(k + 1, qint16(100 + 30 * k));
    const QString narrowPath = m_dir.filePath("narrow.dat");
    DataFile::write(narrowPath, narrow);
    QTest::newRow("--keep-inputs not covering the data")
        << good << QStringList{"--keep-inputs", narrowPath}
        << "The 25 points cannot be fitted to these measurements.";
    // "--no-output" is a marker read by refused(), not an option the tool sees.
    QTest::newRow("no -o") << good << QStringList{"--no-output"} << "fit needs -o FILE";
    QTest::newRow("with a port") << good << QStringList{"--port", "COM1"}
                                 << "--port is not for fit";
}

// Every refusal must exit with 2, keep stdout empty, explain itself on stderr and leave no
// out.dat. init() has already removed any out.dat left by an earlier case, so the last check
// cannot pass by accident.
void tst_cli_fit::refused()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, extra);
    QFETCH(QString, stderrHas);
    // An empty csv column selects a path that is never written, for the unreadable-file row.
    const QString in = csv.isEmpty() ? m_dir.filePath("missing.csv") : writeBytes("bad.csv", csv);
    const QString out = m_dir.filePath("out.dat");
    QStringList arguments{"fit", in};
    // For the marker row, neither -o nor the extras are added, so the tool receives just "fit IN".
    if (extra != QStringList{"--no-output"})
        arguments << "-o" << out << extra;
    const CliProcess::Result r = m_cli.run(arguments);
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY(!r.err.isEmpty());
    QVERIFY2(r.errText().contains(stderrHas), qPrintable(r.errText()));
    QVERIFY(!QFileInfo::exists(out));
}

void tst_cli_fit::tooLarge_data()
{
    // Row one builds a file in the test whose only fault is its size. Row two names a file with no
    // end, which the tool must refuse by the same size rule.
    QTest::addColumn<QString>("path");  // empty: sound measurements padded one byte past the cap
    QTest::newRow("one byte over the cap") << QString();
    QTest::newRow("endless /dev/zero") << QStringLiteral("/dev/zero");
}

void tst_cli_fit::tooLarge()
{
    QFETCH(QString, path);
    if (path.isEmpty()) {
        const QByteArray good = tankCsv(21);
        // Valid CSV is padded with spaces to exactly kMaxFileSize + 1 bytes. The QCOMPARE below
        // proves that length before the tool runs.
        path = writeBytes(
            "large.csv", good + QByteArray(int(MeasuredData::kMaxFileSize + 1 - good.size()), ' '));
        QCOMPARE(QFileInfo(path).size(), MeasuredData::kMaxFileSize + 1);
    }
    const QString out = m_dir.filePath("out.dat");
    const CliProcess::Result r = m_cli.run({"fit", path, "-o", out});
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    const QString reason = QStringLiteral(
                               "The file is larger than %1 bytes. It is not a file of "
                               "measurements.")
                               .arg(MeasuredData::kMaxFileSize);
    QVERIFY2(r.errText().contains(reason), qPrintable(r.errText()));
    QVERIFY(!QFileInfo::exists(out));
}

void tst_cli_fit::keepInputs()
{
    const QByteArray csv = tankCsv(101);
    const QString in = writeBytes("in.csv", csv);
    // Evenly spaced inputs 0, 4.2, ... 100 %, outputs that must not matter.
    PointTable given;
    QVector<qint16> inputs;
    for (int k = 0; k < 25; ++k) {
        // Inputs are in tenths of a percent. k = 1 gives lround(41.67) = 42, i.e. 4.2 %. k = 12
        // gives 500, and k = 24 gives 1000. The outputs 7·k only show that the tool replaces them.
        inputs << qint16(std::lround(1000.0 * k / 24));
        given.setValue(k + 1, inputs.last());
        given.setValue(k + 26, qint16(7 * k));
    }
    const QString keep = m_dir.filePath("keep.dat");
    QVERIFY(DataFile::write(keep, given).ok());
    const QString out = m_dir.filePath("out.dat");
    const CliProcess::Result r = m_cli.run({"fit", in, "-o", out, "--keep-inputs", keep});
    QCOMPARE(r.exitCode, 0);

    const DataFile::ReadResult written = DataFile::read(out);
    QVERIFY(written.ok());
    // The first 25 items must come through byte for byte from the kept file.
    for (int k = 1; k <= 25; ++k)
        QCOMPARE(written.table.value(k), given.value(k));
    // The outputs must equal a fit whose inputs are held at the kept values.
    const LinearizerFit::Result expected =
        LinearizerFit::fitOutputs(MeasuredData::parse(csv).samples, inputs);
    QVERIFY(expected.ok());
    QCOMPARE(written.table, tableOf(expected));
    // The free fit does better than the kept inputs: the two runs really differ.
    const LinearizerFit::Result free = LinearizerFit::fit(MeasuredData::parse(csv).samples);
    QVERIFY(free.worstDeviation < expected.worstDeviation);
}

void tst_cli_fit::jsonShape_data()
{
    QTest::addColumn<bool>("good");
    QTest::newRow("fitted") << true;
    QTest::newRow("bad CSV") << false;
}

void tst_cli_fit::jsonShape()
{
    QFETCH(bool, good);
    const QByteArray csv = good ? tankCsv(51) : QByteArray("in,out\n0,0\nx,1\n");
    const QString in = writeBytes("in.csv", csv);
    const QString out = m_dir.filePath("out.dat");
    const CliProcess::Result r = m_cli.run({"fit", in, "-o", out, "--json"});
    QCOMPARE(r.exitCode, good ? 0 : 2);
    const QList<QJsonObject> lines = r.json();
    QCOMPARE(lines.size(), 1);
    const QJsonObject o = lines.first();
    QCOMPARE(o.value("command").toString(), QString("fit"));
    QCOMPARE(o.value("file").toString(), in);
    QCOMPARE(o.value("output").toString(), out);
    QCOMPARE(o.value("exit").toInt(-1), good ? 0 : 2);
    QCOMPARE(o.value("outcome").toString(), QString(good ? "ok" : "file-error"));
    QVERIFY(o.value("duration_ms").isDouble());
    if (!good) {
        QVERIFY(o.value("message").toString().contains("Line 3"));
        // A refused run must carry no values field at all, not an empty one.
        QVERIFY(!o.contains("values"));
        return;
    }
    const LinearizerFit::Result expected = LinearizerFit::fit(MeasuredData::parse(csv).samples);
    QVERIFY(expected.ok());
    // Compared as exact doubles, unlike the rounded text form in goodData().
    QCOMPARE(o.value("deviation").toDouble(-1), expected.worstDeviation);
    QCOMPARE(o.value("input").toDouble(-1), expected.worstInput);
    QCOMPARE(o.value("samples").toInt(), 51);
    QVERIFY(o.value("fit_ms").isDouble());
    const QJsonArray values = o.value("values").toArray();
    // 50 values: items 1 to 50 of the table in order, inputs then outputs, each compared as an int
    // with tableOf(expected).
    QCOMPARE(values.size(), 50);
    const PointTable table = tableOf(expected);
    for (int k = 1; k <= 50; ++k)
        QCOMPARE(values.at(k - 1).toInt(-9999), int(table.value(k)));
}

QTEST_GUILESS_MAIN(tst_cli_fit)
#include "tst_cli_fit.moc"
