/*
 * Checks that a stored value in tenths becomes text with one decimal and a dot, whatever the
 * default locale, and that SelectDispItem places items 1–25 in the X labels and 26–50 in the Y
 * labels.
 */
#include "model/PointTable.h"
#include "display/PointTableView.h"
#include "display/ValueCell.h"

#include <QtTest>

class tst_pointtable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formatPointValue_data();
    void formatPointValue();
    void cellsFollowItems();
};

// Covers zero, both signs, the edit limits and the qint16 extremes: -32768 gives "-3276.8".
void tst_pointtable::formatPointValue_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "0.0";
    QTest::newRow("5") << 5 << "0.5";
    QTest::newRow("-5") << -5 << "-0.5";
    QTest::newRow("505") << 505 << "50.5";
    QTest::newRow("1100") << 1100 << "110.0";
    QTest::newRow("-100") << -100 << "-10.0";
    QTest::newRow("-1") << -1 << "-0.1";
    QTest::newRow("1") << 1 << "0.1";
    QTest::newRow("1000") << 1000 << "100.0";
    QTest::newRow("32767") << 32767 << "3276.7";
    QTest::newRow("-32768") << -32768 << "-3276.8";
}

void tst_pointtable::formatPointValue()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    // A locale with a decimal comma must not leak into the texts the graph reads back.
    QLocale::setDefault(QLocale(QLocale::German));
    PointTable table;
    // The first, a middle and the last item are tried, so the format does not depend on the axis.
    for (int item : {PointTable::kFirstItem, 26, PointTable::kLastItem}) {
        table.setValue(item, static_cast<qint16>(value));
        QCOMPARE(table.FormatPointValue(item), text);
    }
    // The C locale is restored so later rows and tests do not inherit the German default.
    QLocale::setDefault(QLocale::c());
}

void tst_pointtable::cellsFollowItems()
{
    PointTable table;
    for (int item = PointTable::kFirstItem; item <= PointTable::kLastItem; ++item)
        table.setValue(item, static_cast<qint16>(item * 10 + 1));
    PointTableView view;
    // Before SelectDispItem the labels are still empty.
    QVERIFY(view.Lbl_X(1)->text().isEmpty());
    view.SelectDispItem(table);
    QCOMPARE(view.Lbl_X(25)->text(), QStringLiteral("25.1"));
    QCOMPARE(view.Lbl_Y(1)->text(), QStringLiteral("26.1"));
    QCOMPARE(view.Lbl_Y(25)->text(), QStringLiteral("50.1"));
}

QTEST_MAIN(tst_pointtable)
#include "tst_pointtable.moc"
