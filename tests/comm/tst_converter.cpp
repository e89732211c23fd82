#include "wire/LinkFrame.h"
#include "wire/RequestParser.h"
#include "sim/ConverterModel.h"
#include "sim/SimOptions.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
LinkRequest parsed(const QByteArray &wire)
{
    RequestParser parser;
    parser.feed(wire);
    return *parser.next();
}

LinkRequest request(const QString &commod, const QString &commNo, const QString &data = {})
{
    return parsed(LinkFrame::encodeRequest(" ", " ", commod, commNo, data));
}

const LinkRequest kEnable = request("P", "0000", "4827");
}  // namespace

// The simulated converter's rules, without a terminal.
class tst_converter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusals_data();
    void refusals();
    void writeThenReadBack();
    void modelAndStatus();
    void keysRefuseWritesButNotReads();
    void otherStationIgnored();
    void faults();
    void spoilOption_data();
    void spoilOption();
    void itemNumbers();
    void defaultCharacteristicRises();
    void loadsConsoleDataFile();
    void rejectsShortDataFile();
};

void tst_converter::refusals_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<bool>("enableFirst");
    QTest::addColumn<bool>("keys");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("1 bad BCC") << QByteArray::fromHex("02 20 20 20 31 30 30 31 03 32 34") << false
                               << false << "nak:1";
    const QByteArray shortBody = QByteArray("  1001\x03");
    QTest::newRow("2 malformed") << QByteArray("\x02") + shortBody + LinkFrame::bccText(shortBody)
                                 << false << false << "nak:2";
    QTest::newRow("2 kind not served")
        << LinkFrame::encodeRequest(" ", " ", "q", "1001", "") << false << false << "nak:2";
    QTest::newRow("2 read with data")
        << LinkFrame::encodeRequest(" ", " ", " ", "1001", "0001") << false << false << "nak:2";
    QTest::newRow("3 read of 0082")
        << LinkFrame::encodeRequest(" ", " ", " ", "0082", "") << false << false << "nak:3";
    QTest::newRow("3 read past Y25")
        << LinkFrame::encodeRequest(" ", " ", " ", "111A", "") << false << false << "nak:3";
    QTest::newRow("3 model query elsewhere")
        << LinkFrame::encodeRequest(" ", " ", "a", "0050", "") << false << false << "nak:3";
    QTest::newRow("4 wrong enabling code")
        << LinkFrame::encodeRequest(" ", " ", "P", "0000", "4826") << false << false << "nak:4";
    QTest::newRow("4 above 1100") << LinkFrame::encodeRequest(" ", " ", "P", "1001", "044D") << true
                                  << false << "nak:4";
    QTest::newRow("4 below -100") << LinkFrame::encodeRequest(" ", " ", "P", "1101", "FF9B") << true
                                  << false << "nak:4";
    QTest::newRow("5 keys, point")
        << LinkFrame::encodeRequest(" ", " ", "P", "1001", "0000") << true << true << "nak:5";
    QTest::newRow("5 keys, probe")
        << LinkFrame::encodeRequest(" ", " ", "P", "0070", "0001") << false << true << "nak:5";
    QTest::newRow("5 keys, enabling")
        << LinkFrame::encodeRequest(" ", " ", "P", "0000", "4827") << false << true << "nak:5";
    QTest::newRow("6 not enabled")
        << LinkFrame::encodeRequest(" ", " ", "P", "1019", "0000") << false << false << "nak:6";
}

void tst_converter::refusals()
{
    QFETCH(QByteArray, wire);
    QFETCH(bool, enableFirst);
    QFETCH(bool, keys);
    QFETCH(QString, verdict);
    ConverterModel model;
    if (enableFirst)
        QCOMPARE(model.respond(kEnable).verdict, QStringLiteral("ack"));
    model.setKeyOperation(keys);
    const auto before = model.points();
    const ConverterModel::Answer answer = model.respond(parsed(wire));
    QCOMPARE(answer.verdict, verdict);
    QCOMPARE(answer.frame, LinkFrame::encodeNak(' ', verdict.back().toLatin1()));
    QVERIFY(model.points() == before);
}

void tst_converter::writeThenReadBack()
{
    ConverterModel model;
    QCOMPARE(model.respond(kEnable).frame, QByteArray::fromHex("06 20 20 03 30 33"));
    QVERIFY(model.writesEnabled());
    QCOMPARE(model.respond(request("P", "1001", "FF9C")).verdict, QStringLiteral("ack"));
    QCOMPARE(model.respond(request("P", "1119", "044C")).verdict, QStringLiteral("ack"));
    QCOMPARE(model.respond(request(" ", "1001")).frame,
             QByteArray::fromHex("06 20 20 46 46 39 43 03 37 39"));
    QCOMPARE(model.points()[0], qint16(-100));
    QCOMPARE(model.points()[49], qint16(1100));
    model.powerCycle();
    QCOMPARE(model.respond(request("P", "1001", "0000")).verdict, QStringLiteral("nak:6"));
}

void tst_converter::modelAndStatus()
{
    ConverterModel model;
    QCOMPARE(model.respond(request("a", "0030")).frame,
             QByteArray::fromHex("06 20 20 30 35 39 34 03 30 42"));
    model.setModelCode(1234);
    QCOMPARE(model.respond(request("a", "0030")).frame,
             LinkFrame::encodeAck(' ', ' ', LinkFrame::hexValue(1234).toLatin1()));
    QCOMPARE(model.respond(request(" ", "0050")).verdict, QStringLiteral("ack"));
    QCOMPARE(model.respond(request("P", "0070", "0001")).verdict, QStringLiteral("ack"));
    QCOMPARE(model.respond(request("P", "0070", "0002")).verdict, QStringLiteral("nak:4"));
}

