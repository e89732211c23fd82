// The line job file: what is written reads back the same, a file changed by hand is refused
// with a reason, and the ports keep their physical identity.
#include "line/LineJob.h"
#include "line/SerialPortList.h"
#include "platform/MessageCatalogue.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Item k gets k*21-100, so by the expectations below item 1 is written as X1 = -7.9, item 3 as X3
// = -3.7, item 30 as Y5 = 53.0 and item 50 as Y25 = 95.0.
LineJob sampleJob()
{
    LineJob job;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        job.table.setValue(k, qint16(k * 21 - 100));
    job.dataFileName = QStringLiteral("line A.dat");
    // Only the length of a SHA-256 hex digest matters here; the tests check that it reads back
    // unchanged.
    job.dataSha256 = QString(64, QLatin1Char('a'));
    job.readBack = true;
    job.asFound = true;
    job.tagPattern = QStringLiteral("^SN-[0-9]{5}$");
    // One port has all three fields and one has only a name, so the round trip covers both filled
    // and empty description and serial.
    job.ports = {{QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ-if00-port0"),
                  QStringLiteral("FT232R USB UART"), QStringLiteral("A10KZ")},
                 {QStringLiteral("COM3"), {}, {}}};
    job.madeBy = QStringLiteral("test 1");
    return job;
}

// The file's bytes with one text replaced, the hash line kept.
QByteArray edited(const QByteArray &bytes, const QByteArray &from, const QByteArray &to)
{
    // QByteArray::replace changes every occurrence, so replacing "\n" rewrites every line end, not
    // just one.
    QByteArray copy = bytes;
    return copy.replace(from, to);
}

// The file with the hash line made again, as a careful forger would not manage to do by hand.
QByteArray rehashed(const QByteArray &content)
{
    // The content passed in ends with a newline, so the hash line starts on its own line and
    // covers exactly the bytes before it, which lets parse get past the hash check to the content
    // rules.
    return content + "content-sha256 = " +
           QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex() + '\n';
}
}  // namespace

Q_DECLARE_METATYPE(LineJob::Failure)

class tst_linejob : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // failureText is checked for English words in changedSaysSo, so the language is fixed before
    // any test runs.
    void initTestCase() { MessageCatalogue::setLanguage(MessageCatalogue::Language::English); }
    void roundTrip();
    void readableAndStable();
    void refused_data();
    void refused();
    void changedSaysSo();
    void tagPattern_data();
    void tagPattern();
    void byIdNamesLeadToTheirDevice();
};

void tst_linejob::roundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.kxjob"));
    const LineJob job = sampleJob();
    QString error;
    QVERIFY2(job.write(path, &error), qPrintable(error));
    const LineJob::ReadResult read = LineJob::read(path);
    QVERIFY2(read.ok(), qPrintable(LineJob::failureText(read, path)));
    // The whole job is compared first; the two lines after it pin one value and the port whose
    // other fields are empty.
    QVERIFY(*read.job == job);
    QCOMPARE(read.job->table.value(26), job.table.value(26));
    QCOMPARE(read.job->ports.at(1).name, QStringLiteral("COM3"));
}

void tst_linejob::readableAndStable()
{
    // format builds the bytes in memory, so no file is needed to check how the text looks.
    const QByteArray bytes = sampleJob().format();
    // The same job makes the same bytes: a diff shows only what changed.
    QCOMPARE(sampleJob().format(), bytes);
    const QString text = QString::fromUtf8(bytes);
    QVERIFY(text.contains(QStringLiteral("\nX1 = -7.9\n")));
    QVERIFY(text.contains(QStringLiteral("\nY25 = 95.0\n")));
    QVERIFY(text.contains(QStringLiteral("\nread-back = on\n")));
    QVERIFY(text.contains(QStringLiteral("\ntag-pattern = ^SN-[0-9]{5}$\n")));
    QVERIFY(text.contains(QStringLiteral("\n[slot 2]\nport = COM3\n")));
    QVERIFY(text.contains(QStringLiteral("\nserial = A10KZ\n")));
    QVERIFY(text.endsWith(QStringLiteral("\n")));
    // The text ends in '\n', so section -1 is empty and section -2 is the last real line, which
    // must be the hash line.
    QVERIFY(
        text.section(QLatin1Char('\n'), -2, -2).startsWith(QStringLiteral("content-sha256 = ")));
}

