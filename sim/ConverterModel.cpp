/*
 * Answers simulated converter link requests from in-memory state. respond applies its gates in a
 * fixed order: station, silence, frame status, drop list and refusal list. It then dispatches on
 * the command kind to read, write or modelQuery, which consult and change the 50 points, the
 * enable and key flags and the model code. Every reply frame is built by ack or nak with the
 * model's own station address.
 */
#include "sim/ConverterModel.h"

#include "model/PointTable.h"
#include "wire/LinkFrame.h"

#include <cmath>

namespace {
constexpr char kSpace = ' ';
constexpr char kRead = ' ';
constexpr char kWrite = 'P';
constexpr char kModelQuery = 'a';
// There are 25 points per axis: X1..X25 fill indexes 0..24 and Y1..Y25 fill indexes 25..49.
constexpr int kPointsPerAxis = ConverterModel::kPointCount / 2;
constexpr int kFullScale = 1000;

// Refusal codes.
constexpr char kBadBcc = '1';
constexpr char kMalformed = '2';
constexpr char kNotServed = '3';
constexpr char kOutOfRange = '4';
constexpr char kKeysOperated = '5';
constexpr char kNotEnabled = '6';

constexpr int kFirstX = 0x1001;
constexpr int kFirstY = 0x1101;
}  // namespace

ConverterModel::ConverterModel() = default;

ConverterModel::Points ConverterModel::defaultPoints()
{
    Points points{};
    for (int i = 0; i < kPointsPerAxis; ++i) {
        // t runs from 0 to 1 in 24 steps. At i = 6, t = 0.25 gives X 250 and the smoothstep Y 1000
        // × 0.0625 × 2.5 = 156.25, rounded to 156; at i = 12 both are 500.
        const double t = double(i) / (kPointsPerAxis - 1);
        points[i] = qint16(std::lround(kFullScale * t));
        points[kPointsPerAxis + i] = qint16(std::lround(kFullScale * t * t * (3 - 2 * t)));
    }
    return points;
}

int ConverterModel::itemFor(const QString &commNo)
{
    // Anything but exactly the command-number length in upper-case hex maps to no item, so "100a"
    // gets item 0 even though it would parse.
    if (!LinkFrame::isUpperHex(commNo, LinkFrame::kCommNoLength))
        return 0;
    const int number = commNo.toInt(nullptr, 16);
    // "100A" is 0x100A, 9 past 0x1001, so item 10 (X10); "1105" gives 25 + 4 + 1 = 30, which is
    // Y5. 0x101A and above fall outside X.
    if (number >= kFirstX && number < kFirstX + kPointsPerAxis)
        return number - kFirstX + 1;
    if (number >= kFirstY && number < kFirstY + kPointsPerAxis)
        return kPointsPerAxis + number - kFirstY + 1;
    return 0;
}

ConverterModel::Answer ConverterModel::respond(const LinkRequest &request)
{
    // A station address of 0 or a space is accepted by every station. An ignored request never
    // reaches the silent or fault checks below.
    if (request.stAdr != 0 && request.stAdr != kSpace && request.stAdr != m_station)
        return {{}, QStringLiteral("ignored")};
    if (m_silent)
        return {{}, QStringLiteral("silent")};
    // Frame faults are answered before the drop and refusal lists, so a damaged request for a
    // dropped item still gets a NAK.
    if (request.status == LinkRequest::Status::BadBcc)
        return nak(kBadBcc);
    if (request.status == LinkRequest::Status::Malformed)
        return nak(kMalformed);
    if (m_dropped.contains(request.commNo))
        return {{}, QStringLiteral("dropped")};
    // A refusal applies to any command kind on that number, the model query included.
    if (m_refused.contains(request.commNo))
        return nak(m_refused.value(request.commNo));
    switch (request.commod) {
    case kRead:
        return read(request);
    case kWrite:
        return write(request);
    case kModelQuery:
        return modelQuery(request);
    default:
        return nak(kMalformed);
    }
}

ConverterModel::Answer ConverterModel::read(const LinkRequest &request)
{
    if (!request.commData.isEmpty())
        return nak(kMalformed);
    if (request.commNo == kStatusItem) {
        // Bit 0 is writes enabled and bit 1 is key operation, so enabled with keys operated reads
        // as 3.
        const qint16 status = qint16((m_enabled ? 1 : 0) | (m_keys ? 2 : 0));
        return ack(LinkFrame::hexValue(status));
    }
    const int item = itemFor(request.commNo);
    if (item == 0)
        return nak(kNotServed);
    return ack(LinkFrame::hexValue(m_points[item - 1]));
}

ConverterModel::Answer ConverterModel::write(const LinkRequest &request)
{
    if (request.commData.isEmpty())
        return nak(kMalformed);
    const int item = itemFor(request.commNo);
    // An unknown number is refused with 3 before the key state is looked at. Keys operated
    // therefore shows as 5 only for served items, and it blocks even the enabling write.
    if (item == 0 && request.commNo != kEnableItem && request.commNo != kKeyProbeItem)
        return nak(kNotServed);
    if (m_keys)
        return nak(kKeysOperated);
    if (request.commNo == kEnableItem) {
        if (request.commData != kEnableCode)
            return nak(kOutOfRange);
        m_enabled = true;
        return ack();
    }
    // The key probe does not need enabled writes; any other data than the probe value is out of
    // range.
    if (request.commNo == kKeyProbeItem)
        return request.commData == kKeyProbeData ? ack() : nak(kOutOfRange);
    // Point writes need the enabling write since the last power cycle.
    if (!m_enabled)
        return nak(kNotEnabled);
    const qint16 value = *LinkFrame::valueFromHex(request.commData);
    // The range is checked before storing, so a refused value leaves the point as it was.
    if (value < PointTable::kLowestValue || value > PointTable::kHighestValue)
        return nak(kOutOfRange);
    m_points[item - 1] = value;
    return ack();
}

ConverterModel::Answer ConverterModel::modelQuery(const LinkRequest &request)
{
    if (!request.commData.isEmpty())
        return nak(kMalformed);
    if (request.commNo != kModelItem)
        return nak(kNotServed);
    // With the ESC fault set, the query is answered with an ESC frame instead of the code.
    if (m_escForModel)
        return {LinkFrame::encodeEsc(m_station, kSpace), QStringLiteral("esc")};
    return ack(LinkFrame::hexValue(m_modelCode));
}

ConverterModel::Answer ConverterModel::ack(const QString &data) const
{
    return {LinkFrame::encodeAck(m_station, kSpace, data.toLatin1()), QStringLiteral("ack")};
}

ConverterModel::Answer ConverterModel::nak(char code) const
{
    return {LinkFrame::encodeNak(m_station, code), QStringLiteral("nak:") + QLatin1Char(code)};
}
