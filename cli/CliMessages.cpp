#include "cli/CliMessages.h"

#include "platform/MessageCatalogue.h"

namespace {
QString t(quint16 id) { return MessageCatalogue::text(id); }
}  // namespace

QString CliMessages::noConnection(const QString &device, const QString &portError)
{
    const QString why = portError.isEmpty() ? t(905) : portError;
    return QStringLiteral("%1 - %2 (%3: %4)").arg(t(451), t(270), device, why);
}

QString CliMessages::wrongModel(qint16 modelCode)
{
    return QStringLiteral("%1 (%2)").arg(t(279)).arg(modelCode);
}

QString CliMessages::keysAtProbe() { return t(452).remove(QStringLiteral("\r\n")); }

QString CliMessages::keysDuringWrite() { return t(292); }

QString CliMessages::failureLines(const std::array<JobReport::Item, PointTable::kSize> &items,
                                  const std::array<QChar, PointTable::kSize> &codes)
{
    // Neighbours with the same reason share a span, as in the window's report.
    return JobReport::failureSpans(items, codes).join(QStringLiteral("; "));
}

QString CliMessages::itemFailures(const JobReport &report,
                                  const std::array<QChar, PointTable::kSize> &readCodes)
{
    const bool download = report.job == JobReport::Job::Download;
    QStringList parts;
    const QString written = failureLines(report.items, report.codes);
    if (!written.isEmpty()) {
        parts << t(download ? 902 : 901).arg(report.doneCount())
              << t(download ? 904 : 903) + QLatin1Char(' ') + written;
    }
    if (download && report.verified && report.end == JobReport::End::Completed) {
        const QString read = failureLines(report.readItems, readCodes);
        if (!read.isEmpty())
            parts << t(903) + QLatin1Char(' ') + read;
    }
    return parts.join(QLatin1Char(' '));
}

QString CliMessages::differences(const JobReport &report, const PointTable &expected)
{
    QStringList parts;
    for (int k : report.differences(expected)) {
        const std::optional<qint16> &v = report.values.at(std::size_t(k));
        parts << QStringLiteral("%1 (file %2, converter %3)")
                     .arg(PointTable::itemName(k), PointTable::formatValue(expected.value(k)),
                          v ? PointTable::formatValue(*v) : QStringLiteral("-"));
    }
    if (parts.isEmpty())
        return {};
    return QStringLiteral("%1 of 50 values differ: %2")
        .arg(parts.size())
        .arg(parts.join(QStringLiteral(", ")));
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
        detail = t(912) + QLatin1Char(' ') + result.field;
        break;
    case DataFile::Failure::TooShort:
        detail = t(914);
        break;
    case DataFile::Failure::OutOfRange:
        detail = t(915).arg(result.item).arg(result.field);
        break;
    case DataFile::Failure::NotANumber:
        detail = t(916).arg(result.item).arg(result.field);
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
    QStringList parts;
    for (int k : items)
        parts << QStringLiteral("%1 = %2").arg(PointTable::itemName(k),
                                               PointTable::formatValue(table.value(k)));
    return QStringLiteral("%1: %2 (-10.0 to 110.0) %3")
        .arg(path, t(229), parts.join(QStringLiteral(", ")));
}

QString CliMessages::outputNotWritten(const QString &path, const DataFile::WriteResult &result)
{
    return QStringLiteral("%1: %2 %3").arg(path, t(913), result.detail).trimmed();
}
