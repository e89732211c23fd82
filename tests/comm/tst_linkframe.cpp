/*
 * Tests the byte-level framing helpers against fixed examples. LinkFrame builds request and reply
 * frames, computes the BCC and converts 16-bit values to and from four hex digits. ReplyAssembler
 * collects reply bytes that may arrive in any chunks, drops junk before a frame and reports
 * Incomplete, Complete or BadBcc. RequestParser splits a byte stream into LinkRequest records with
 * an Ok, BadBcc or Malformed status. Encoding and parsing are checked as round trips, and the
 * assembler's state rules across chunkings, leftovers, skipped replies and resets; no test shares
 * an assembler or parser with another.
 */
#include "wire/LinkFrame.h"
#include "wire/ReplyAssembler.h"
#include "wire/RequestParser.h"

#include <QtTest>

namespace {
// Hex text to bytes, with the spaces between pairs ignored.
QByteArray bytes(const char *hex) { return QByteArray::fromHex(hex); }

// Feeds the frame one byte at a time and returns the state after the last one.
ReplyAssembler::State feedBytewise(ReplyAssembler &assembler, const QByteArray &frame)
{
    // Starting from the current state means an empty frame returns that state unchanged.
    ReplyAssembler::State state = assembler.state();
    // One byte per call shows that the result does not depend on how the bytes are grouped.
    for (char c : frame)
        state = assembler.feed(QByteArrayView(&c, 1));
    return state;
}
}  // namespace

class tst_linkframe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestExamples_data();
    void requestExamples();
    void replyExamples_data();
    void replyExamples();
    void bccOfChecked();
    void hexValues_data();
    void hexValues();
    void requestFieldsNotOfTheirForm_data();
    void requestFieldsNotOfTheirForm();
    void refusalCodes_data();
    void refusalCodes();
    void replyInAnyChunking();
    void cutReplyStaysIncomplete_data();
    void cutReplyStaysIncomplete();
    void junkBeforeReplyIsDropped_data();
    void junkBeforeReplyIsDropped();
    void wrongBccIsFinal();
    void leftoverAfterReplyWaitsForReset();
    void skippedReplyGivesTheOneBehind();
    void readableNamesControlChars();
    void parserFindsRequestsInAStream();
    void parserReportsBadBccAndMalformed_data();
    void parserReportsBadBccAndMalformed();
    void parserLoneStxHasNoStation();
    void parserResumesAtStxInsideFrame();
};

// The worked examples of the link description, byte for byte.
void tst_linkframe::requestExamples_data()
{
    QTest::addColumn<QString>("commod");
    QTest::addColumn<QString>("commNo");
    QTest::addColumn<QString>("commData");
    QTest::addColumn<QByteArray>("wire");
    // Every example uses a space for both station and sub-address, matching the encodeRequest call
    // in the test.
    QTest::newRow("read X1") << " "
                             << "1001"
                             << "" << bytes("02 20 20 20 31 30 30 31 03 32 33");
    QTest::newRow("write X1 = -100")
        << "P"
        << "1001"
        << "FF9C" << bytes("02 20 20 50 31 30 30 31 46 46 39 43 03 32 39");
    QTest::newRow("enabling write")
        << "P"
        << "0000"
        << "4827" << bytes("02 20 20 50 30 30 30 30 34 38 32 37 03 35 41");
    QTest::newRow("key-operation probe")
        << "P"
        << "0070"
        << "0001" << bytes("02 20 20 50 30 30 37 30 30 30 30 31 03 35 35");
    QTest::newRow("model query") << "a"
                                 << "0030"
                                 << "" << bytes("02 20 20 61 30 30 33 30 03 36 31");
}

