/*
 * Reads a data file and decides whether its table can be used, putting any failure into a message
 * for the user. read stops at a read error, or, for Range::Settable, collects every item outside
 * the setting range and has outOfRangeText group them into one message. Only a passing file fills
 * table and sha256 and sets ok.
 */
#include "texts/DataFileCheck.h"

#include "model/DataFile.h"
#include "platform/MessageCatalogue.h"
#include "texts/FileErrorText.h"
#include "texts/ReportText.h"

#include <algorithm>

namespace {
QString t(MessageId id) { return MessageCatalogue::text(id); }
}  // namespace

DataFileCheck::Result DataFileCheck::read(const QString &path, Range range)
{
    Result result;
    const DataFile::ReadResult read = DataFile::read(path);
    // On a read error the result keeps ok false and an empty table, and only reason is filled.
    if (!read.ok()) {
        result.reason = FileErrorText::read(read);
        return result;
    }
    // Range::Any skips the check, so outOfRange stays empty and the file passes. Items are visited
    // in ascending order, which outOfRangeText relies on to find runs.
    if (range == Range::Settable) {
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
            const qint16 v = read.table.value(k);
            if (v < PointTable::kLowestValue || v > PointTable::kHighestValue)
                result.outOfRange << k;
        }
    }
    if (!result.outOfRange.isEmpty()) {
        result.reason = outOfRangeText(result.outOfRange, read.table);
        return result;
    }
    result.ok = true;
    result.table = read.table;
    result.sha256 = read.sha256;
    return result;
}

QString DataFileCheck::oneLine(const QString &path, const Result &result)
{
    return FileErrorText::oneLine(path, result.reason);
}

QString DataFileCheck::outOfRangeText(const QList<int> &items, const PointTable &table)
{
    // Neighbours share an entry, as the report groups its items.
    QStringList parts;
    QList<int> sizes;
    // Each pass finds the longest run of consecutive items that starts at i. For items {4, 5, 6,
    // 9}, the first pass ends with j = 2 (run 4 to 6) and the second with j = 3 (item 9 alone).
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
            // A run shows the lowest and highest value across it, or a single value when all are
            // equal.
            qint16 low = table.value(first);
            qint16 high = low;
            for (int k = first; k <= last; ++k) {
                low = std::min(low, table.value(k));
                high = std::max(high, table.value(k));
            }
            const QString values =
                low == high ? PointTable::formatValue(low)
                            : t(MessageId::Span)
                                  .arg(PointTable::formatValue(low), PointTable::formatValue(high));
            parts << QStringLiteral("%1 = %2").arg(
                t(MessageId::Span).arg(PointTable::itemName(first), PointTable::itemName(last)),
                values);
        }
        // sizes records how many items each entry covers, {3, 1} in the example above, and goes
        // with parts to ReportText::capped.
        sizes << int(j - i + 1);
        i = j + 1;
    }
    const QString range = t(MessageId::Span)
                              .arg(PointTable::formatValue(PointTable::kLowestValue),
                                   PointTable::formatValue(PointTable::kHighestValue));
    return QStringLiteral("%1 (%2) %3")
        .arg(t(MessageId::OutOfSettingRange), range,
             ReportText::capped(parts, sizes, QStringLiteral(", ")));
}
