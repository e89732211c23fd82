#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// The installed printers, the current printer and printing one image; a fake stands in for tests.
class PrinterSystem {
public:
    virtual ~PrinterSystem() = default;

    // False when the printer information cannot be obtained (no printer installed, for one).
    virtual bool available() const = 0;
    // Device names of the installed printers, in the system's order.
    virtual QStringList printerNames() const = 0;
    // The printer print output goes to: the system default until another is made current.
    virtual QString currentPrinterName() const = 0;
    // Makes printer index of printerNames() current for the rest of the run; false on a printer
    // error.
    virtual bool makeCurrent(int index) = 0;
    // Prints the image on one page of the current printer, fitted; false on a printer error.
    virtual bool printImageFitted(const QImage &image) = 0;
};
