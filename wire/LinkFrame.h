#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Encodes the frames of the converter link and the pieces they are made of (BCC, hex values).
class LinkFrame {
public:
    static constexpr char STX = 0x02;
    static constexpr char ETX = 0x03;
    static constexpr char ACK = 0x06;
    static constexpr char NAK = 0x15;
    static constexpr char ESC = 0x1B;

    static constexpr int kCommNoLength = 4;
    static constexpr int kDataLength = 4;

    // Exclusive-or of every byte of the checked part (after the leading control char, up to and
    // including ETX).
    static quint8 bcc(QByteArrayView checked);
    // The BCC as it travels: two upper-case hexadecimal digits.
    static QByteArray bccText(QByteArrayView checked);
    // Whether text is bccText(checked), without building it.
    static bool hasBcc(QByteArrayView checked, QByteArrayView text);

    // STX stAdr Subadr Commod CommNo Commdata ETX BCC; an empty array when a field is not of its
    // form (one printable char each for the three heads, four upper-case hex digits for CommNo,
    // none or four for Commdata), so nothing malformed ever leaves the console.
    static QByteArray encodeRequest(const QString &stAdr, const QString &Subadr,
                                    const QString &Commod, const QString &CommNo,
                                    const QString &Commdata);
    // ACK stAdr Subadr Data ETX BCC; Data is empty or four characters.
    static QByteArray encodeAck(char stAdr, char subAdr, QByteArrayView data = {});
    // NAK stAdr Code ETX BCC.
    static QByteArray encodeNak(char stAdr, char code);
    // ESC stAdr Subadr ETX BCC.
    static QByteArray encodeEsc(char stAdr, char subAdr);

    // What a head field (stAdr, Subadr, Commod) may be: a printable ASCII character.
    static bool isPrintable(QChar c);
    static bool isUpperHex(QStringView text, int length);
    // Four upper-case hex digits of the 16-bit two's complement (-100 gives "FF9C").
    static QString hexValue(qint16 value);
    // The reverse; nothing when the text is not four hex digits.
    static std::optional<qint16> valueFromHex(QStringView text);

    // The data field of an accepted reply (ACK stAdr Subadr Data ETX, BCC removed) at position
    // 1; empty for any other position or reply.
    static QString replyField(const QString &reply, int position);

    // "02 20 41" style, for traces.
    static QString hex(QByteArrayView bytes);
    // Printable text with control chars named: "<STX>  P1001FF9C<ETX>29".
    static QString readable(QByteArrayView bytes);

private:
    // Lead, two head characters, data, then ETX and BCC: the shape of every reply.
    static QByteArray encodeReply(char lead, char first, char second, QByteArrayView data = {});
    static QByteArray finish(QByteArray frame);
};
