// kurvix7-cli line-job and ports: a line job made from a data file and ports, each port kept by
// its adapter's name under /dev/serial; the system's ports listed with those names.
#include "CliProcess.h"
#include "line/LineJob.h"
#include "model/DataFile.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// m_dir holds a small serial-folder tree, the data file m_data and the jobs written. m_table is
// what m_data holds, for comparison with a job's table.
class tst_cli_linejob : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void makesTheJob();
    void refused_data();
    void refused();
    void portsListed();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
    QString m_data;
    PointTable m_table;
};

void tst_cli_linejob::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A /dev/serial as udev lays it out, for one adapter whose device is a plain file here.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("serial/by-id")));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("serial/by-path")));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("dev")));
    QFile device(path(QStringLiteral("dev/ttyUSB7")));
    QVERIFY(device.open(QIODevice::WriteOnly));
    // The relative target ../../dev/ttyUSB7 climbs from serial/by-id to m_dir, so the links
    // resolve wherever the temporary folder is.
    QVERIFY(QFile::link(QStringLiteral("../../dev/ttyUSB7"),
                        path(QStringLiteral("serial/by-id/usb-FTDI_FT232R_A10KZ-if00-port0"))));
    QVERIFY(QFile::link(QStringLiteral("../../dev/ttyUSB7"),
                        path(QStringLiteral("serial/by-path/pci-0:2:1.0-port0"))));
    // Set in this process before any CliProcess runs. environment() copies the current
    // environment, so every child started later sees this folder.
    qputenv("KURVIX_SERIAL_FOLDER", path(QStringLiteral("serial")).toLocal8Bit());

    // Item k holds 20·k (item 1 → 20), so a job whose table equals m_table shows every item was
    // carried over.
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        m_table.setValue(k, qint16(k * 20));
    m_data = path(QStringLiteral("unit.dat"));
    QVERIFY(DataFile::write(m_data, m_table).ok());
}

void tst_cli_linejob::makesTheJob()
{
    CliProcess cli;
    const QString job = path(QStringLiteral("line.kxjob"));
    // Two slots: the device file, which must be recorded under its by-id link, and /dev/ttyS77,
    // which must be kept as given. --no-verify and --as-found must appear in the job as readBack
    // false and asFound true.
    const CliProcess::Result r = cli.run(
        {QStringLiteral("line-job"), m_data, QStringLiteral("--port"),
         path(QStringLiteral("dev/ttyUSB7")), QStringLiteral("--port"),
         QStringLiteral("/dev/ttyS77"), QStringLiteral("--pattern"),
         QStringLiteral("^SN-[0-9]{5}$"), QStringLiteral("--no-verify"),
         QStringLiteral("--as-found"), QStringLiteral("-o"), job, QStringLiteral("--json")});
    QCOMPARE(r.exitCode, 0);
    const QJsonObject o = r.json().value(0);
    QCOMPARE(o.value(QStringLiteral("command")).toString(), QStringLiteral("line-job"));
    QCOMPARE(o.value(QStringLiteral("slots")).toArray().size(), 2);

    const LineJob::ReadResult read = LineJob::read(job);
    QVERIFY2(read.ok(), qPrintable(LineJob::failureText(read, job)));
    QVERIFY(read.job->table == m_table);
    QCOMPARE(read.job->dataFileName, QStringLiteral("unit.dat"));
    QFile data(m_data);
    QVERIFY(data.open(QIODevice::ReadOnly));
    // The job records the lowercase hex SHA-256 of the data file's bytes, recomputed here from the
    // same file.
    QCOMPARE(read.job->dataSha256,
             QString::fromLatin1(
                 QCryptographicHash::hash(data.readAll(), QCryptographicHash::Sha256).toHex()));
    QVERIFY(!read.job->readBack);
    QVERIFY(read.job->asFound);
    QCOMPARE(read.job->tagPattern, QStringLiteral("^SN-[0-9]{5}$"));
    // The device is kept by the adapter's by-id name; a port the system does not know, as given.
    QCOMPARE(read.job->ports.at(0).name,
             path(QStringLiteral("serial/by-id/usb-FTDI_FT232R_A10KZ-if00-port0")));
    QCOMPARE(read.job->ports.at(1).name, QStringLiteral("/dev/ttyS77"));
    // The renaming of the first port is reported on stderr.
    QVERIFY(r.errText().contains(QStringLiteral("kept as")));
}