void tst_converter::keysRefuseWritesButNotReads()
{
    ConverterModel model;
    model.respond(kEnable);
    model.setKeyOperation(true);
    QCOMPARE(model.respond(request(" ", "1005")).verdict, QStringLiteral("ack"));
    QCOMPARE(model.respond(request("P", "1005", "0001")).frame,
             QByteArray::fromHex("15 20 35 03 31 36"));
    model.setKeyOperation(false);
    QCOMPARE(model.respond(request("P", "1005", "0001")).verdict, QStringLiteral("ack"));
}

void tst_converter::otherStationIgnored()
{
    ConverterModel model;
    model.setStation('3');
    const ConverterModel::Answer other =
        model.respond(parsed(LinkFrame::encodeRequest("4", " ", " ", "1001", "")));
    QCOMPARE(other.verdict, QStringLiteral("ignored"));
    QVERIFY(other.frame.isEmpty());
    const ConverterModel::Answer own =
        model.respond(parsed(LinkFrame::encodeRequest("3", " ", " ", "1001", "")));
    QCOMPARE(own.frame.at(1), '3');
    QCOMPARE(model.respond(request(" ", "1001")).frame.at(1), '3');
}

void tst_converter::faults()
{
    ConverterModel model;
    model.setEscForModel(true);
    QCOMPARE(model.respond(request("a", "0030")).frame, QByteArray::fromHex("1B 20 20 03 30 33"));
    model.refuse("1002", '4');
    QCOMPARE(model.respond(request(" ", "1002")).verdict, QStringLiteral("nak:4"));
    model.drop("1003");
    QCOMPARE(model.respond(request(" ", "1003")).verdict, QStringLiteral("dropped"));
    QVERIFY(model.respond(request(" ", "1003")).frame.isEmpty());
    model.setSilent(true);
    QCOMPARE(model.respond(request(" ", "1001")).verdict, QStringLiteral("silent"));
}

void tst_converter::spoilOption_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("writes");
    QTest::addColumn<bool>("reads");
    QTest::newRow("both") << "1009" << true << true << true;
    QTest::newRow("write") << "1009:write" << true << true << false;
    QTest::newRow("read") << "1119:read" << true << false << true;
    QTest::newRow("other kind") << "1009:both" << false << false << false;
    QTest::newRow("lower-case hex") << "100a" << false << false << false;
    QTest::newRow("item name") << "X9" << false << false << false;
}

void tst_converter::spoilOption()
{
    QFETCH(QString, value);
    QFETCH(bool, ok);
    QFETCH(bool, writes);
    QFETCH(bool, reads);
    QString error;
    const auto options = SimOptions::parse(
        {QStringLiteral("lnzp-sim"), QStringLiteral("--spoil-bcc"), value}, &error);
    QCOMPARE(options.has_value(), ok);
    if (!ok) {
        QVERIFY(error.contains(QLatin1String("--spoil-bcc")));
        return;
    }
    const QString item = value.section(QLatin1Char(':'), 0, 0);
    QCOMPARE(options->spoiledWrites.contains(item), writes);
    QCOMPARE(options->spoiledReads.contains(item), reads);
}

void tst_converter::itemNumbers()
{
    QCOMPARE(ConverterModel::itemFor("1001"), 1);
    QCOMPARE(ConverterModel::itemFor("100A"), 10);
    QCOMPARE(ConverterModel::itemFor("1019"), 25);
    QCOMPARE(ConverterModel::itemFor("101A"), 0);
    QCOMPARE(ConverterModel::itemFor("1101"), 26);
    QCOMPARE(ConverterModel::itemFor("1119"), 50);
    QCOMPARE(ConverterModel::itemFor("1000"), 0);
    QCOMPARE(ConverterModel::itemFor("0050"), 0);
}

void tst_converter::defaultCharacteristicRises()
{
    const auto points = ConverterModel::defaultPoints();
    QCOMPARE(points[0], qint16(0));
    QCOMPARE(points[24], qint16(1000));
    QCOMPARE(points[25], qint16(0));
    QCOMPARE(points[49], qint16(1000));
    for (int i = 1; i < 25; ++i) {
        QVERIFY(points[i] > points[i - 1]);
        QVERIFY(points[25 + i] > points[25 + i - 1]);
    }
}

void tst_converter::loadsConsoleDataFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("points.dat");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray text = "\"LNZP\"\r\n";
    for (int i = 1; i <= 50; ++i)
        text += QByteArray::number(i * 20 - 120) + "\r\n";
    file.write(text);
    file.close();
    QString error;
    const auto points = SimOptions::loadDataFile(path, &error);
    QVERIFY2(points, qPrintable(error));
    QCOMPARE((*points)[0], qint16(-100));
    QCOMPARE((*points)[49], qint16(880));
}

void tst_converter::rejectsShortDataFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("short.dat");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\"LNZP\"\r\n1\r\n2\r\n");
    file.close();
    QString error;
    QVERIFY(!SimOptions::loadDataFile(path, &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(tst_converter)
#include "tst_converter.moc"
