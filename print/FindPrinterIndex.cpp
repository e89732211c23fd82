/*
 * Searches the printer names in order for an exact, case-sensitive match and returns the first
 * one's position as a qint16, or -1.
 */
#include "print/FindPrinterIndex.h"

#include "platform/gui/PrinterSystem.h"

qint16 FindPrinterIndex(const PrinterSystem &printers, const QString &name)
{
    if (!printers.available())
        return -1;
    const QStringList names = printers.printerNames();
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(name, Qt::CaseSensitive) == 0)
            return qint16(i);
    }
    return -1;
}
