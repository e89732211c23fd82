#include "line/LineJob.h"

#include "platform/AtomicFile.h"
#include "platform/ContentHash.h"
#include "platform/MessageCatalogue.h"

#include <QFile>
#include <QStringList>

namespace {
const QString kHashKey = QStringLiteral("content-sha256");
const QLatin1String kOn("on");
const QLatin1String kOff("off");
const QRegularExpression kValueText(QStringLiteral("^-?[0-9]{1,4}(\\.[0-9])?$"));
const QRegularExpression kSlotHeader(QStringLiteral("^\\[slot ([0-9]{1,2})\\]$"));
const QRegularExpression kHexHash(QStringLiteral("^[0-9a-f]{64}$"));

QString onOff(bool on) { return on ? QString(kOn) : QString(kOff); }

// Tenths of a percent from "12.3"; nothing when it is not such a number in the converter's range.
std::optional<qint16> tenths(const QString &text)
{
    if (!kValueText.match(text).hasMatch())
        return std::nullopt;
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString digits = negative ? text.mid(1) : text;
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    int value = (dot < 0 ? digits : digits.left(dot)).toInt() * 10;
    if (dot >= 0)
        value += digits.mid(dot + 1).toInt();
    if (negative)
        value = -value;
    if (value < PointTable::kLowestValue || value > PointTable::kHighestValue)
        return std::nullopt;
    return qint16(value);
}

// A value on one line: no line break may enter the file through a name or a pattern.
bool oneLine(const QString &text)
{
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
}

LineJob::ReadResult fail(LineJob::Failure failure, int line = 0, const QString &detail = {})
{
    LineJob::ReadResult r;
    r.failure = failure;
    r.line = line;
    r.detail = detail;
    return r;
}
}  // namespace

QByteArray LineJob::format() const
{
    QStringList lines;
    lines << QStringLiteral("# KURVIX-7 line job%1.")
                 .arg(madeBy.isEmpty() ? QString() : QStringLiteral(", made by ") + madeBy);
    lines << QStringLiteral(
        "# Do not edit: the last line is a SHA-256 of the lines above it, and "
        "a job that no longer matches it is refused.");
    lines << QStringLiteral("format = %1").arg(kFormatVersion);
    lines << QStringLiteral("data-file = ") + dataFileName;
    lines << QStringLiteral("data-sha256 = ") + dataSha256;
    lines << QStringLiteral("read-back = ") + onOff(readBack);
    lines << QStringLiteral("as-found = ") + onOff(asFound);
    lines << QStringLiteral("tag-pattern = ") + tagPattern;
    lines << QString();
    lines << QStringLiteral("# Values in percent, as the main window shows them.");
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        lines << QStringLiteral("%1 = %2").arg(PointTable::itemName(k), table.FormatPointValue(k));
    for (int i = 0; i < ports.size(); ++i) {
        const Port &p = ports.at(i);
        lines << QString() << QStringLiteral("[slot %1]").arg(i + 1);
        lines << QStringLiteral("port = ") + p.name;
        if (!p.description.isEmpty())
            lines << QStringLiteral("description = ") + p.description;
        if (!p.serial.isEmpty())
            lines << QStringLiteral("serial = ") + p.serial;
    }
    lines << QString();
    const QByteArray content = lines.join(QLatin1Char('\n')).toUtf8();
    return content +
           (kHashKey + QStringLiteral(" = ") + ContentHash::sha256Hex(content) + QLatin1Char('\n'))
               .toUtf8();
}

