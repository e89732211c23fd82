#include "wire/RequestParser.h"

#include "wire/LinkFrame.h"

void RequestParser::feed(QByteArrayView bytes) { m_buffer.append(bytes); }

std::optional<LinkRequest> RequestParser::next()
{
    const qsizetype start = m_buffer.indexOf(LinkFrame::STX);
    if (start < 0) {
        m_buffer.clear();
        return std::nullopt;
    }
    m_buffer.remove(0, start);

    const qsizetype limit = 1 + kLongestBody;
    qsizetype etx = -1;
    qsizetype nextStx = -1;
    for (qsizetype i = 1; i < m_buffer.size() && i <= limit; ++i) {
        if (m_buffer.at(i) == LinkFrame::ETX) {
            etx = i;
            break;
        }
        // No request carries STX inside it: a new one starts here and the piece before is junk.
        if (m_buffer.at(i) == LinkFrame::STX) {
            nextStx = i;
            break;
        }
    }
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
    if (QByteArrayView(frame).sliced(etx + 1, 2) != LinkFrame::bccText(checked)) {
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
    request.commNo = QString::fromLatin1(frame.mid(4, LinkFrame::kCommNoLength));
    request.commData = QString::fromLatin1(frame.mid(8, body - 7));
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