void tst_cli_linejob::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString job = path(QStringLiteral("refused.kxjob"));
    QTest::newRow("no output") << QStringList{"line-job", m_data, "--port", "COM1"} << "-o JOB";
    QTest::newRow("no port") << QStringList{"line-job", m_data, "-o", job} << "1 to 16 ports";
    QTest::newRow("no data file") << QStringList{"line-job", "--port", "COM1", "-o", job}
                                  << "needs a data file";
    QTest::newRow("bad pattern") << QStringList{"line-job",  m_data, "--port", "COM1",
                                                "--pattern", "(",    "-o",     job}
                                 << "not a regular expression";
    // Seventeen ports is one more than allowed, and gives the same message as no port at all.
    QStringList seventeen{"line-job", m_data, "-o", job};
    for (int i = 0; i < 17; ++i)
        seventeen << "--port" << QStringLiteral("/dev/ttyX%1").arg(i);
    QTest::newRow("seventeen slots") << seventeen << "1 to 16 ports";
    QTest::newRow("missing data file")
        << QStringList{"line-job", path("none.dat"), "--port", "COM1", "-o", job} << "none.dat";
    // Options that belong to line-job are refused when given to another command.
    QTest::newRow("pattern elsewhere") << QStringList{"info", "--port", "COM1", "--pattern", "x"}
                                       << "--pattern is not for info; it goes with line-job.";
    QTest::newRow("ports with a port") << QStringList{"ports", "--port", "COM1"} << "not for ports";
}

void tst_cli_linejob::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    CliProcess cli;
    const CliProcess::Result r = cli.run(arguments);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.errText().contains(message), qPrintable(r.errText()));
    // Every row that names an output uses refused.kxjob, so this one check covers all of them.
    QVERIFY(!QFile::exists(path(QStringLiteral("refused.kxjob"))));
}

void tst_cli_linejob::portsListed()
{
    CliProcess cli;
    const CliProcess::Result r = cli.run({QStringLiteral("ports"), QStringLiteral("--json")});
    QCOMPARE(r.exitCode, 0);
    // The listing is matched by the resolved path of the device file, so the tool must report
    // devices in canonical form.
    const QString device = QFileInfo(path(QStringLiteral("dev/ttyUSB7"))).canonicalFilePath();
    QJsonObject found;
    for (const QJsonObject &o : r.json()) {
        if (o.value(QStringLiteral("device")).toString() == device)
            found = o;
    }
    QVERIFY2(!found.isEmpty(), r.out.constData());
    QVERIFY(found.value(QStringLiteral("by_id"))
                .toString()
                .endsWith(QStringLiteral("/serial/by-id/usb-FTDI_FT232R_A10KZ-if00-port0")));
    QVERIFY(found.value(QStringLiteral("by_path"))
                .toString()
                .endsWith(QStringLiteral("/serial/by-path/pci-0:2:1.0-port0")));

    // The same CliProcess is reused, since finish() released the previous process. In plain text,
    // the device line must be followed directly by an indented "by-id:" line.
    const CliProcess::Result plain = cli.run({QStringLiteral("ports")});
    QCOMPARE(plain.exitCode, 0);
    QVERIFY2(plain.outText().contains(device + QStringLiteral("\n  by-id:")),
             qPrintable(plain.outText()));
}

QTEST_GUILESS_MAIN(tst_cli_linejob)
#include "tst_cli_linejob.moc"
