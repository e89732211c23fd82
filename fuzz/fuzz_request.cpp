// Requests as the simulator receives them, in any chunking.
#include "wire/LinkFrame.h"
#include "wire/RequestParser.h"
#include "fuzz/ChunkedStream.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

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
                    QString(QLatin1Char(request->stAdr)), QString(QLatin1Char(request->subAdr)),
                    QString(QLatin1Char(request->commod)), request->commNo, request->commData);
                FUZZ_CHECK(again == request->raw);
                FUZZ_CHECK(LinkFrame::valueFromHex(request->commNo).has_value());
            }
        }
    });
    return 0;
}
