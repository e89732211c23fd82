/*
 * Drives QtFileDialogs through its runner hook, which receives the prepared QFileDialog instead of
 * running it. Each test checks the dialog's mode, filter, suffix and folder, notes the file it
 * preselects, selects a name, and then accepts or rejects. The returned path is compared with the
 * name selected. One QtFileDialogs object remembers the last chosen name for each kind of file, so
 * a later dialog of the same kind preselects that name, while data-file and CSV dialogs keep
 * separate names.
 */
#include "platform/gui/QtFileDialogs.h"

#include <QTemporaryDir>
#include <QtTest>

class tst_qtfiledialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settingsAndRememberedName_data();
    void settingsAndRememberedName();
    void cancelGivesEmpty();
    void otherKindsOfFile_data();
    void otherKindsOfFile();
};

void tst_qtfiledialogs::settingsAndRememberedName_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("save") << true;
    QTest::newRow("open") << false;
}

void tst_qtfiledialogs::settingsAndRememberedName()
{
    QFETCH(bool, save);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path();
    QFile existing(dir.filePath(QStringLiteral("first.dat")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();

    QtFileDialogs dialogs;
    QStringList preselected;
    QString typed = QStringLiteral("first");
    dialogs.setRunner([&](QFileDialog &d) {
        // QCOMPARE returns from its enclosing function on failure, and the runner must return an
        // int. This void lambda takes that return instead, and the failure is caught after ask()
        // through QTest::currentTestFailed().
        [&] {
            QCOMPARE(d.acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            QCOMPARE(d.nameFilters(), QStringList{QStringLiteral("*.dat(data file) (*.dat)")});
            QCOMPARE(d.defaultSuffix(), QStringLiteral("dat"));
            QCOMPARE(QDir(d.directory()), QDir(folder));
        }();
        // Records what the dialog preselects before a name is chosen, so the second call can show
        // the remembered name.
        preselected << d.selectedFiles().value(0);
        // typed is captured by reference, so changing it before the second ask() changes what this
        // runner selects.
        d.selectFile(typed);
        return int(QDialog::Accepted);
    });

    auto ask = [&] {
        return save ? dialogs.getSaveFileName(folder) : dialogs.getOpenFileName(folder);
    };
    const QString chosen = ask();
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(chosen, dir.filePath(QStringLiteral("first.dat")));  // default suffix added

    // With the full name typed, the result must still be first.dat, with no second suffix added.
    typed = QStringLiteral("first.dat");
    QCOMPARE(ask(), dir.filePath(QStringLiteral("first.dat")));
    // Index 0 comes from the first call, when nothing was remembered yet. Index 1 comes from the
    // second call, which preselects the name the first call returned.
    QCOMPARE(preselected.size(), 2);
    QVERIFY2(preselected.at(1).endsWith(QStringLiteral("/first.dat")),
             qPrintable(preselected.at(1)));
    QVERIFY2(!preselected.at(0).endsWith(QStringLiteral("/first.dat")),
             qPrintable(preselected.at(0)));
}

void tst_qtfiledialogs::cancelGivesEmpty()
{
    QtFileDialogs dialogs;
    dialogs.setRunner([](QFileDialog &d) {
        d.selectFile(QStringLiteral("x.dat"));
        return int(QDialog::Rejected);
    });
    // The file selected before rejecting must not show up in the result of either kind of dialog.
    QVERIFY(dialogs.getSaveFileName(QDir::tempPath()).isEmpty());
    QVERIFY(dialogs.getOpenFileName(QDir::tempPath()).isEmpty());
}

void tst_qtfiledialogs::otherKindsOfFile_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("save") << true;
    QTest::newRow("open") << false;
}

// A CSV or picture dialog shows its own filter and remembers its name apart from data files.
void tst_qtfiledialogs::otherKindsOfFile()
{
    QFETCH(bool, save);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString filter = QStringLiteral("CSV file (*.csv)");
    QString expectedFilter = filter;
    // Only the save call passes a suffix, so the open dialog is expected to have none.
    QString expectedSuffix = save ? QStringLiteral("csv") : QString();
    QtFileDialogs dialogs;
    QStringList preselected;
    dialogs.setRunner([&](QFileDialog &d) {
        [&] {
            QCOMPARE(d.acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            QCOMPARE(d.nameFilters(), QStringList{expectedFilter});
            QCOMPARE(d.defaultSuffix(), expectedSuffix);
            QCOMPARE(QDir(d.directory()), QDir(dir.path()));
        }();
        preselected << QFileInfo(d.selectedFiles().value(0)).fileName();
        d.selectFile(QStringLiteral("curve.csv"));
        return int(QDialog::Accepted);
    });
    auto ask = [&] {
        return save ? dialogs.getSaveFileName(dir.path(), filter, QStringLiteral("csv"))
                    : dialogs.getOpenFileName(dir.path(), filter);
    };
    QCOMPARE(ask(), dir.filePath(QStringLiteral("curve.csv")));
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(ask(), dir.filePath(QStringLiteral("curve.csv")));
    // The data-file dialog keeps its own filter and does not offer the CSV name.
    expectedFilter = QLatin1String(QtFileDialogs::kNameFilter);
    expectedSuffix = QLatin1String(QtFileDialogs::kDefaultSuffix);
    save ? dialogs.getSaveFileName(dir.path()) : dialogs.getOpenFileName(dir.path());
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(preselected.size(), 3);
    QCOMPARE(preselected.at(1), QStringLiteral("curve.csv"));
    QVERIFY(preselected.at(0) != QStringLiteral("curve.csv"));
    QVERIFY(preselected.at(2) != QStringLiteral("curve.csv"));
}

QTEST_MAIN(tst_qtfiledialogs)
#include "tst_qtfiledialogs.moc"
