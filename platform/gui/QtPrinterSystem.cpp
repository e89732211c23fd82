/*
 * Lists the system's printers through QPrinterInfo and keeps the name chosen by makeCurrent() for
 * the rest of the run. To print an image it opens a high-resolution native QPrinter on the current
 * printer and hands it to PrintImageFitted.
 */
#include "platform/gui/QtPrinterSystem.h"

#include "platform/gui/PrintImageFitted.h"

#include <QPrinter>
#include <QPrinterInfo>

// No listed printer means the printers are unavailable.
bool QtPrinterSystem::available() const { return !printerNames().isEmpty(); }

QStringList QtPrinterSystem::printerNames() const { return QPrinterInfo::availablePrinterNames(); }

QString QtPrinterSystem::currentPrinterName() const
{
    if (!m_current.isEmpty())
        return m_current;
    const QString fallback = QPrinterInfo::defaultPrinterName();
    if (!fallback.isEmpty())
        return fallback;
    // No default printer set: print output would go to the first installed one.
    return printerNames().value(0);
}

bool QtPrinterSystem::makeCurrent(int index)
{
    // value() gives an empty name for an index out of range, such as -1 or the list's size, so
    // that index is refused and the current printer stays as it was.
    const QString name = printerNames().value(index);
    if (name.isEmpty() || QPrinterInfo::printerInfo(name).isNull())
        return false;
    m_current = name;
    return true;
}

bool QtPrinterSystem::printImageFitted(const QImage &image)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(currentPrinterName());
    if (info.isNull())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(info.printerName());
    // If QPrinter did not take the name or the printer is invalid, the job ends before any page is
    // started.
    if (!printer.isValid() || printer.printerName() != info.printerName())
        return false;
    printer.setDocName(m_documentName);
    printer.setFullPage(false);
    printer.setCopyCount(1);
    return PrintImageFitted::print(printer, image);
}
