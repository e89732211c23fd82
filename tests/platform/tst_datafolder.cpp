/*
 * Checks how DataFolder::locate picks the Setdata folder and how isSystemFolder tells installed
 * locations from others. Each chosenFolder row builds a program folder under a fresh temporary
 * root and points XDG_DATA_HOME and TMPDIR at writable or unwritable places. The expected folder
 * is the one beside the program, then one under the data home, then one under the temporary
 * folder, each named Setdata. init gives every test a new root, and cleanup restores the two
 * variables and makes the program folder writable before the root is removed.
 */
#include "platform/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

class tst_datafolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void chosenFolder_data();
    void chosenFolder();
    void existingFolderKept();
    void systemFolders_data();
    void systemFolders();

private:
    // Fresh for each test, so a Setdata folder made by one row is not found as already existing by
    // the next; existingFolderKept shows that locate would return such a folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_savedDataHome;
    // Saved before any row changes the environment and put back in cleanup.
    QByteArray m_savedTemp;
};

namespace {
// Not writable for anyone, root included, so the test holds when run as root.
const QString kUnwritable = QStringLiteral("/proc/kurvix-no-such-folder");
}  // namespace

void tst_datafolder::initTestCase()
{
    // The appdata row expects <data home>/<organization>/<application>/Setdata, while the temp row
    // uses only the application name.
    QCoreApplication::setOrganizationName(QStringLiteral("VORTAL SYSTEMS"));
    QCoreApplication::setApplicationName(QStringLiteral("KURVIX-7"));
    m_savedDataHome = qgetenv("XDG_DATA_HOME");
    m_savedTemp = qgetenv("TMPDIR");
}

