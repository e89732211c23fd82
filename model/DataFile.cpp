#include "model/DataFile.h"

#include "platform/ContentHash.h"

#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

namespace {

// Longest field text kept for a failure message.
constexpr int kShownFieldLength = 40;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Splits the file into fields: a field ends at a comma or a line end (CRLF, LF or CR); a field
// in double quotation marks is taken without them. Spaces around a field do not belong to it.
class FieldReader {
public:
    explicit FieldReader(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }

    // False when nothing but blanks and line ends is left.
    bool next(QByteArray &field)
    {
        if (restIsEmpty())
            return false;
        skipBlanks();
        if (m_pos < size() && at(m_pos) == '"') {
            const int close = m_bytes.indexOf('"', m_pos + 1);
            const int end = close < 0 ? size() : close;
            field = m_bytes.mid(m_pos + 1, end - m_pos - 1);
            m_pos = close < 0 ? size() : close + 1;
            // Whatever stands between the closing quote and the delimiter is not part of the field.
            while (m_pos < size() && at(m_pos) != ',' && !isLineEnd(at(m_pos)))
                ++m_pos;
        } else {
            const int start = m_pos;
            while (m_pos < size() && at(m_pos) != ',' && !isLineEnd(at(m_pos)))
                ++m_pos;
            field = m_bytes.mid(start, m_pos - start).trimmed();
        }
        skipDelimiter();
        return true;
    }

private:
    int size() const { return int(m_bytes.size()); }
    char at(int i) const { return m_bytes.at(i); }

    bool restIsEmpty() const
    {
        for (int i = m_pos; i < size(); ++i) {
            if (!isBlank(at(i)) && !isLineEnd(at(i)))
                return false;
        }
        return true;
    }

    void skipBlanks()
    {
        while (m_pos < size() && isBlank(at(m_pos)))
            ++m_pos;
    }

    // A comma, a line end, or a comma directly followed by a line end: one delimiter each.
    void skipDelimiter()
    {
        if (m_pos < size() && at(m_pos) == ',') {
            ++m_pos;
            int look = m_pos;
            while (look < size() && isBlank(at(look)))
                ++look;
            if (look < size() && isLineEnd(at(look)))
                m_pos = look;
            else
                return;
        }
        if (m_pos < size() && at(m_pos) == '\r')
            ++m_pos;
        if (m_pos < size() && at(m_pos) == '\n')
            ++m_pos;
    }

    const QByteArray &m_bytes;
    int m_pos = 0;
};

// A signed decimal whole number: optional sign, then digits only.
bool isWholeNumber(const QByteArray &field)
{
    int i = 0;
    if (i < field.size() && (field.at(i) == '-' || field.at(i) == '+'))
        ++i;
    if (i == field.size())
        return false;
    for (; i < field.size(); ++i) {
        if (field.at(i) < '0' || field.at(i) > '9')
            return false;
    }
    return true;
}

QString shown(const QByteArray &field)
{
    QString text = QString::fromLatin1(field);
    if (text.size() > kShownFieldLength)
        text = text.left(kShownFieldLength) + QStringLiteral("...");
    return text;
}

}  // namespace

QByteArray DataFile::format(const PointTable &table)
{
    QByteArray bytes = QByteArray(kHeader) + kLineEnd;
    for (int item = PointTable::kFirstItem; item <= PointTable::kLastItem; ++item)
        bytes += QByteArray::number(table.value(item)) + kLineEnd;
    return bytes;
}

DataFile::ReadResult DataFile::parse(const QByteArray &bytes)
{
    ReadResult result;
    FieldReader reader(bytes);
    QByteArray field;
    // The header's content is not examined: any first field is accepted.
    if (!reader.next(field)) {
        result.failure = Failure::TooShort;
        result.item = PointTable::kFirstItem;
        return result;
    }
    for (int item = PointTable::kFirstItem; item <= PointTable::kLastItem; ++item) {
        if (!reader.next(field)) {
            result.failure = Failure::TooShort;
            result.item = item;
            return result;
        }
        if (!isWholeNumber(field)) {
            result.failure = Failure::NotANumber;
            result.item = item;
            result.field = shown(field);
            return result;
        }
        bool converted = false;
        const qlonglong number = field.toLongLong(&converted);
        if (!converted || number < std::numeric_limits<qint16>::min() ||
            number > std::numeric_limits<qint16>::max()) {
            result.failure = Failure::OutOfRange;
            result.item = item;
            result.field = shown(field);
            return result;
        }
        result.table.setValue(item, qint16(number));
    }
    return result;
}

DataFile::ReadResult DataFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ReadResult result;
        result.failure = Failure::CannotOpen;
        result.field = file.errorString();
        return result;
    }
    // One byte past the limit tells a file too large from one just at it.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (bytes.size() > kMaxFileSize) {
        ReadResult result;
        result.failure = Failure::TooLarge;
        return result;
    }
    ReadResult result = parse(bytes);
    result.sha256 = ContentHash::sha256Hex(bytes);
    return result;
}

DataFile::WriteResult DataFile::write(const QString &path, const PointTable &table,
                                      const Progress &progress)
{
    // The header, then a line a value, so the progress counts the values written.
    QList<QByteArray> lines{QByteArray(kHeader) + kLineEnd};
    for (int item = PointTable::kFirstItem; item <= PointTable::kLastItem; ++item)
        lines << QByteArray::number(table.value(item)) + kLineEnd;
    const AtomicFile::Result written = AtomicFile::write(path, lines, [&progress](int chunks) {
        if (progress && chunks > 1)
            progress(chunks - 1);
    });
    return AtomicFile::as<WriteResult>(written);
}

QString DataFile::withDefaultExtension(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + QLatin1String(kExtension);
}
