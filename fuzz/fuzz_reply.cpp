// Replies from the line in any chunking: the assembler and the data field reader.
#include "fuzz/ChunkedStream.h"
#include "fuzz/FuzzCheck.h"
#include "wire/LinkFrame.h"
#include "wire/ReplyAssembler.h"

#include <cstddef>
#include <cstdint>

namespace {
bool isLead(QChar c)
{
    return c == QLatin1Char(LinkFrame::ACK) || c == QLatin1Char(LinkFrame::NAK) ||
           c == QLatin1Char(LinkFrame::ESC);
}

// The BCC worked out here, apart from the code under test, as its two upper-case digits.
bool bccFits(QByteArrayView checked, QByteArrayView text)
{
    const char digits[] = "0123456789ABCDEF";
    unsigned sum = 0;
    for (char c : checked)
        sum ^= quint8(c);
    return text.size() == 2 && text[0] == digits[sum >> 4] && text[1] == digits[sum & 0x0F];
}

void checkComplete(const ReplyAssembler &assembler)
{
    const QString reply = assembler.reply();
    const QByteArray frame = assembler.frame();
    FUZZ_CHECK(reply.size() >= 4 && isLead(reply.front()));
    FUZZ_CHECK(reply.back() == QLatin1Char(LinkFrame::ETX));
    FUZZ_CHECK(frame.size() == reply.size() + 2);
    FUZZ_CHECK(
        bccFits(QByteArrayView(frame).sliced(1, reply.size() - 1), QByteArrayView(frame).last(2)));

    const QString field = LinkFrame::replyField(reply, 1);
    FUZZ_CHECK(field.isEmpty() || field.size() == LinkFrame::kDataLength);
    FUZZ_CHECK(!field.contains(QLatin1Char(LinkFrame::ETX)));
    if (const auto value = LinkFrame::valueFromHex(field))
        FUZZ_CHECK(LinkFrame::hexValue(*value).compare(field, Qt::CaseInsensitive) == 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const ChunkedStream stream(data, size);
    ReplyAssembler assembler;
    int replies = 0;
    stream.forEachChunk([&](QByteArrayView chunk) {
        ReplyAssembler::State state = assembler.feed(chunk);
        // Take every complete reply, as the link does with a late one, and go on behind it.
        while (state == ReplyAssembler::State::Complete) {
            checkComplete(assembler);
            FUZZ_CHECK(++replies <= stream.bytes().size() / 6);
            state = assembler.skipReply();
        }
        if (state == ReplyAssembler::State::BadBcc) {
            FUZZ_CHECK(assembler.reply().isEmpty());
            assembler.reset();
        }
        FUZZ_CHECK(assembler.discarded() <= stream.bytes().size());
    });
    const QString anything = QString::fromLatin1(stream.bytes());
    for (int position = 0; position <= 2; ++position)
        LinkFrame::replyField(anything, position);
    return 0;
}