void tst_datafolder::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_datafolder::cleanup()
{
    qputenv("XDG_DATA_HOME", m_savedDataHome);
    qputenv("TMPDIR", m_savedTemp);
    // A read-only program folder must be writable again to be removed.
    QFile::setPermissions(m_dir->filePath(QStringLiteral("program")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_dir.reset();
}

void tst_datafolder::chosenFolder_data()
{
    QTest::addColumn<QString>("program");   // writable, readonly, proc, file, system
    QTest::addColumn<bool>("dataHomeOk");   // XDG_DATA_HOME can be made
    QTest::addColumn<bool>("tempOk");       // TMPDIR can be written
    QTest::addColumn<QString>("expected");  // beside, appdata, temp, anything
    QTest::newRow("writable program folder") << "writable" << true << true << "beside";
    QTest::newRow("read-only program folder") << "readonly" << true << true << "appdata";
    QTest::newRow("program folder in /proc") << "proc" << true << true << "appdata";
    QTest::newRow("Setdata would be a file") << "file" << true << true << "appdata";
    // Installed in /usr/bin and run as root, who could write there: still the user's folder.
    QTest::newRow("program in /usr/bin") << "system" << true << true << "appdata";
    // The program folder and XDG_DATA_HOME both sit under /proc, so only TMPDIR is left.
    QTest::newRow("neither creatable") << "proc" << false << true << "temp";
    // With all three unwritable, the only checks are that the path is not empty and ends in
    // Setdata.
    QTest::newRow("nothing creatable") << "proc" << false << false << "anything";
}

void tst_datafolder::chosenFolder()
{
    QFETCH(QString, program);
    QFETCH(bool, dataHomeOk);
    QFETCH(bool, tempOk);
    QFETCH(QString, expected);

    QString programFolder = m_dir->filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(programFolder));
    if (program == QLatin1String("readonly")) {
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders; the /proc row covers this");
        QVERIFY(
            QFile::setPermissions(programFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    } else if (program == QLatin1String("proc")) {
        programFolder = kUnwritable;
    } else if (program == QLatin1String("system")) {
        programFolder = QStringLiteral("/usr/bin");
    } else if (program == QLatin1String("file")) {
        // A plain file already named Setdata stands where the folder would go, so even a writable
        // program folder cannot hold it and locate must fall back to the data home.
        QFile blocker(QDir(programFolder).filePath(QStringLiteral("Setdata")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const QString dataHome =
        dataHomeOk ? m_dir->filePath(QStringLiteral("data-home")) : kUnwritable;
    const QString temp = tempOk ? m_dir->filePath(QStringLiteral("temp")) : kUnwritable;
    // When tempOk is false, TMPDIR is the /proc path and no folder is made.
    if (tempOk)
        QVERIFY(QDir().mkpath(temp));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    qputenv("TMPDIR", QFile::encodeName(temp));

    const QString systemSetdata = QStringLiteral("/usr/bin/Setdata");
    // Compared with how it was before rather than assumed absent, so the system row shows that
    // locate made nothing in /usr/bin, even when run as root.
    const bool systemSetdataBefore = QFileInfo::exists(systemSetdata);
    const QString folder = DataFolder::locate(programFolder);
    QCOMPARE(QFileInfo::exists(systemSetdata), systemSetdataBefore);

    QVERIFY(!folder.isEmpty());
    QCOMPARE(QFileInfo(folder).fileName(), QStringLiteral("Setdata"));
    QString want;
    if (expected == QLatin1String("beside"))
        want = QDir(programFolder).filePath(QStringLiteral("Setdata"));
    else if (expected == QLatin1String("appdata"))
        want = QDir(dataHome).filePath(QStringLiteral("VORTAL SYSTEMS/KURVIX-7/Setdata"));
    else if (expected == QLatin1String("temp"))
        want = QDir(temp).filePath(QStringLiteral("KURVIX-7/Setdata"));
    // The anything row sets no expected path and ends here.
    if (want.isEmpty())
        return;
    QCOMPARE(folder, want);
    QVERIFY(QFileInfo(folder).isDir());
    // Opening a file for writing shows the chosen folder can be used.
    QFile probe(QDir(folder).filePath(QStringLiteral("probe.dat")));
    QVERIFY2(probe.open(QIODevice::WriteOnly), qPrintable(probe.errorString()));
}

void tst_datafolder::existingFolderKept()
{
    const QString setdata = m_dir->filePath(QStringLiteral("Setdata"));
    QVERIFY(QDir().mkpath(setdata));
    QFile keep(QDir(setdata).filePath(QStringLiteral("keep.dat")));
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.write("kept");
    keep.close();
    // An existing Setdata beside the program is returned as it is, and its file keeps its four
    // bytes, so locate neither replaces nor empties it.
    QCOMPARE(DataFolder::locate(m_dir->path()), setdata);
    QVERIFY(QFileInfo::exists(keep.fileName()));
    QCOMPARE(QFileInfo(keep.fileName()).size(), 4);
}

void tst_datafolder::systemFolders_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("system");
    QTest::newRow("/usr/bin") << "/usr/bin" << true;
    QTest::newRow("/usr/local/bin") << "/usr/local/bin" << true;
    QTest::newRow("/bin") << "/bin" << true;
    QTest::newRow("/opt, a package's own") << "/opt/kurvix7/bin" << true;
    QTest::newRow("/usr itself") << "/usr" << true;
    QTest::newRow("trailing slash") << "/usr/bin/" << true;
    // Only a whole path component counts: /usrdata starts with the same letters as /usr but is not
    // beneath it.
    QTest::newRow("a name that only begins like /usr") << "/usrdata/kurvix7" << false;
    QTest::newRow("a build tree") << "/home/someone/kurvix7/build" << false;
    // The temporary folder is not treated as an installed location.
    QTest::newRow("the temporary folder") << QDir::tempPath() << false;
}

void tst_datafolder::systemFolders()
{
    QFETCH(QString, folder);
    QFETCH(bool, system);
    QCOMPARE(DataFolder::isSystemFolder(folder), system);
}

QTEST_GUILESS_MAIN(tst_datafolder)
#include "tst_datafolder.moc"