// The fields are encoded and the bytes parsed back. The parser must return one Ok request whose
// fields equal the inputs and whose raw bytes are the whole frame.
void tst_linkframe::requestExamples()
{
    QFETCH(QString, commod);
    QFETCH(QString, commNo);
    QFETCH(QString, commData);
    QFETCH(QByteArray, wire);
    QCOMPARE(LinkFrame::encodeRequest(" ", " ", commod, commNo, commData), wire);

    RequestParser parser;
    parser.feed(wire);
    const auto request = parser.next();
    QVERIFY(request);
    QCOMPARE(request->status, LinkRequest::Status::Ok);
    QCOMPARE(request->raw, wire);
    QCOMPARE(request->stAdr, ' ');
    QCOMPARE(request->subAdr, ' ');
    QCOMPARE(QString(QLatin1Char(request->commod)), commod);
    QCOMPARE(request->commNo, commNo);
    QCOMPARE(request->commData, commData);
    // A second next() returns empty, so one frame yields exactly one request.
    QVERIFY(!parser.next());
}

// The model row goes through hexValue, so 1428 must become 0594 before it is framed.
void tst_linkframe::replyExamples_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("value FF9C") << LinkFrame::encodeAck(' ', ' ', "FF9C")
                                << bytes("06 20 20 46 46 39 43 03 37 39");
    QTest::newRow("model 1428") << LinkFrame::encodeAck(' ', ' ',
                                                        LinkFrame::hexValue(1428).toLatin1())
                                << bytes("06 20 20 30 35 39 34 03 30 42");
    QTest::newRow("write accepted") << LinkFrame::encodeAck(' ', ' ') << bytes("06 20 20 03 30 33");
    QTest::newRow("refused, keys in operation")
        << LinkFrame::encodeNak(' ', '5') << bytes("15 20 35 03 31 36");
    QTest::newRow("model query not answered")
        << LinkFrame::encodeEsc(' ', ' ') << bytes("1B 20 20 03 30 33");
}

// After the encoder check, the same bytes are fed to the assembler one at a time. reply() must be
// the frame without its two BCC characters, frame() the whole frame, and nothing may be discarded.
void tst_linkframe::replyExamples()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, wire);
    QCOMPARE(encoded, wire);

    ReplyAssembler assembler;
    QCOMPARE(feedBytewise(assembler, wire), ReplyAssembler::State::Complete);
    QCOMPARE(assembler.reply(), QString::fromLatin1(wire.chopped(2)));
    QCOMPARE(assembler.frame(), wire);
    QCOMPARE(assembler.discarded(), 0);
}

// bcc gives a single byte and bccText that byte as two upper-case hex digits with a leading zero.
// A single byte's BCC equals the byte itself, as with 0A, and an empty input gives 00.
void tst_linkframe::bccOfChecked()
{
    QCOMPARE(LinkFrame::bcc(bytes("20 20 20 31 30 30 31 03")), quint8(0x23));
    QCOMPARE(LinkFrame::bccText(bytes("20 20 20 31 30 30 31 03")), QByteArray("23"));
    QCOMPARE(LinkFrame::bccText(bytes("20 20 46 46 39 43 03")), QByteArray("79"));
    QCOMPARE(LinkFrame::bccText(bytes("0A")), QByteArray("0A"));
    QCOMPARE(LinkFrame::bccText(QByteArrayView()), QByteArray("00"));
}

// The values cover both ends of the qint16 range; negatives appear as their two's complement, so
// -1 is FFFF and -32768 is 8000.
void tst_linkframe::hexValues_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("hex");
    QTest::newRow("-100") << -100 << "FF9C";
    QTest::newRow("1100") << 1100 << "044C";
    QTest::newRow("0") << 0 << "0000";
    QTest::newRow("1428") << 1428 << "0594";
    QTest::newRow("-32768") << -32768 << "8000";
    QTest::newRow("32767") << 32767 << "7FFF";
    QTest::newRow("-1") << -1 << "FFFF";
}

// hexValue must give the row's upper-case text, and valueFromHex must accept that text in either
// case. Three digits, a non-hex digit or a leading sign must give no value.
void tst_linkframe::hexValues()
{
    QFETCH(int, value);
    QFETCH(QString, hex);
    QCOMPARE(LinkFrame::hexValue(qint16(value)), hex);
    QCOMPARE(LinkFrame::valueFromHex(hex), std::optional<qint16>(qint16(value)));
    QCOMPARE(LinkFrame::valueFromHex(hex.toLower()), std::optional<qint16>(qint16(value)));
    QVERIFY(!LinkFrame::valueFromHex(hex.left(3)));
    QVERIFY(!LinkFrame::valueFromHex(hex.left(3) + QLatin1Char('G')));
    QVERIFY(!LinkFrame::valueFromHex(QStringLiteral("+") + hex.left(3)));
}