void tst_linejob::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<LineJob::Failure>("failure");
    const QByteArray good = sampleJob().format();
    // Everything before the hash line, including its last newline; the rehashed rows build on
    // this.
    const QByteArray content = good.left(good.indexOf("content-sha256"));
    QTest::newRow("a value edited")
        << edited(good, "\nY5 = 53.0\n", "\nY5 = 15.0\n") << LineJob::Failure::Changed;
    QTest::newRow("read-back turned off")
        << edited(good, "read-back = on", "read-back = off") << LineJob::Failure::Changed;
    // Any byte after the hash line also counts as a change, so the hash line has to stay last.
    QTest::newRow("a line added after the hash") << good + "X1 = 0.0\n"
                                                 << LineJob::Failure::Changed;
    // Without a hash line the failure is NoHash before anything else is looked at, which the
    // foreign file and the empty input below also show.
    QTest::newRow("the hash line cut off") << content << LineJob::Failure::NoHash;
    QTest::newRow("not a job at all")
        << QByteArray("\"LNZP\"\r\n1\r\n") << LineJob::Failure::NoHash;
    QTest::newRow("empty") << QByteArray() << LineJob::Failure::NoHash;
    // Every line end becomes CRLF, so the hashed bytes no longer match and the file is refused as
    // Changed rather than read.
    QTest::newRow("saved with Windows line ends")
        << edited(good, "\n", "\r\n") << LineJob::Failure::Changed;
    // Rehashed, the content is checked for itself.
    QTest::newRow("a value out of range")
        << rehashed(edited(content, "\nY5 = 53.0\n", "\nY5 = 110.1\n"))
        << LineJob::Failure::BadValue;
    // Replacing the whole line with "\n" keeps the lines around it apart, so the only fault is the
    // missing Y5.
    QTest::newRow("an item missing")
        << rehashed(edited(content, "\nY5 = 53.0\n", "\n")) << LineJob::Failure::Missing;
    // A repeated item is a BadValue, not a Missing one.
    QTest::newRow("an item twice")
        << rehashed(edited(content, "\nY5 = 53.0\n", "\nY5 = 53.0\nY5 = 1.0\n"))
        << LineJob::Failure::BadValue;
    QTest::newRow("a bad pattern")
        << rehashed(edited(content, "{5}$", "{5$(")) << LineJob::Failure::BadPattern;
    // The file is cut just before the first slot, and "\n" puts back the line end that the cut
    // took away.
    QTest::newRow("no slot") << rehashed(content.left(content.indexOf("\n[slot 1]")) + "\n")
                             << LineJob::Failure::SlotCount;
    // Slot 2 renamed to 3 leaves a gap after slot 1, and that is refused as BadValue.
    QTest::newRow("slots out of order")
        << rehashed(edited(content, "[slot 2]", "[slot 3]")) << LineJob::Failure::BadValue;
    QTest::newRow("a newer format")
        << rehashed(edited(content, "format = 1", "format = 2")) << LineJob::Failure::NewerFormat;
    QTest::newRow("a stray line") << rehashed(edited(content, "\nformat", "\nhello\nformat"))
                                  << LineJob::Failure::BadLine;
}

void tst_linejob::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(LineJob::Failure, failure);
    // parse works on bytes alone, and failureText still needs a file name to build its message.
    const LineJob::ReadResult r = LineJob::parse(bytes);
    QCOMPARE(r.failure, failure);
    QVERIFY(!r.job);
    QVERIFY(!LineJob::failureText(r, QStringLiteral("a.kxjob")).isEmpty());
}

void tst_linejob::changedSaysSo()
{
    // X3 = -3.7 is item 3 (3*21-100 = -37), and 0.1 is the smallest step a value can change by.
    const QByteArray bytes = edited(sampleJob().format(), "\nX3 = -3.7\n", "\nX3 = -3.6\n");
    const LineJob::ReadResult r = LineJob::parse(bytes);
    QCOMPARE(r.failure, LineJob::Failure::Changed);
    const QString text = LineJob::failureText(r, QStringLiteral("line.kxjob"));
    QVERIFY2(text.contains(QStringLiteral("line.kxjob")) &&
                 text.contains(QStringLiteral("changed")) &&
                 text.contains(QStringLiteral("Nothing is sent")),
             qPrintable(text));
}

