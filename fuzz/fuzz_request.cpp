// Requests as the simulator receives them, in any chunking.
#include "comm/LinkFrame.h"
#include "comm/RequestParser.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t chunk = 1 + data[0] % 16;
    const QByteArrayView stream(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));

    RequestParser parser;
    qsizetype offset = 0;
    qsizetype taken = 0;
    while (offset < stream.size()) {
        const qsizetype length = qMin(qsizetype(chunk), stream.size() - offset);
        parser.feed(stream.sliced(offset, length));
        offset += length;
        while (const auto request = parser.next()) {
            FUZZ_CHECK(!request->raw.isEmpty() && request->raw.front() == LinkFrame::STX);
            taken += request->raw.size();
            FUZZ_CHECK(taken <= stream.size());
            if (request->status == LinkRequest::Status::Ok) {
                // A request taken as sound is exactly what the console would have sent for it.
                const QByteArray again = LinkFrame::encodeRequest(
                    QString(QLatin1Char(request->stAdr)), QString(QLatin1Char(request->subAdr)),
                    QString(QLatin1Char(request->commod)), request->commNo, request->commData);
                FUZZ_CHECK(again == request->raw);
                FUZZ_CHECK(LinkFrame::valueFromHex(request->commNo).has_value());
            }
        }
    }
    return 0;
}
