// Requests as the simulator receives them, in any chunking.
#include "fuzz/ChunkedStream.h"
#include "fuzz/FuzzCheck.h"
#include "wire/LinkFrame.h"
#include "wire/RequestParser.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {
// A head as the encoder takes it, one string per byte value made once rather than per request.
const QString &head(char c)
{
    static const std::array<QString, 256> heads = [] {
        std::array<QString, 256> table;
        for (int b = 0; b < 256; ++b)
            table[std::size_t(b)] = QString(QLatin1Char(char(b)));
        return table;
    }();
    return heads[quint8(c)];
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const ChunkedStream stream(data, size);
    RequestParser parser;
    qsizetype taken = 0;
    stream.forEachChunk([&](QByteArrayView chunk) {
        parser.feed(chunk);
        while (const auto request = parser.next()) {
            FUZZ_CHECK(!request->raw.isEmpty() && request->raw.front() == LinkFrame::STX);
            taken += request->raw.size();
            FUZZ_CHECK(taken <= stream.bytes().size());
            if (request->status == LinkRequest::Status::Ok) {
                // A request taken as sound is exactly what the console would have sent for it.
                const QByteArray again = LinkFrame::encodeRequest(
                    head(request->stAdr), head(request->subAdr), head(request->commod),
                    request->commNo, request->commData);
                FUZZ_CHECK(again == request->raw);
                FUZZ_CHECK(LinkFrame::valueFromHex(request->commNo).has_value());
            }
        }
    });
    return 0;
}
