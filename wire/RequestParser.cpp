#include "wire/RequestParser.h"

#include "wire/LinkFrame.h"

#include <cstring>

void RequestParser::feed(QByteArrayView bytes) { m_buffer.append(bytes); }

std::optional<LinkRequest> RequestParser::next()
{
    const qsizetype start = m_buffer.indexOf(LinkFrame::STX);
    if (start < 0) {
        // Emptied, not freed: the next bytes reuse the room.
        m_buffer.resize(0);
        return std::nullopt;
    }
    m_buffer.remove(0, start);

    // The first ETX or STX behind the STX, within the longest request. No request carries STX
    // inside it: a new one starts there and the piece before is junk. memchr, as this runs on
    // every chunk received.
    const qsizetype limit = 1 + kLongestBody;
    const qsizetype window = qMin(m_buffer.size(), limit + 1) - 1;
    const char *body = m_buffer.constData() + 1;
    const void *etxAt = window > 0 ? std::memchr(body, LinkFrame::ETX, size_t(window)) : nullptr;
    const qsizetype beforeEtx = etxAt ? static_cast<const char *>(etxAt) - body : window;
    const void *stxAt =
        beforeEtx > 0 ? std::memchr(body, LinkFrame::STX, size_t(beforeEtx)) : nullptr;
    const qsizetype nextStx = stxAt ? 1 + (static_cast<const char *>(stxAt) - body) : -1;
    const qsizetype etx = etxAt && nextStx < 0 ? 1 + beforeEtx : -1;
    if (etx < 0) {
        if (nextStx < 0 && m_buffer.size() <= limit)
            return std::nullopt;
        // No ETX where any request has it: report the piece up to the next STX as malformed.
        qsizetype resume = nextStx >= 0 ? nextStx : m_buffer.indexOf(LinkFrame::STX, 1);
        if (resume < 0)
            resume = m_buffer.size();
        LinkRequest broken;
        broken.raw = m_buffer.left(resume);
        // An STX straight before the next STX has no station.
        if (broken.raw.size() > 1)
            broken.stAdr = broken.raw.at(1);
        m_buffer.remove(0, resume);
        return broken;
    }
    if (m_buffer.size() < etx + 3)
        return std::nullopt;
    const QByteArray frame = m_buffer.left(etx + 3);
    m_buffer.remove(0, etx + 3);
    return parse(frame);
}

LinkRequest RequestParser::parse(const QByteArray &frame)
{
    LinkRequest request;
    request.raw = frame;
    const qsizetype etx = frame.size() - 3;
    const QByteArrayView checked = QByteArrayView(frame).sliced(1, etx);
    if (!LinkFrame::hasBcc(checked, QByteArrayView(frame).sliced(etx + 1, 2))) {
        request.status = LinkRequest::Status::BadBcc;
        if (etx >= 2)
            request.stAdr = frame.at(1);
        return request;
    }
    const qsizetype body = etx - 1;
    if (body >= 1)
        request.stAdr = frame.at(1);
    if (body != 3 + LinkFrame::kCommNoLength && body != kLongestBody)
        return request;
    request.subAdr = frame.at(2);
    request.commod = frame.at(3);
    const QByteArrayView view(frame);
    request.commNo = QString::fromLatin1(view.sliced(4, LinkFrame::kCommNoLength));
    request.commData = QString::fromLatin1(view.sliced(8, body - 7));
    const auto printable = [](char c) { return LinkFrame::isPrintable(QLatin1Char(c)); };
    if (!printable(request.stAdr) || !printable(request.subAdr) || !printable(request.commod))
        return request;
    if (!LinkFrame::isUpperHex(request.commNo, LinkFrame::kCommNoLength))
        return request;
    if (!request.commData.isEmpty() &&
        !LinkFrame::isUpperHex(request.commData, LinkFrame::kDataLength))
        return request;
    request.status = LinkRequest::Status::Ok;
    return request;
}
