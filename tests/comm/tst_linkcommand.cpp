/*
 * Checks LinkCommand encoding and LinkReply decoding against fixed wire examples. Each LinkCommand
 * factory (read, write, modelQuery) must produce the command-number text, the data text and the
 * exact request bytes, and its kind character must sit at index 3 of the encoded frame. replyText
 * turns reply frames into the text the console sees by checking and stripping the trailing BCC,
 * and LinkReply::decode must give the verdict, refusal code, data field, value and mark for each.
 * Replies built with LinkReply::failed must behave as no reply.
 */
#include "wire/LinkCommand.h"
#include "wire/LinkFrame.h"
#include "wire/LinkReply.h"

#include <QtTest>

// Registered so that data columns and QFETCH can hold these types.
Q_DECLARE_METATYPE(LinkCommand)
Q_DECLARE_METATYPE(LinkReply::Verdict)
Q_DECLARE_METATYPE(LinkReply::Mark)

namespace {
// Hex text to bytes; QByteArray::fromHex skips the spaces between byte pairs.
QByteArray bytes(const char *hex) { return QByteArray::fromHex(hex); }

// The reply text the console sees: the frame up to ETX, its BCC checked and removed.
QString replyText(const QByteArray &frame)
{
    // An empty frame stands for no text at all, which decode must turn into Verdict::None.
    if (frame.isEmpty())
        return {};
    // The BCC covers everything after the first byte up to and including ETX. For the 6-byte
    // accepted reply, mid(1, 3) takes bytes 1 to 3, and the last two bytes are the BCC as hex
    // text.
    const QByteArray checked = frame.mid(1, frame.size() - 3);
    // A mismatch returns a marker text instead of failing here, so a wrong table entry shows up in
    // the decode comparison.
    if (LinkFrame::bccText(checked) != frame.right(2))
        return QStringLiteral("<wrong BCC in the example>");
    // Keeps the leading control byte and the ETX and drops only the two BCC characters.
    return QString::fromLatin1(frame.left(frame.size() - 2));
}
}  // namespace

// Typed requests and decoded replies against the worked examples of the link description.
class tst_linkcommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encodesExamples_data();
    void encodesExamples();
    void kindCharacters_data();
    void kindCharacters();
    void kindOutOfRangeEncodesNothing();
    void decodesExamples_data();
    void decodesExamples();
    void failedIsNoReply_data();
    void failedIsNoReply();
};

void tst_linkcommand::encodesExamples_data()
{
    QTest::addColumn<LinkCommand>("command");
    QTest::addColumn<QString>("commNo");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("read X1") << LinkCommand::read(0x1001) << "1001"
                             << "" << bytes("02 20 20 20 31 30 30 31 03 32 33");
    // -100 is sent as its 16-bit two's complement in four upper-case hex digits.
    QTest::newRow("write X1 = -100")
        << LinkCommand::write(0x1001, -100) << "1001"
        << "FF9C" << bytes("02 20 20 50 31 30 30 31 46 46 39 43 03 32 39");
    QTest::newRow("enabling write")
        << LinkCommand::write(0x0000, 0x4827) << "0000"
        << "4827" << bytes("02 20 20 50 30 30 30 30 34 38 32 37 03 35 41");
    QTest::newRow("key-operation probe")
        << LinkCommand::write(0x0070, 1) << "0070"
        << "0001" << bytes("02 20 20 50 30 30 37 30 30 30 30 31 03 35 35");
    QTest::newRow("model query") << LinkCommand::modelQuery(0x0030) << "0030"
                                 << "" << bytes("02 20 20 61 30 30 33 30 03 36 31");
}

// The texts are compared as well as the bytes, so a wrong field is reported by name rather than
// only as a byte difference.
void tst_linkcommand::encodesExamples()
{
    QFETCH(LinkCommand, command);
    QFETCH(QString, commNo);
    QFETCH(QString, data);
    QFETCH(QByteArray, wire);
    QCOMPARE(command.commNoText(), commNo);
    QCOMPARE(command.dataText(), data);
    QCOMPARE(command.encode(), wire);
}

// Only the write is expected to reply without a data field.
void tst_linkcommand::kindCharacters_data()
{
    QTest::addColumn<LinkCommand>("command");
    QTest::addColumn<char>("kind");
    QTest::addColumn<bool>("withData");
    QTest::newRow("read") << LinkCommand::read(0x1001) << ' ' << true;
    QTest::newRow("write") << LinkCommand::write(0x1001, 0) << 'P' << false;
    QTest::newRow("model query") << LinkCommand::modelQuery(0x0030) << 'a' << true;
}

void tst_linkcommand::kindCharacters()
{
    QFETCH(LinkCommand, command);
    QFETCH(char, kind);
    QFETCH(bool, withData);
    QCOMPARE(command.kindChar(), kind);
    QCOMPARE(command.repliesWithData(), withData);
    // Third byte after STX and the two addresses.
    QCOMPARE(command.encode().at(3), kind);
}