// Each row breaks one field and keeps the others valid. A station or sub-address that is not one
// character, an empty, control or non-Latin kind, a CommNo that is not four upper-case hex digits,
// or data of three or lower-case digits must all be rejected.
void tst_linkframe::requestFieldsNotOfTheirForm_data()
{
    QTest::addColumn<QString>("stAdr");
    QTest::addColumn<QString>("subAdr");
    QTest::addColumn<QString>("commod");
    QTest::addColumn<QString>("commNo");
    QTest::addColumn<QString>("commData");
    QTest::newRow("empty station") << ""
                                   << " "
                                   << " "
                                   << "1001"
                                   << "";
    QTest::newRow("two-char sub address") << " "
                                          << "  "
                                          << " "
                                          << "1001"
                                          << "";
    QTest::newRow("empty kind") << " "
                                << " "
                                << ""
                                << "1001"
                                << "";
    QTest::newRow("control char kind") << " "
                                       << " "
                                       << "\x03"
                                       << "1001"
                                       << "";
    QTest::newRow("lower-case CommNo") << " "
                                       << " "
                                       << " "
                                       << "100a"
                                       << "";
    QTest::newRow("short CommNo") << " "
                                  << " "
                                  << " "
                                  << "101"
                                  << "";
    QTest::newRow("lower-case data") << " "
                                     << " "
                                     << "P"
                                     << "1001"
                                     << "ff9c";
    QTest::newRow("three-digit data") << " "
                                      << " "
                                      << "P"
                                      << "1001"
                                      << "F9C";
    QTest::newRow("non-Latin kind") << " "
                                    << " " << QString(QChar(0x3042)) << "1001"
                                    << "";
}

// encodeRequest must return an empty array, not a frame, for any such field.
void tst_linkframe::requestFieldsNotOfTheirForm()
{
    QFETCH(QString, stAdr);
    QFETCH(QString, subAdr);
    QFETCH(QString, commod);
    QFETCH(QString, commNo);
    QFETCH(QString, commData);
    QVERIFY(LinkFrame::encodeRequest(stAdr, subAdr, commod, commNo, commData).isEmpty());
}

void tst_linkframe::refusalCodes_data()
{
    QTest::addColumn<char>("code");
    // Codes '1' to '6', each row named by its own character.
    for (char code : {'1', '2', '3', '4', '5', '6'})
        QTest::newRow(QByteArray(1, code).constData()) << code;
}

// The expected frame is built by hand from the NAK byte, a checked part of a space, the code and
// ETX, and that part's BCC text. The assembler must accept it in one feed and give a
// four-character reply with the code at index 2.
void tst_linkframe::refusalCodes()
{
    QFETCH(char, code);
    const QByteArray frame = LinkFrame::encodeNak(' ', code);
    const QByteArray checked = QByteArray(" ") + code + '\x03';
    QCOMPARE(frame, QByteArray("\x15") + checked + LinkFrame::bccText(checked));
    ReplyAssembler assembler;
    QCOMPARE(assembler.feed(frame), ReplyAssembler::State::Complete);
    const QString reply = assembler.reply();
    QCOMPARE(reply.size(), 4);
    QCOMPARE(reply.at(0), QChar(0x15));
    QCOMPARE(reply.at(2), QLatin1Char(code));
}

