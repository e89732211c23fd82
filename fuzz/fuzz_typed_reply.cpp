// The typed side of the link: every reply the assembler yields decoded into a verdict and a value,
// and typed requests the console encodes read back by the simulator's parser.
#include "fuzz/ChunkedStream.h"
#include "fuzz/FuzzCheck.h"
#include "wire/LinkCommand.h"
#include "wire/LinkFrame.h"
#include "wire/LinkReply.h"
#include "wire/ReplyAssembler.h"
#include "wire/RequestParser.h"

#include <cstddef>
#include <cstdint>

namespace {
// Kind, CommNo (2 bytes) and data (2 bytes) of a typed request, ahead of the reply stream.
constexpr qsizetype kCommandBytes = 5;

// Four upper-case hex digits worked out here, apart from the code under test, on the stack.
struct Digits {
    char text[4];
    explicit Digits(quint16 value)
    {
        const char hex[] = "0123456789ABCDEF";
        for (int i = 3; i >= 0; --i, value >>= 4)
            text[i] = hex[value & 0x0F];
    }
    QLatin1String latin1() const { return QLatin1String(text, 4); }
    QByteArrayView bytes() const { return QByteArrayView(text, 4); }
};

// What holds for the decoding of any text; returns the decoded reply for more checks.
LinkReply checkDecoded(const QString &text)
{
    LinkReply reply = LinkReply::decode(text);
    FUZZ_CHECK(reply.text == text && reply.failure == LinkReply::Failure::None);
    const QChar lead = text.isEmpty() ? QChar() : text.front();
    if (lead == QLatin1Char(LinkFrame::ACK)) {
        FUZZ_CHECK(reply.accepted() && reply.code.isNull());
        // A value exactly when the field is of the wire's form, and then it is those digits.
        FUZZ_CHECK(reply.value.has_value() ==
                   LinkFrame::isUpperHex(reply.field, LinkFrame::kDataLength));
        if (reply.value)
            FUZZ_CHECK(LinkFrame::hexValue(*reply.value) == reply.field);
        FUZZ_CHECK(reply.mark() == LinkReply::Mark::Ok);
    } else {
        FUZZ_CHECK(!reply.value && reply.field.isEmpty());
        if (lead == QLatin1Char(LinkFrame::NAK)) {
            FUZZ_CHECK(reply.refused());
            FUZZ_CHECK(text.size() >= 3 ? reply.code == text.at(2) : reply.code.isNull());
            FUZZ_CHECK(reply.keysOperated() == (reply.code == QLatin1Char('5')));
        } else if (lead == QLatin1Char(LinkFrame::ESC)) {
            FUZZ_CHECK(reply.verdict == LinkReply::Verdict::NotServed);
        } else {
            FUZZ_CHECK(reply.none());
        }
        FUZZ_CHECK(reply.mark() == (text.isEmpty() ? LinkReply::Mark::Clear : LinkReply::Mark::Ng));
        FUZZ_CHECK(!reply.keysOperated() || reply.refused());
    }
    return reply;
}

// A reply as the assembler yields it: the field is the four characters of a long ACK reply.
void checkAssembled(const QString &text)
{
    const LinkReply reply = checkDecoded(text);
    FUZZ_CHECK(!reply.none());
    if (reply.accepted()) {
        const QStringView field = text.size() == 3 + LinkFrame::kDataLength + 1
                                      ? QStringView(text).sliced(3, 4)
                                      : QStringView();
        FUZZ_CHECK(reply.field == field);
    }
}

LinkCommand::Kind kindOf(char commod)
{
    return commod == 'P'   ? LinkCommand::Kind::Write
           : commod == 'a' ? LinkCommand::Kind::ModelQuery
                           : LinkCommand::Kind::Read;
}

// A typed request goes on the line, the simulator reads it back field for field, and its accepted
// answer decodes to the value it carries.
void checkCommand(const ChunkedStream &stream, const char *head)
{
    const int kind = quint8(head[0]) % 4;
    const LinkCommand command{LinkCommand::Kind(kind),
                              quint16(quint8(head[1]) << 8 | quint8(head[2])),
                              qint16(quint8(head[3]) << 8 | quint8(head[4]))};
    const QByteArray wire = command.encode();
    if (kind == 3) {
        // Not a kind of this link: nothing leaves the console.
        FUZZ_CHECK(wire.isEmpty());
        return;
    }
    RequestParser parser;
    stream.forEachChunkOf(wire, [&](QByteArrayView chunk) { parser.feed(chunk); });
    const auto request = parser.next();
    FUZZ_CHECK(request && request->status == LinkRequest::Status::Ok && request->raw == wire);
    FUZZ_CHECK(!parser.next());
    FUZZ_CHECK(request->stAdr == ' ' && request->subAdr == ' ');
    FUZZ_CHECK(request->commod == command.kindChar());
    FUZZ_CHECK(request->commNo == Digits(command.commNo).latin1());
    FUZZ_CHECK(command.kind == LinkCommand::Kind::Write
                   ? request->commData == Digits(quint16(command.data)).latin1()
                   : request->commData.isEmpty());
    const auto commNo = LinkFrame::valueFromHex(request->commNo);
    const auto data = LinkFrame::valueFromHex(request->commData);
    FUZZ_CHECK(commNo && data.has_value() == (command.kind == LinkCommand::Kind::Write));
    const LinkCommand back{kindOf(request->commod), quint16(*commNo), data ? *data : qint16(0)};
    FUZZ_CHECK(back == command);

    // The converter's acceptance, with the value for a read or a model query, decodes back.
    const Digits value(quint16(command.data));
    const QByteArray answer = LinkFrame::encodeAck(
        ' ', ' ', command.repliesWithData() ? value.bytes() : QByteArrayView());
    ReplyAssembler assembler;
    ReplyAssembler::State state = ReplyAssembler::State::Incomplete;
    stream.forEachChunkOf(answer, [&](QByteArrayView chunk) { state = assembler.feed(chunk); });
    FUZZ_CHECK(state == ReplyAssembler::State::Complete);
    const LinkReply reply = checkDecoded(assembler.reply());
    FUZZ_CHECK(reply.accepted());
    FUZZ_CHECK(reply.value ==
               (command.repliesWithData() ? std::optional<qint16>(command.data) : std::nullopt));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    ChunkedStream stream(data, size);
    QByteArrayView replies = stream.bytes();
    if (replies.size() >= kCommandBytes) {
        checkCommand(stream, replies.data());
        replies = replies.sliced(kCommandBytes);
    }

    ReplyAssembler assembler;
    stream.forEachChunkOf(replies, [&](QByteArrayView chunk) {
        ReplyAssembler::State state = assembler.feed(chunk);
        while (state == ReplyAssembler::State::Complete) {
            checkAssembled(assembler.reply());
            state = assembler.skipReply();
        }
        if (state == ReplyAssembler::State::BadBcc)
            assembler.reset();
    });
    // Any text at all, as a caller might hand it over.
    checkDecoded(QString::fromLatin1(replies));
    return 0;
}
