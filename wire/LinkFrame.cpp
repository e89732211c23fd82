#include "wire/LinkFrame.h"

namespace {
bool isSingleHead(const QString &text)
{
    return text.size() == 1 && LinkFrame::isPrintable(text.at(0));
}

const char kHexDigits[] = "0123456789ABCDEF";
}  // namespace

quint8 LinkFrame::bcc(QByteArrayView checked)
{
    quint8 sum = 0;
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

QByteArray LinkFrame::finish(QByteArray frame)
{
    frame.append(ETX);
    frame.append(bccText(QByteArrayView(frame).sliced(1)));
    return frame;
}

QByteArray LinkFrame::encodeRequest(const QString &stAdr, const QString &Subadr,
                                    const QString &Commod, const QString &CommNo,
                                    const QString &Commdata)
{
    if (!isSingleHead(stAdr) || !isSingleHead(Subadr) || !isSingleHead(Commod))
        return {};
    if (!isUpperHex(CommNo, kCommNoLength))
        return {};
    if (!Commdata.isEmpty() && !isUpperHex(Commdata, kDataLength))
        return {};
    QByteArray frame;
    frame.append(STX);
    frame.append((stAdr + Subadr + Commod + CommNo + Commdata).toLatin1());
    return finish(frame);
}

QByteArray LinkFrame::encodeAck(char stAdr, char subAdr, QByteArrayView data)
{
    return encodeReply(ACK, stAdr, subAdr, data);
}

QByteArray LinkFrame::encodeNak(char stAdr, char code) { return encodeReply(NAK, stAdr, code); }

QByteArray LinkFrame::encodeEsc(char stAdr, char subAdr) { return encodeReply(ESC, stAdr, subAdr); }

QByteArray LinkFrame::encodeReply(char lead, char first, char second, QByteArrayView data)
{
    QByteArray frame;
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
    return QStringLiteral("%1").arg(quint16(value), kDataLength, 16, QLatin1Char('0')).toUpper();
}

std::optional<qint16> LinkFrame::valueFromHex(QStringView text)
{
    if (text.size() != kDataLength)
        return std::nullopt;
    quint16 raw = 0;
    for (QChar c : text) {
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(c, 0, Qt::CaseInsensitive);
        if (digit < 0)
            return std::nullopt;
        raw = quint16((raw << 4) | digit);
    }
    return qint16(raw);
}

QString LinkFrame::replyField(const QString &reply, int position)
{
    if (position != 1 || reply.size() < 3 + kDataLength || reply.at(0) != QLatin1Char(ACK))
        return {};
    const QString field = reply.mid(3, kDataLength);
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