void tst_linejob::tagPattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("matches");
    QTest::newRow("the pattern") << "^SN-[0-9]{5}$"
                                 << "SN-00042" << true;
    QTest::newRow("one digit short") << "^SN-[0-9]{5}$"
                                     << "SN-0042" << false;
    // The whole scan must match, anchors written or not.
    QTest::newRow("unanchored, longer scan") << "SN-[0-9]{5}"
                                             << "XSN-000421" << false;
    QTest::newRow("unanchored, exact") << "SN-[0-9]{5}"
                                       << "SN-00042" << true;
    // The default pattern accepts a tag with letters, digits, '-' and '/', but not one with a
    // space, and not an empty scan.
    QTest::newRow("default, a word") << LineJob::kDefaultPattern << "A-17/3" << true;
    QTest::newRow("default, a space") << LineJob::kDefaultPattern << "A 17" << false;
    QTest::newRow("empty scan") << LineJob::kDefaultPattern << "" << false;
}

void tst_linejob::tagPattern()
{
    QFETCH(QString, pattern);
    QFETCH(QString, tag);
    QFETCH(bool, matches);
    LineJob job;
    job.tagPattern = pattern;
    QCOMPARE(job.tagMatches(tag), matches);
}

void tst_linejob::byIdNamesLeadToTheirDevice()
{
    // A folder laid out as udev lays out /dev/serial, its names leading to two files that stand
    // for devices.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("serial/by-id")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("serial/by-path")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("dev")));
    // Empty regular files stand in as the devices that the links lead to.
    for (const char *name : {"dev/ttyUSB7", "dev/ttyUSB8"}) {
        QFile f(dir.filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString byId = dir.filePath(QStringLiteral("serial/by-id/usb-FTDI_X_A10KZ-if00-port0"));
    const QString byPath = dir.filePath(QStringLiteral("serial/by-path/pci-0:2:1.0-port0"));
    // The links are relative, so "../../dev" resolves from serial/by-id to the temporary dir's dev
    // folder.
    QVERIFY(QFile::link(QStringLiteral("../../dev/ttyUSB7"), byId));
    QVERIFY(QFile::link(QStringLiteral("../../dev/ttyUSB7"), byPath));
    QVERIFY(QFile::link(QStringLiteral("../../dev/ttyUSB8"),
                        dir.filePath(QStringLiteral("serial/by-path/pci-0:2:2.0-port0"))));
    // A name whose device is gone is no port.
    QVERIFY(QFile::link(QStringLiteral("../../dev/ttyUSB9"),
                        dir.filePath(QStringLiteral("serial/by-id/usb-gone-port0"))));

    // systemPorts is given the temporary serial folder as its root in place of the system one.
    const QList<SerialPortList::Port> ports =
        SerialPortList::systemPorts(dir.filePath(QStringLiteral("serial")));
    const std::optional<SerialPortList::Port> seven =
        SerialPortList::find(ports, dir.filePath(QStringLiteral("dev/ttyUSB7")));
    QVERIFY(seven);
    QCOMPARE(seven->byId, byId);
    QCOMPARE(seven->byPath, byPath);
    // stableName prefers the by-id name when there is one; ttyUSB8 below has none, so it falls
    // back to its by-path name.
    QCOMPARE(seven->stableName(), byId);
    // Found by either of its names too.
    QCOMPARE(SerialPortList::find(ports, byPath)->device, seven->device);
    const std::optional<SerialPortList::Port> eight =
        SerialPortList::find(ports, dir.filePath(QStringLiteral("dev/ttyUSB8")));
    QVERIFY(eight);
    QVERIFY(eight->byId.isEmpty());
    QVERIFY(eight->stableName().endsWith(QStringLiteral("pci-0:2:2.0-port0")));
    QVERIFY(!SerialPortList::find(ports, dir.filePath(QStringLiteral("dev/ttyUSB9"))));
}

// The test runs without a GUI application object.
QTEST_GUILESS_MAIN(tst_linejob)
#include "tst_linejob.moc"
