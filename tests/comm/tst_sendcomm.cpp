/*
 * Calls CommandTransaction::Sendcomm directly on a RecordingCommObject, which keeps each call's
 * name in calls and each request's fields in sent. The tests check what Sendcomm sends and how it
 * rewrites the variables the caller passed by reference. In every case shown, the station and sub
 * addresses go out as a single space, and the command kind is mapped onto a small set of letters.
 * Command number, data and retn travel unchanged. A missing or failing object still leaves the
 * caller's variables rewritten and yields an empty reply.
 */
#include "RecordingCommObject.h"
#include "session/CommandTransaction.h"

#include <QtTest>

class tst_sendcomm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandKindMapping_data();
    void commandKindMapping();
    void preparesBeforeEveryTransact();
    void addressesRewritten_data();
    void addressesRewritten();
    void retnPassedOn_data();
    void retnPassedOn();
    void replyReturnedUnchanged();
    void failingObjectGivesEmptyReply();
    void missingObjectGivesEmptyReply();
};

void tst_sendcomm::commandKindMapping_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("sent");
    // Only the exact texts 03 and 06 are translated, to a space and to P. The kinds a, q, r,
    // backquote and b pass through as given. Anything else becomes P, including empty, 3, 03 with
    // a trailing blank, upper-case A and aa.
    QTest::newRow("03 read") << "03"
                             << " ";
    QTest::newRow("06 write") << "06"
                              << "P";
    QTest::newRow("a model") << "a"
                             << "a";
    QTest::newRow("q") << "q"
                       << "q";
    QTest::newRow("r") << "r"
                       << "r";
    QTest::newRow("backquote") << "`"
                               << "`";
    QTest::newRow("b") << "b"
                       << "b";
    QTest::newRow("empty") << ""
                           << "P";
    QTest::newRow("3 alone") << "3"
                             << "P";
    QTest::newRow("03 with space") << "03 "
                                   << "P";
    QTest::newRow("upper A") << "A"
                             << "P";
    QTest::newRow("aa") << "aa"
                        << "P";
    QTest::newRow("P") << "P"
                       << "P";
}

void tst_sendcomm::commandKindMapping()
{
    QFETCH(QString, given);
    QFETCH(QString, sent);
    RecordingCommObject com;
    QString stAdr = QStringLiteral(" ");
    QString subAdr;
    // commod is passed by reference, so after the call it holds the kind that was actually sent.
    QString commod = given;
    QString commNo = QStringLiteral("1001");
    QString commData;
    qint16 retn = 3;
    CommandTransaction::Sendcomm(&com, stAdr, subAdr, commod, commNo, commData, retn);
    QCOMPARE(com.sent.size(), 1);
    QCOMPARE(com.sent.at(0).Commod, sent);
    QCOMPARE(commod, sent);  // the caller's variable is rewritten
    QCOMPARE(com.sent.at(0).CommNo, QStringLiteral("1001"));
}

void tst_sendcomm::preparesBeforeEveryTransact()
{
    RecordingCommObject com;
    // Two calls on one object show that the two preparation steps come again before every
    // Transact, not only once per object.
    for (int i = 0; i < 2; ++i) {
        QString stAdr, subAdr, commod = QStringLiteral("03"), commNo = QStringLiteral("0050"), data;
        qint16 retn = 2;
        CommandTransaction::Sendcomm(&com, stAdr, subAdr, commod, commNo, data, retn);
    }
    // PrepareFirst always precedes PrepareSecond, and both precede Transact.
    QCOMPARE(com.calls, (QStringList{"PrepareFirst", "PrepareSecond", "Transact", "PrepareFirst",
                                     "PrepareSecond", "Transact"}));
}

void tst_sendcomm::addressesRewritten_data()
{
    QTest::addColumn<QString>("stAdr");
    QTest::addColumn<QString>("subAdr");
    QTest::newRow("empty both") << ""
                                << "";
    QTest::newRow("space both") << " "
                                << " ";
    QTest::newRow("station 1, sub 2") << "1"
                                      << "2";
    QTest::newRow("long texts") << "STATION"
                                << "SUB";
}

