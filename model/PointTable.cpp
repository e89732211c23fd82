#include "model/PointTable.h"

QString PointTable::itemName(int item)
{
    return item <= kPointsPerAxis ? QStringLiteral("X%1").arg(item)
                                  : QStringLiteral("Y%1").arg(item - kPointsPerAxis);
}

QString PointTable::formatValue(int value)
{
    // Integer arithmetic: exact and independent of the locale. Widened so INT_MIN cannot overflow.
    const qint64 v = value;
    const qint64 magnitude = v < 0 ? -v : v;
    QString text =
        QString::number(magnitude / 10) + QLatin1Char('.') + QString::number(magnitude % 10);
    if (v < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}
