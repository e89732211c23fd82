#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

// A fuzz input taken as a byte stream arriving in chunks; the first byte picks the chunk size
// (1 to 16), so every way a line can split the stream gets tried.
class ChunkedStream {
public:
    ChunkedStream(const std::uint8_t *data, std::size_t size)
    {
        if (size == 0)
            return;
        m_chunk = 1 + data[0] % 16;
        m_bytes = QByteArrayView(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    }

    QByteArrayView bytes() const { return m_bytes; }

    template <typename Receive>
    void forEachChunk(Receive receive) const
    {
        forEachChunkOf(m_bytes, receive);
    }

    // Other bytes (such as a frame made from the input) cut the same way.
    template <typename Receive>
    void forEachChunkOf(QByteArrayView bytes, Receive receive) const
    {
        for (qsizetype offset = 0; offset < bytes.size(); offset += m_chunk)
            receive(bytes.sliced(offset, qMin(m_chunk, bytes.size() - offset)));
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_chunk = 1;
};