// A kind the link does not know must not leave the console as some other request.
void tst_linkcommand::kindOutOfRangeEncodesNothing()
{
    // The cast builds a kind that no factory function returns.
    const LinkCommand unknown{LinkCommand::Kind(99), 0x1001, 0};
    QVERIFY(!LinkFrame::isPrintable(QLatin1Char(unknown.kindChar())));
    QVERIFY(unknown.encode().isEmpty());
}

// The value column holds an invalid QVariant when no value may be decoded. Among these rows only
// refusal code 5 sets the keys-in-operation flag.
void tst_linkcommand::decodesExamples_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<LinkReply::Verdict>("verdict");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");  // invalid: no value
    QTest::addColumn<LinkReply::Mark>("mark");
    QTest::addColumn<bool>("keysOperated");
    using V = LinkReply::Verdict;
    using M = LinkReply::Mark;
    QTest::newRow("value FF9C") << bytes("06 20 20 46 46 39 43 03 37 39") << V::Accepted << ""
                                << "FF9C" << QVariant(-100) << M::Ok << false;
    QTest::newRow("model 1428") << bytes("06 20 20 30 35 39 34 03 30 42") << V::Accepted << ""
                                << "0594" << QVariant(1428) << M::Ok << false;
    // Found by fuzz_typed_reply: lower-case digits were read as a value.
    QTest::newRow("lower-case value") << bytes("06 20 20 66 66 39 63 03 35 39") << V::Accepted << ""
                                      << "ff9c" << QVariant() << M::Ok << false;
    QTest::newRow("write accepted") << bytes("06 20 20 03 30 33") << V::Accepted << ""
                                    << "" << QVariant() << M::Ok << false;
    QTest::newRow("refused, keys in operation") << bytes("15 20 35 03 31 36") << V::Refused << "5"
                                                << "" << QVariant() << M::Ng << true;
    QTest::newRow("refused, writes not enabled") << bytes("15 20 36 03 31 35") << V::Refused << "6"
                                                 << "" << QVariant() << M::Ng << false;
    // An ESC reply decodes as NotServed, which marks Ng like a refusal but carries no code.
    QTest::newRow("model query not answered") << bytes("1B 20 20 03 30 33") << V::NotServed << ""
                                              << "" << QVariant() << M::Ng << false;
    // Empty text gives Verdict::None and the Clear mark, the same as the failed replies tested
    // below.
    QTest::newRow("empty text") << QByteArray() << V::None << ""
                                << "" << QVariant() << M::Clear << false;
}

// decode receives text whose BCC has already been stripped, and reply.text must keep exactly that
// text.
void tst_linkcommand::decodesExamples()
{
    QFETCH(QByteArray, frame);
    QFETCH(LinkReply::Verdict, verdict);
    QFETCH(QString, code);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(LinkReply::Mark, mark);
    QFETCH(bool, keysOperated);
    const QString text = replyText(frame);
    const LinkReply reply = LinkReply::decode(text);
    QCOMPARE(reply.text, text);
    QCOMPARE(reply.verdict, verdict);
    QCOMPARE(reply.failure, LinkReply::Failure::None);
    // A null code is compared as an empty string, so rows without a code use empty text.
    QCOMPARE(reply.code.isNull() ? QString() : QString(reply.code), code);
    QCOMPARE(reply.field, field);
    QCOMPARE(reply.value.has_value(), value.isValid());
    if (value.isValid())
        QCOMPARE(int(*reply.value), value.toInt());
    QCOMPARE(reply.mark(), mark);
    QCOMPARE(reply.keysOperated(), keysOperated);
    // none() must hold exactly when the verdict is None.
    QCOMPARE(reply.none(), verdict == LinkReply::Verdict::None);
}

// The failure is carried as int because LinkReply::Failure is not declared as a metatype here.
// Each row gives the text that describe() must return.
void tst_linkcommand::failedIsNoReply_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("description");
    using F = LinkReply::Failure;
    QTest::newRow("timed out") << int(F::TimedOut) << "no reply";
    QTest::newRow("bad BCC") << int(F::BadBcc) << "bad BCC";
    QTest::newRow("port lost") << int(F::PortLost) << "port lost";
    QTest::newRow("not open") << int(F::NotOpen) << "port not open";
    QTest::newRow("busy") << int(F::Busy) << "another exchange waiting";
    QTest::newRow("unsendable") << int(F::Unsendable) << "request not sendable";
}

// A failure must look like no reply in every other respect; only the failure field and describe()
// tell one failure from another.
void tst_linkcommand::failedIsNoReply()
{
    QFETCH(int, failure);
    QFETCH(QString, description);
    const LinkReply reply = LinkReply::failed(LinkReply::Failure(failure));
    QCOMPARE(reply.failure, LinkReply::Failure(failure));
    QVERIFY(reply.none());
    QVERIFY(!reply.keysOperated());
    QVERIFY(reply.text.isEmpty());
    QVERIFY(!reply.value);
    QCOMPARE(reply.mark(), LinkReply::Mark::Clear);
    QCOMPARE(reply.describe(), description);
}

QTEST_GUILESS_MAIN(tst_linkcommand)
#include "tst_linkcommand.moc"