// Cuts the frame at every pair of points, including empty pieces at either end, and feeds the
// three pieces in turn: 66 splits for this 10-byte frame. Only the last feed has to report
// Complete, and the reply must be the same each time.
void tst_linkframe::replyInAnyChunking()
{
    const QByteArray wire = bytes("06 20 20 46 46 39 43 03 37 39");
    for (int first = 0; first <= wire.size(); ++first) {
        for (int second = first; second <= wire.size(); ++second) {
            ReplyAssembler assembler;
            assembler.feed(QByteArrayView(wire).first(first));
            assembler.feed(QByteArrayView(wire).sliced(first, second - first));
            QCOMPARE(assembler.feed(QByteArrayView(wire).sliced(second)),
                     ReplyAssembler::State::Complete);
            QCOMPARE(assembler.reply(), QString::fromLatin1(wire.chopped(2)));
        }
    }
}

void tst_linkframe::cutReplyStaysIncomplete_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("value") << bytes("06 20 20 46 46 39 43 03 37 39");
    QTest::newRow("accepted") << bytes("06 20 20 03 30 33");
    QTest::newRow("refused") << bytes("15 20 35 03 31 36");
    QTest::newRow("escape") << bytes("1B 20 20 03 30 33");
}

// Every strict prefix, from empty to one byte short, must stay Incomplete with no reply, so the
// frame only counts once both BCC characters have arrived.
void tst_linkframe::cutReplyStaysIncomplete()
{
    QFETCH(QByteArray, wire);
    for (int length = 0; length < wire.size(); ++length) {
        ReplyAssembler assembler;
        QCOMPARE(assembler.feed(wire.left(length)), ReplyAssembler::State::Incomplete);
        QVERIFY(assembler.reply().isEmpty());
    }
}

// Several rows put control bytes in the junk, including a lone NAK or ACK right before the real
// frame; none of them may be taken as the start of the reply.
void tst_linkframe::junkBeforeReplyIsDropped_data()
{
    QTest::addColumn<QByteArray>("junk");
    QTest::addColumn<QByteArray>("wire");
    const QByteArray value = bytes("06 20 20 46 46 39 43 03 37 39");
    const QByteArray accepted = bytes("06 20 20 03 30 33");
    QTest::newRow("noise bytes") << bytes("FF 00 7E 3F") << value;
    QTest::newRow("stray ETX and STX") << bytes("03 02 03") << value;
    QTest::newRow("stray ACK") << bytes("06 41") << value;
    QTest::newRow("stray NAK before short reply") << bytes("15") << accepted;
    QTest::newRow("stray ESC and ACK") << bytes("1B 30 31 32 06") << accepted;
}

// Fed whole, discarded() must count exactly the junk bytes; fed one byte at a time, the same reply
// must come out.
void tst_linkframe::junkBeforeReplyIsDropped()
{
    QFETCH(QByteArray, junk);
    QFETCH(QByteArray, wire);
    ReplyAssembler whole;
    QCOMPARE(whole.feed(junk + wire), ReplyAssembler::State::Complete);
    QCOMPARE(whole.reply(), QString::fromLatin1(wire.chopped(2)));
    QCOMPARE(whole.discarded(), junk.size());

    ReplyAssembler bytewise;
    QCOMPARE(feedBytewise(bytewise, junk + wire), ReplyAssembler::State::Complete);
    QCOMPARE(bytewise.reply(), QString::fromLatin1(wire.chopped(2)));
}

void tst_linkframe::wrongBccIsFinal()
{
    ReplyAssembler assembler;
    // The frame differs from the good value-reply example only in its last byte, which is enough
    // for BadBcc and an empty reply.
    QCOMPARE(assembler.feed(bytes("06 20 20 46 46 39 43 03 37 38")), ReplyAssembler::State::BadBcc);
    QVERIFY(assembler.reply().isEmpty());
    // A good reply after it does not undo the failure until reset.
    QCOMPARE(assembler.feed(bytes("06 20 20 03 30 33")), ReplyAssembler::State::BadBcc);
    // reset() ends the BadBcc state, after which a good frame completes.
    assembler.reset();
    QCOMPARE(assembler.feed(bytes("06 20 20 03 30 33")), ReplyAssembler::State::Complete);

    // Lower-case BCC digits do not match, so the BCC text must be upper case.
    ReplyAssembler lowerCase;
    QCOMPARE(lowerCase.feed(bytes("06 20 20 30 35 39 34 03 30 62")), ReplyAssembler::State::BadBcc);
}

