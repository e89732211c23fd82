#include "cli/CliMessages.h"

#include "platform/MessageCatalogue.h"

#include <algorithm>

namespace {
QString t(MessageId id) { return MessageCatalogue::text(id); }

constexpr MessageId kMsgSpan = MessageId::Span;
constexpr MessageId kMsgMoreItems = MessageId::MoreItems;
constexpr MessageId kMsgReadBackCount = MessageId::ReadBackCount;
}  // namespace

QString CliMessages::noConnection(const QString &device, const QString &portError)
{
    const QString why = portError.isEmpty() ? t(MessageId::NoReply) : portError;
    return QStringLiteral("%1 - %2 (%3: %4)")
        .arg(t(MessageId::CommError), t(MessageId::CheckPortSetting), device, why);
}

QString CliMessages::wrongModel(qint16 modelCode)
{
    return QStringLiteral("%1 (%2)").arg(t(MessageId::WrongModel)).arg(modelCode);
}

QString CliMessages::keysAtProbe()
{
    return t(MessageId::KeysInOperation).remove(QStringLiteral("\r\n"));
}

QString CliMessages::keysDuringWrite() { return t(MessageId::KeysDuringDownload); }

QString CliMessages::asFoundNotRead() { return t(MessageId::AsFoundNotRead); }

QString CliMessages::capped(const QStringList &entries, const QList<int> &sizes,
                            const QString &separator)
{
    if (entries.size() <= kMaxListed)
        return entries.join(separator);
    int more = 0;
    for (qsizetype i = kMaxListed; i < entries.size(); ++i)
        more += i < sizes.size() ? sizes.at(i) : 1;
    return (entries.mid(0, kMaxListed) << t(kMsgMoreItems).arg(more)).join(separator);
}

QString CliMessages::partLine(const JobReport::Part &part)
{
    const QString list = capped(part.spans, part.spanSizes, QStringLiteral("; "));
    return part.heading.isEmpty() ? list : part.heading + QLatin1Char(' ') + list;
}

QStringList CliMessages::jobLines(const JobReport &report,
                                  const std::optional<PointTable> &expected, bool countDifferences,
                                  const QString &portDetail)
{
    QStringList lines;
    if (report.end == JobReport::End::KeysDuringWrite)
        lines << keysDuringWrite();
    const QList<JobReport::Part> parts = report.parts();
    const bool failures = std::any_of(parts.cbegin(), parts.cend(), [](const JobReport::Part &p) {
        return p.group != JobReport::Group::ConfirmedByReadBack;
    });
    // A read-back that did not run to its end says how far it got, as in the window.
    const bool readBackCut = report.verified && report.end != JobReport::End::Completed &&
                             report.readBackCount() < PointTable::kLastItem;
    if (failures || readBackCut) {
        const bool download = report.job == JobReport::Job::Download;
        lines << t(download ? MessageId::ValuesWritten : MessageId::ValuesRead)
                     .arg(report.doneCount());
        for (const JobReport::Part &part : parts)
            lines << partLine(part);
        if (readBackCut)
            lines << t(kMsgReadBackCount).arg(report.readBackCount());
        // A lost port names the device and the system's reason, as a port that did not open does.
        if (!portDetail.isEmpty())
            lines << portDetail;
    }
    if (report.end == JobReport::End::KeysDuringWrite)
        return lines;
    // The values written are compared only once read back.
    const bool compares = expected && (report.job != JobReport::Job::Download || report.verified);
    if (compares) {
        const QString diff =
            countDifferences ? differenceCount(report, *expected) : differences(report, *expected);
        if (!diff.isEmpty())
            lines << diff;
    }
    return lines;
}

QStringList CliMessages::successLines(const JobReport &report)
{
    QStringList lines;
    for (const JobReport::Part &part : report.parts())
        if (part.group == JobReport::Group::ConfirmedByReadBack)
            lines << partLine(part);
    return lines;
}

QString CliMessages::differences(const JobReport &report, const PointTable &expected)
{
    QStringList parts;
    const QList<int> items = report.differences(expected);
    for (int k : items) {
        parts << QStringLiteral("%1 (file %2, converter %3)")
                     .arg(PointTable::itemName(k), PointTable::formatValue(expected.value(k)),
                          PointTable::formatValue(report.values.at(std::size_t(k)).value_or(0)));
    }
    if (parts.isEmpty())
        return {};
    return QStringLiteral("%1 of 50 values differ: %2")
        .arg(parts.size())
        .arg(capped(parts, {}, QStringLiteral(", ")));
}

QString CliMessages::differenceCount(const JobReport &report, const PointTable &expected)
{
    const qsizetype count = report.differences(expected).size();
    return count == 0 ? QString() : QStringLiteral("%1 of 50 values differ.").arg(count);
}

QString CliMessages::fileUnreadable(const QString &path, const DataFile::ReadResult &result)
{
    QString detail;
    switch (result.failure) {
    case DataFile::Failure::CannotOpen:
        detail = t(DataFile::kMsgCannotOpen) + QLatin1Char(' ') + result.field;
        break;
    case DataFile::Failure::TooShort:
        detail = t(DataFile::kMsgTooShort);
        break;
    case DataFile::Failure::OutOfRange:
        detail = t(DataFile::kMsgOutOfRange).arg(result.item).arg(result.field);
        break;
    case DataFile::Failure::NotANumber:
        detail = t(DataFile::kMsgNotANumber).arg(result.item).arg(result.field);
        break;
    case DataFile::Failure::TooLarge:
        detail = t(DataFile::kMsgTooLarge).arg(DataFile::kMaxFileSize);
        break;
    case DataFile::Failure::CannotWrite:
    case DataFile::Failure::None:
        break;
    }
    return QStringLiteral("%1: %2").arg(path, detail);
}

QString CliMessages::outOfRange(const QString &path, const QList<int> &items,
                                const PointTable &table)
{
    // Neighbours share an entry, as the report groups its items.
    QStringList parts;
    QList<int> sizes;
    for (qsizetype i = 0; i < items.size();) {
        qsizetype j = i;
        while (j + 1 < items.size() && items.at(j + 1) == items.at(j) + 1)
            ++j;
        const int first = items.at(i);
        const int last = items.at(j);
        if (i == j) {
            parts << QStringLiteral("%1 = %2").arg(PointTable::itemName(first),
                                                   PointTable::formatValue(table.value(first)));
        } else {
            qint16 low = table.value(first);
            qint16 high = low;
            for (int k = first; k <= last; ++k) {
                low = std::min(low, table.value(k));
                high = std::max(high, table.value(k));
            }
            const QString values = low == high ? PointTable::formatValue(low)
                                               : t(kMsgSpan).arg(PointTable::formatValue(low),
                                                                 PointTable::formatValue(high));
            parts << QStringLiteral("%1 = %2").arg(
                t(kMsgSpan).arg(PointTable::itemName(first), PointTable::itemName(last)), values);
        }
        sizes << int(j - i + 1);
        i = j + 1;
    }
    const QString range = t(kMsgSpan).arg(PointTable::formatValue(PointTable::kLowestValue),
                                          PointTable::formatValue(PointTable::kHighestValue));
    return QStringLiteral("%1: %2 (%3) %4")
        .arg(path, t(MessageId::OutOfSettingRange), range,
             capped(parts, sizes, QStringLiteral(", ")));
}

QString CliMessages::outputNotWritten(const QString &path, const DataFile::WriteResult &result)
{
    return QStringLiteral("%1: %2 %3")
        .arg(path, t(DataFile::kMsgCannotWrite), result.detail)
        .trimmed();
}