void tst_sendcomm::addressesRewritten()
{
    QFETCH(QString, stAdr);
    QFETCH(QString, subAdr);
    RecordingCommObject com;
    QString commod = QStringLiteral("06"), commNo = QStringLiteral("0070"),
            data = QStringLiteral("0001");
    qint16 retn = 3;
    CommandTransaction::Sendcomm(&com, stAdr, subAdr, commod, commNo, data, retn);
    // Whatever the caller gave, including empty and multi-letter texts, both addresses go out as
    // one space and the caller's variables are set to it. Data and command number stay as given.
    QCOMPARE(com.sent.at(0).stAdr, QStringLiteral(" "));
    QCOMPARE(com.sent.at(0).Subadr, QStringLiteral(" "));
    QCOMPARE(stAdr, QStringLiteral(" "));
    QCOMPARE(subAdr, QStringLiteral(" "));
    QCOMPARE(com.sent.at(0).Commdata, QStringLiteral("0001"));
    QCOMPARE(data, QStringLiteral("0001"));
    QCOMPARE(commNo, QStringLiteral("0070"));
}

void tst_sendcomm::retnPassedOn_data()
{
    QTest::addColumn<int>("retn");
    // retn is a qint16 here; -7 checks that a negative value survives, both in the request and in
    // the caller's variable.
    QTest::newRow("2") << 2;
    QTest::newRow("3") << 3;
    QTest::newRow("-7") << -7;
}

void tst_sendcomm::retnPassedOn()
{
    QFETCH(int, retn);
    RecordingCommObject com;
    QString stAdr, subAdr, commod = QStringLiteral("03"), commNo = QStringLiteral("0050"), data;
    qint16 value = qint16(retn);
    CommandTransaction::Sendcomm(&com, stAdr, subAdr, commod, commNo, data, value);
    QCOMPARE(int(com.sent.at(0).retn), retn);
    QCOMPARE(int(value), retn);
}

void tst_sendcomm::replyReturnedUnchanged()
{
    RecordingCommObject com;
    // Whatever the object answers is handed back as is; Sendcomm does not interpret the reply.
    com.reply = QStringLiteral("\x15 5\x03");
    QString stAdr, subAdr, commod = QStringLiteral("06"), commNo = QStringLiteral("1001"),
                           data = QStringLiteral("FF9C");
    qint16 retn = 3;
    QCOMPARE(CommandTransaction::Sendcomm(&com, stAdr, subAdr, commod, commNo, data, retn),
             com.reply);
}

void tst_sendcomm::failingObjectGivesEmptyReply()
{
    RecordingCommObject com;
    com.reply = QStringLiteral("\x06  \x03");
    // With failing set, the reply text stored above is not returned, and Sendcomm gives an empty
    // string.
    com.failing = true;
    QString stAdr = QStringLiteral("X"), subAdr, commod = QStringLiteral("03"),
            commNo = QStringLiteral("0050"), data;
    qint16 retn = 2;
    QVERIFY(
        CommandTransaction::Sendcomm(&com, stAdr, subAdr, commod, commNo, data, retn).isEmpty());
    // Every step still ran after the failures before it.
    QCOMPARE(com.calls, (QStringList{"PrepareFirst", "PrepareSecond", "Transact"}));
    // The request still went out with kind 03 mapped to a space, and the caller's station X
    // rewritten.
    QCOMPARE(com.sent.at(0).Commod, QStringLiteral(" "));
    QCOMPARE(stAdr, QStringLiteral(" "));
}

void tst_sendcomm::missingObjectGivesEmptyReply()
{
    QString stAdr = QStringLiteral("X"), subAdr, commod = QStringLiteral("06"),
            commNo = QStringLiteral("0000"), data = QStringLiteral("4827");
    qint16 retn = 3;
    // With no object there is nothing to call, yet the addresses and kind are rewritten as on a
    // real call: 06 becomes P.
    QVERIFY(
        CommandTransaction::Sendcomm(nullptr, stAdr, subAdr, commod, commNo, data, retn).isEmpty());
    QCOMPARE(stAdr, QStringLiteral(" "));
    QCOMPARE(subAdr, QStringLiteral(" "));
    QCOMPARE(commod, QStringLiteral("P"));
}

QTEST_GUILESS_MAIN(tst_sendcomm)
#include "tst_sendcomm.moc"