// The first frame's reply is returned, and the second frame fed with it is not taken as a new
// reply. After reset() an empty feed stays Incomplete, so reset drops the leftover bytes along
// with the reply.
void tst_linkframe::leftoverAfterReplyWaitsForReset()
{
    ReplyAssembler assembler;
    QCOMPARE(assembler.feed(bytes("06 20 20 03 30 33 15 20 35 03 31 36")),
             ReplyAssembler::State::Complete);
    QCOMPARE(assembler.reply(), QStringLiteral("\x06  \x03"));
    assembler.reset();
    QCOMPARE(assembler.state(), ReplyAssembler::State::Incomplete);
    QCOMPARE(assembler.feed(QByteArrayView()), ReplyAssembler::State::Incomplete);
}

// Unlike reset(), skipReply() keeps the bytes behind the current reply and goes on assembling from
// them. Here two bytes of the next frame are held, so the state is Incomplete until the rest
// arrives.
void tst_linkframe::skippedReplyGivesTheOneBehind()
{
    ReplyAssembler assembler;
    // A late read reply (value FF9C), then the write's acknowledgement, arriving together.
    QCOMPARE(assembler.feed(bytes("06 20 20 46 46 39 43 03 37 39 06 20")),
             ReplyAssembler::State::Complete);
    QCOMPARE(assembler.reply(), QStringLiteral("\x06  FF9C\x03"));
    QCOMPARE(assembler.skipReply(), ReplyAssembler::State::Incomplete);
    QVERIFY(assembler.reply().isEmpty());
    QCOMPARE(assembler.feed(bytes("20 03 30 33")), ReplyAssembler::State::Complete);
    QCOMPARE(assembler.reply(), QStringLiteral("\x06  \x03"));
    // Nothing behind: incomplete; a bad BCC stays final.
    QCOMPARE(assembler.skipReply(), ReplyAssembler::State::Incomplete);
    // The frame differs from the accepted reply in its last byte, and skipReply() then leaves
    // BadBcc in place.
    QCOMPARE(assembler.feed(bytes("06 20 20 03 30 34")), ReplyAssembler::State::BadBcc);
    QCOMPARE(assembler.skipReply(), ReplyAssembler::State::BadBcc);
}

// readable shows named control bytes in angle brackets and printable bytes as text, while a byte
// with no name, such as FF, appears as hex in brackets. hex() gives upper-case pairs separated by
// spaces.
void tst_linkframe::readableNamesControlChars()
{
    QCOMPARE(LinkFrame::readable(bytes("02 20 20 50 31 30 30 31 46 46 39 43 03 32 39")),
             QStringLiteral("<STX>  P1001FF9C<ETX>29"));
    QCOMPARE(LinkFrame::readable(bytes("06 15 1B FF")), QStringLiteral("<ACK><NAK><ESC><FF>"));
    QCOMPARE(LinkFrame::hex(bytes("06 20 0A")), QStringLiteral("06 20 0A"));
}

// The noise before the first frame and the byte between the frames produce no record, so the
// byte-by-byte feed yields exactly the two requests, in order.
void tst_linkframe::parserFindsRequestsInAStream()
{
    const QByteArray read = bytes("02 20 20 20 31 30 30 31 03 32 33");
    const QByteArray model = bytes("02 20 20 61 30 30 33 30 03 36 31");
    RequestParser parser;
    const QByteArray stream = bytes("FF 00") + read + bytes("41") + model;
    for (char c : stream)
        parser.feed(QByteArrayView(&c, 1));
    auto first = parser.next();
    QVERIFY(first);
    QCOMPARE(first->raw, read);
    auto second = parser.next();
    QVERIFY(second);
    QCOMPARE(second->raw, model);
    QVERIFY(!parser.next());
}

