/*
 * Checks where InstallPaths finds the help pages. helpFile prefers the page in the bin folder,
 * then the one in <root>/share/kurvix7 beside that bin, and returns the bin-folder path when
 * neither exists. shareFolder derives that share folder from the bin path alone.
 */
#include "platform/InstallPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_installpaths : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void helpFile_data();
    void helpFile();
    void shareFolderBesideBin();
};

namespace {
// Makes the parent folders and an empty file, and returns whether the file could be opened.
bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}
}  // namespace

void tst_installpaths::helpFile_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("beside");  // a page beside the program
    QTest::addColumn<bool>("shared");  // a page in <root>/share/kurvix7
    QTest::addColumn<QString>("expected");
    // Every case runs once per language, since each language has its own page name.
    for (bool english : {true, false}) {
        const char *language = english ? "English" : "Japanese";
        QTest::addRow("%s beside the program", language) << english << true << true << "beside";
        QTest::addRow("%s installed", language) << english << false << true << "shared";
        // With no page anywhere, the path beside the program is still returned rather than an
        // empty string.
        QTest::addRow("%s nowhere", language) << english << false << false << "beside";
    }
}

// <root>/bin/kurvix7 with its pages in <root>/share/kurvix7, as the install lays them out.
void tst_installpaths::helpFile()
{
    QFETCH(bool, english);
    QFETCH(bool, beside);
    QFETCH(bool, shared);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // No system folder may answer for the pages in this test.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(root.filePath(QStringLiteral("nothing"))));
    // Both data variables point at folders that do not exist, so the result depends only on the
    // pages made here.
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("nothing-home"))));
    const QString bin = root.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    const QString name =
        english ? QStringLiteral("KURVIX-7_E.html") : QStringLiteral("KURVIX-7_J.html");
    const QString besidePath = QDir(bin).filePath(name);
    const QString sharedPath = root.filePath(QStringLiteral("share/kurvix7/") + name);
    if (beside)
        QVERIFY(touch(besidePath));
    if (shared)
        QVERIFY(touch(sharedPath));

    const QString found = InstallPaths::helpFile(bin, english);
    QCOMPARE(found, expected == QLatin1String("beside") ? besidePath : sharedPath);
}

void tst_installpaths::shareFolderBesideBin()
{
    // The share folder is the bin folder's parent plus share/kurvix7, with or without a prefix
    // before usr.
    QCOMPARE(InstallPaths::shareFolder(QStringLiteral("/usr/bin")),
             QStringLiteral("/usr/share/kurvix7"));
    QCOMPARE(InstallPaths::shareFolder(QStringLiteral("/tmp/root/usr/bin")),
             QStringLiteral("/tmp/root/usr/share/kurvix7"));
}

QTEST_GUILESS_MAIN(tst_installpaths)
#include "tst_installpaths.moc"
