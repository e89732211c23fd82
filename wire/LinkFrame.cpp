/*
 * Builds and checks the frames of the converter link. Requests are built from text fields that are
 * checked first, and replies (ACK, NAK, ESC) from raw bytes. finish() closes both by appending ETX
 * and a two-digit XOR checksum over every byte after the lead. The hex helpers turn 16-bit values
 * into four digits and back, and hex() and readable() render bytes for traces. Every function is
 * static and shares only the digit table.
 */
#include "wire/LinkFrame.h"

namespace {
// A head field must be exactly one printable ASCII character, so an empty or two-character string
// fails.
bool isSingleHead(const QString &text)
{
    return text.size() == 1 && LinkFrame::isPrintable(text.at(0));
}

const char kHexDigits[] = "0123456789ABCDEF";

// The value of one hex digit of either case, -1 for anything else.
int hexDigit(char16_t u)
{
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}
}  // namespace

quint8 LinkFrame::bcc(QByteArrayView checked)
{
    quint8 sum = 0;
    // XOR ignores byte order; for example, the bytes 0x20 0x20 0x50 give 0x20^0x20 = 0, then
    // 0^0x50 = 0x50.
    for (char c : checked)
        sum ^= quint8(c);
    return sum;
}

QByteArray LinkFrame::bccText(QByteArrayView checked)
{
    const quint8 sum = bcc(checked);
    QByteArray text(2, '0');
    text[0] = kHexDigits[sum >> 4];
    text[1] = kHexDigits[sum & 0x0F];
    return text;
}

bool LinkFrame::hasBcc(QByteArrayView checked, QByteArrayView text)
{
    const quint8 sum = bcc(checked);
    // Compares against the same upper-case table, so a BCC sent with lower-case digits does not
    // match.
    return text.size() == 2 && text[0] == kHexDigits[sum >> 4] && text[1] == kHexDigits[sum & 0x0F];
}

QByteArray LinkFrame::finish(QByteArray frame)
{
    frame.append(ETX);
    // Appended digit by digit: no temporary array for the BCC.
    const quint8 sum = bcc(QByteArrayView(frame).sliced(1));
    frame.append(kHexDigits[sum >> 4]);
    frame.append(kHexDigits[sum & 0x0F]);
    return frame;
}

QByteArray LinkFrame::encodeRequest(const QString &stAdr, const QString &Subadr,
                                    const QString &Commod, const QString &CommNo,
                                    const QString &Commdata)
{
    // A bad field gives an empty array, which callers can test with isEmpty() rather than send.
    if (!isSingleHead(stAdr) || !isSingleHead(Subadr) || !isSingleHead(Commod))
        return {};
    if (!isUpperHex(CommNo, kCommNoLength))
        return {};
    if (!Commdata.isEmpty() && !isUpperHex(Commdata, kDataLength))
        return {};
    // Every character is ASCII by now, so each goes on the line as its own byte.
    QByteArray frame;
    // STX, three heads, number, data, ETX and two BCC digits: 1+3+4+4+3 = 15 bytes at most.
    frame.reserve(1 + 3 + kCommNoLength + kDataLength + 3);
    frame.append(STX);
    for (const QString *field : {&stAdr, &Subadr, &Commod, &CommNo, &Commdata}) {
        for (QChar c : *field)
            frame.append(char(c.unicode()));
    }
    return finish(frame);
}

QByteArray LinkFrame::encodeAck(char stAdr, char subAdr, QByteArrayView data)
{
    return encodeReply(ACK, stAdr, subAdr, data);
}

// In a NAK the refusal code takes the place of the sub address.
QByteArray LinkFrame::encodeNak(char stAdr, char code) { return encodeReply(NAK, stAdr, code); }

QByteArray LinkFrame::encodeEsc(char stAdr, char subAdr) { return encodeReply(ESC, stAdr, subAdr); }

QByteArray LinkFrame::encodeReply(char lead, char first, char second, QByteArrayView data)
{
    QByteArray frame;
    frame.reserve(3 + data.size() + 3);
    frame.append(lead);
    frame.append(first);
    frame.append(second);
    frame.append(data);
    return finish(frame);
}

bool LinkFrame::isPrintable(QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; }

bool LinkFrame::isUpperHex(QStringView text, int length)
{
    if (text.size() != length)
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

QString LinkFrame::hexValue(qint16 value)
{
    // The cast to unsigned makes the shifts work on the two's complement bits; for example, -100
    // becomes 0xFF9C, giving the digits F, F, 9 and C.
    const quint16 raw = quint16(value);
    const QChar digits[kDataLength] = {
        QLatin1Char(kHexDigits[raw >> 12]), QLatin1Char(kHexDigits[(raw >> 8) & 0x0F]),
        QLatin1Char(kHexDigits[(raw >> 4) & 0x0F]), QLatin1Char(kHexDigits[raw & 0x0F])};
    return QString(digits, kDataLength);
}

std::optional<qint16> LinkFrame::valueFromHex(QStringView text)
{
    if (text.size() != kDataLength)
        return std::nullopt;
    quint16 raw = 0;
    for (QChar c : text) {
        const int digit = hexDigit(c.unicode());
        if (digit < 0)
            return std::nullopt;
        // Unlike isUpperHex, this also accepts lower-case digits, so "ff9c" gives -100.
        raw = quint16((raw << 4) | digit);
    }
    return qint16(raw);
}

QString LinkFrame::replyField(const QString &reply, int position)
{
    // Data starts at index 3, after the lead, station and sub address. A dataless ACK is only four
    // characters long and so gives an empty field.
    if (position != 1 || reply.size() < 3 + kDataLength || reply.at(0) != QLatin1Char(ACK))
        return {};
    const QString field = reply.mid(3, kDataLength);
    // An ETX among the four characters means the reply was shorter than a full data field.
    if (field.contains(QLatin1Char(ETX)))
        return {};
    return field;
}

QString LinkFrame::hex(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex(' ').toUpper());
}

QString LinkFrame::readable(QByteArrayView bytes)
{
    QString text;
    for (char c : bytes) {
        switch (c) {
        case STX:
            text += QLatin1String("<STX>");
            break;
        case ETX:
            text += QLatin1String("<ETX>");
            break;
        case ACK:
            text += QLatin1String("<ACK>");
            break;
        case NAK:
            text += QLatin1String("<NAK>");
            break;
        case ESC:
            text += QLatin1String("<ESC>");
            break;
        default:
            if (isPrintable(QLatin1Char(c)))
                text += QLatin1Char(c);
            else
                text += QStringLiteral("<%1>").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    return text;
}