// Rows built with withBcc carry a correct BCC, so they fail on form alone. Each row must come back
// as one record with the given status and with the station still read as a space.
void tst_linkframe::parserReportsBadBccAndMalformed_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<int>("status");
    const auto withBcc = [](const QByteArray &checked) {
        return QByteArray("\x02") + checked + LinkFrame::bccText(checked);
    };
    QTest::newRow("bad BCC") << bytes("02 20 20 20 31 30 30 31 03 32 34")
                             << int(LinkRequest::Status::BadBcc);
    // Without its kind character the body is one character short.
    QTest::newRow("short body") << withBcc("  1001\x03") << int(LinkRequest::Status::Malformed);
    // The data field must have four digits, so two are Malformed.
    QTest::newRow("data of two") << withBcc("  P100112\x03") << int(LinkRequest::Status::Malformed);
    QTest::newRow("lower-case CommNo")
        << withBcc("   100a\x03") << int(LinkRequest::Status::Malformed);
    QTest::newRow("lower-case data")
        << withBcc("  P1001ff9c\x03") << int(LinkRequest::Status::Malformed);
    // Even with no ETX, this single feed already yields a Malformed record instead of waiting for
    // more bytes.
    QTest::newRow("no ETX") << QByteArray("\x02  P1001FF9C0000")
                            << int(LinkRequest::Status::Malformed);
    QTest::newRow("control char as kind") << withBcc(
                                                 "  \x01"
                                                 "1001\x03")
                                          << int(LinkRequest::Status::Malformed);
}

// The status is compared as int because LinkRequest::Status is not declared as a metatype here.
void tst_linkframe::parserReportsBadBccAndMalformed()
{
    QFETCH(QByteArray, wire);
    QFETCH(int, status);
    RequestParser parser;
    parser.feed(wire);
    const auto request = parser.next();
    QVERIFY(request);
    QCOMPARE(int(request->status), status);
    QCOMPARE(request->stAdr, ' ');
}

void tst_linkframe::parserResumesAtStxInsideFrame()
{
    // A noise STX before a real request: the request is taken from its own STX, not swallowed.
    const QByteArray read = bytes("02 20 20 20 31 30 30 31 03 32 33");
    RequestParser parser;
    parser.feed(QByteArray("\x02\x02") + read);
    // An STX followed directly by another STX comes back alone as a one-byte Malformed record, so
    // two noise STX bytes give two such records before the real request.
    const auto lone = parser.next();
    QVERIFY(lone);
    QCOMPARE(lone->raw, QByteArray("\x02"));
    QCOMPARE(int(lone->status), int(LinkRequest::Status::Malformed));
    const auto second = parser.next();
    QVERIFY(second);
    QCOMPARE(second->raw, QByteArray("\x02"));
    const auto request = parser.next();
    QVERIFY(request);
    QCOMPARE(request->raw, read);
    QCOMPARE(int(request->status), int(LinkRequest::Status::Ok));
    QVERIFY(!parser.next());
}

void tst_linkframe::parserLoneStxHasNoStation()
{
    // An STX with another STX straight behind it, then more than a request's length without ETX.
    const QByteArray read = bytes("02 20 20 20 31 30 30 31 03 32 33");
    RequestParser parser;
    // kLongestBody + 1 filler bytes are more than the longest request body, so the parser stops
    // looking for an ETX among them.
    parser.feed(QByteArray("\x02\x02") + QByteArray(RequestParser::kLongestBody + 1, 'x') + read);
    const auto lone = parser.next();
    QVERIFY(lone);
    QCOMPARE(lone->raw, QByteArray("\x02"));
    QCOMPARE(int(lone->status), int(LinkRequest::Status::Malformed));
    // A lone STX has no station byte, so stAdr stays 0.
    QCOMPARE(lone->stAdr, char(0));
    // The filler comes back as one more Malformed record, and the real request after it is still
    // found from its own STX.
    const auto junk = parser.next();
    QVERIFY(junk);
    QCOMPARE(int(junk->status), int(LinkRequest::Status::Malformed));
    const auto request = parser.next();
    QVERIFY(request);
    QCOMPARE(request->raw, read);
    QCOMPARE(int(request->status), int(LinkRequest::Status::Ok));
}

QTEST_GUILESS_MAIN(tst_linkframe)
#include "tst_linkframe.moc"