LineJob::ReadResult LineJob::parse(const QByteArray &bytes)
{
    if (bytes.size() > kMaxFileSize)
        return fail(Failure::TooLarge);
    // The hash line is the last line; it covers every byte before it.
    QByteArray body = bytes;
    while (body.endsWith('\n'))
        body.chop(1);
    const qsizetype lastBreak = body.lastIndexOf('\n');
    const QByteArray content = body.left(lastBreak + 1);
    const QString hashLine = QString::fromUtf8(body.mid(lastBreak + 1)).trimmed();
    const QString prefix = kHashKey + QStringLiteral(" = ");
    if (!hashLine.startsWith(prefix) || !kHexHash.match(hashLine.mid(prefix.size())).hasMatch()) {
        // Lines added after the hash are a change too, not a file cut short.
        return bytes.contains(QStringLiteral("\n%1 = ").arg(kHashKey).toUtf8())
                   ? fail(Failure::Changed)
                   : fail(Failure::NoHash);
    }
    if (hashLine.mid(prefix.size()) != ContentHash::sha256Hex(content))
        return fail(Failure::Changed);

    LineJob job;
    job.ports.clear();
    QList<bool> seen(PointTable::kSize, false);
    bool hasFormat = false;
    bool hasPattern = false;
    int section = 0;  // the slot whose lines follow; 0 before the first
    const QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (const QRegularExpressionMatch m = kSlotHeader.match(line); m.hasMatch()) {
            section = m.captured(1).toInt();
            if (section != job.ports.size() + 1 || section > kMaxSlots)
                return fail(Failure::BadValue, number, line);
            job.ports << Port{};
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return fail(Failure::BadLine, number);
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        const auto bad = [&] { return fail(Failure::BadValue, number, key); };
        if (section > 0) {
            Port &p = job.ports.last();
            if (key == QLatin1String("port") && !value.isEmpty())
                p.name = value;
            else if (key == QLatin1String("description"))
                p.description = value;
            else if (key == QLatin1String("serial"))
                p.serial = value;
            else
                return bad();
            continue;
        }
        if (key == QLatin1String("format")) {
            bool ok = false;
            const int version = value.toInt(&ok);
            if (!ok || version < 1)
                return bad();
            if (version > kFormatVersion)
                return fail(Failure::NewerFormat, number);
            hasFormat = true;
        } else if (key == QLatin1String("data-file")) {
            job.dataFileName = value;
        } else if (key == QLatin1String("data-sha256")) {
            if (!value.isEmpty() && !kHexHash.match(value).hasMatch())
                return bad();
            job.dataSha256 = value;
        } else if (key == QLatin1String("read-back") || key == QLatin1String("as-found")) {
            if (value != kOn && value != kOff)
                return bad();
            (key == QLatin1String("read-back") ? job.readBack : job.asFound) = value == kOn;
        } else if (key == QLatin1String("tag-pattern")) {
            job.tagPattern = value;
            hasPattern = true;
        } else {
            int item = 0;
            for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
                if (key == PointTable::itemName(k))
                    item = k;
            }
            const std::optional<qint16> v = tenths(value);
            if (item == 0 || !v || seen.at(item))
                return bad();
            seen[item] = true;
            job.table.setValue(item, *v);
        }
    }
    if (!hasFormat)
        return fail(Failure::Missing, 0, QStringLiteral("format"));
    if (!hasPattern)
        return fail(Failure::Missing, 0, QStringLiteral("tag-pattern"));
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        if (!seen.at(k))
            return fail(Failure::Missing, 0, PointTable::itemName(k));
    }
    for (const Port &p : job.ports) {
        if (p.name.isEmpty())
            return fail(Failure::Missing, 0, QStringLiteral("port"));
    }
    ReadResult checked;
    static_cast<Problem &>(checked) = job.check();
    if (checked.ok())
        checked.job = job;
    return checked;
}

LineJob::ReadResult LineJob::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(Failure::CannotOpen, 0, file.errorString());
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(Failure::CannotOpen, 0, file.errorString());
    return parse(bytes);
}

bool LineJob::write(const QString &path, QString *error) const
{
    const AtomicFile::Result r = AtomicFile::write(path, format());
    if (!r.ok() && error)
        *error = r.detail;
    return r.ok();
}

LineJob::Problem LineJob::check() const
{
    if (ports.isEmpty() || ports.size() > kMaxSlots)
        return fail(Failure::SlotCount);
    const QRegularExpression re(tagPattern);
    if (tagPattern.isEmpty() || !re.isValid() || !oneLine(tagPattern))
        return fail(Failure::BadPattern, 0, re.errorString());
    if (!oneLine(dataFileName))
        return fail(Failure::BadValue, 0, QStringLiteral("data-file"));
    for (const Port &p : ports) {
        if (p.name.isEmpty() || !oneLine(p.name) || !oneLine(p.description) || !oneLine(p.serial))
            return fail(Failure::BadValue, 0, QStringLiteral("port"));
    }
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        if (table.value(k) < PointTable::kLowestValue || table.value(k) > PointTable::kHighestValue)
            return fail(Failure::BadValue, 0, PointTable::itemName(k));
    }
    return {};
}

QRegularExpression LineJob::tagExpression() const
{
    return QRegularExpression(QRegularExpression::anchoredPattern(tagPattern));
}

bool LineJob::tagMatches(const QString &tag) const
{
    return !tag.isEmpty() && tagExpression().match(tag).hasMatch();
}

QString LineJob::failureText(const Problem &result, const QString &path)
{
    const auto t = [](MessageId id) { return MessageCatalogue::text(id); };
    switch (result.failure) {
    case Failure::None:
        return {};
    case Failure::CannotOpen:
        return t(MessageId::LineJobCannotOpen).arg(path, result.detail);
    case Failure::TooLarge:
        return t(MessageId::LineJobTooLarge).arg(path);
    case Failure::NoHash:
        return t(MessageId::LineJobNoHash).arg(path);
    case Failure::Changed:
        return t(MessageId::LineJobChanged).arg(path);
    case Failure::BadLine:
        return t(MessageId::LineJobBadLine).arg(path).arg(result.line);
    case Failure::BadValue:
        return result.line > 0
                   ? t(MessageId::LineJobBadValue).arg(path).arg(result.line).arg(result.detail)
                   : t(MessageId::LineJobBadField).arg(path, result.detail);
    case Failure::Missing:
        return t(MessageId::LineJobMissing).arg(path, result.detail);
    case Failure::BadPattern:
        return t(MessageId::LineJobBadPattern).arg(path, result.detail);
    case Failure::SlotCount:
        return t(MessageId::LineJobSlotCount).arg(path).arg(kMaxSlots);
    case Failure::NewerFormat:
        return t(MessageId::LineJobNewer).arg(path);
    }
    return {};
}

bool LineJob::operator==(const LineJob &o) const
{
    return table == o.table && dataFileName == o.dataFileName && dataSha256 == o.dataSha256 &&
           readBack == o.readBack && asFound == o.asFound && tagPattern == o.tagPattern &&
           ports == o.ports;
}
