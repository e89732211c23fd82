/*
 * Describes the items where a job report's read values differ from an expected point table, in
 * three forms: a heading with one indented line per item, one line with the count and a
 * comma-separated list, or the count alone. Each asks report.differences for the items and returns
 * an empty string when there are none.
 */
#include "texts/DifferenceText.h"

#include "platform/MessageCatalogue.h"
#include "texts/ReportText.h"

namespace {
QString t(MessageId id) { return MessageCatalogue::text(id); }

qint16 readValue(const JobReport &report, int item)
{
    // Only values read differ; one not read is told with the items not read.
    return report.values.at(std::size_t(item)).value_or(0);
}
}  // namespace

QString DifferenceText::readBack(const JobReport &report, const PointTable &expected)
{
    const QList<int> items = report.differences(expected);
    if (items.isEmpty())
        return {};
    QStringList lines{t(MessageId::ReadBackDiffers)};
    for (int item : items) {
        lines << QStringLiteral("  ") + PointTable::itemName(item) + QStringLiteral(": ") +
                     t(MessageId::ExpectedRead)
                         .arg(expected.FormatPointValue(item),
                              PointTable::formatValue(readValue(report, item)));
    }
    return lines.join(QLatin1Char('\n'));
}

QString DifferenceText::oneLine(const JobReport &report, const PointTable &expected)
{
    QStringList entries;
    for (int item : report.differences(expected)) {
        entries << t(MessageId::DifferenceEntry)
                       .arg(PointTable::itemName(item), expected.FormatPointValue(item),
                            PointTable::formatValue(readValue(report, item)));
    }
    if (entries.isEmpty())
        return {};
    // The count comes from entries.size() on the full list, before it goes to ReportText::capped,
    // which here gets no group sizes.
    return t(MessageId::ValuesDifferList)
        .arg(entries.size())
        .arg(ReportText::capped(entries, {}, QStringLiteral(", ")));
}

QString DifferenceText::count(const JobReport &report, const PointTable &expected)
{
    const qsizetype n = report.differences(expected).size();
    return n == 0 ? QString() : t(MessageId::ValuesDiffer).arg(n);
}
