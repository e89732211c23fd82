#pragma once

#include <QString>

class PrinterSystem;

// Index of the first installed printer whose device name equals name exactly (case-sensitive);
// -1 when there is none or the printer information cannot be obtained.
qint16 FindPrinterIndex(const PrinterSystem &printers, const QString &name);
