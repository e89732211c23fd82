#include "display/PointTable.h"

#include <cstdlib>

QString PointTable::formatValue(qint16 value)
{
    // Integer arithmetic: exact for the whole 16-bit range and independent of the locale.
    const int v = value;
    const int magnitude = std::abs(v);
    QString text = QString::number(magnitude / 10) + QLatin1Char('.') +
                   QString::number(magnitude % 10);
    if (v < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}
