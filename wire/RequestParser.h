#pragma once

#include "wire/LinkRequest.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// Cuts request frames out of the bytes a converter receives, in any chunking.
//
// Bytes before STX are dropped. A frame ends at the first ETX plus two BCC characters; a frame
// whose BCC is wrong is BadBcc, one with ETX in the wrong place or fields not of their form is
// Malformed (heads must be printable, as the console sends them). An STX followed by more bytes
// than the longest request without ETX, or by another STX before ETX, is Malformed too, and
// scanning resumes at the next STX.
class RequestParser {
public:
    void feed(QByteArrayView bytes);
    // The next finished frame, oldest first.
    std::optional<LinkRequest> next();
    void reset() { m_buffer.clear(); }

    // STX stAdr Subadr Commod CommNo(4) Commdata(4) ETX.
    static constexpr int kLongestBody = 3 + 4 + 4;

private:
    static LinkRequest parse(const QByteArray &frame);

    QByteArray m_buffer;
};
