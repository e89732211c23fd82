#include "platform/gui/QtFileDialogs.h"

#include <QTemporaryDir>
#include <QtTest>

class tst_qtfiledialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settingsAndRememberedName_data();
    void settingsAndRememberedName();
    void cancelGivesEmpty();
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
        [&] {
            QCOMPARE(d.acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            QCOMPARE(d.nameFilters(), QStringList{QStringLiteral("*.dat(data file) (*.dat)")});
            QCOMPARE(d.defaultSuffix(), QStringLiteral("dat"));
            QCOMPARE(QDir(d.directory()), QDir(folder));
        }();
        preselected << d.selectedFiles().value(0);
        d.selectFile(typed);
        return int(QDialog::Accepted);
    });

    auto ask = [&] {
        return save ? dialogs.getSaveFileName(folder) : dialogs.getOpenFileName(folder);
    };
    const QString chosen = ask();
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(chosen, dir.filePath(QStringLiteral("first.dat")));  // default suffix added

    typed = QStringLiteral("first.dat");
    QCOMPARE(ask(), dir.filePath(QStringLiteral("first.dat")));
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
    QVERIFY(dialogs.getSaveFileName(QDir::tempPath()).isEmpty());
    QVERIFY(dialogs.getOpenFileName(QDir::tempPath()).isEmpty());
}

QTEST_MAIN(tst_qtfiledialogs)
#include "tst_qtfiledialogs.moc"
