/*
 * Implements the printer interface over public fields: a test sets the names, the current printer
 * and the two failure switches, then reads back what was requested.
 */
#pragma once

#include "platform/gui/PrinterSystem.h"

#include <QList>

// A scripted set of printers that records what is made current and what is printed.
class FakePrinterSystem : public PrinterSystem {
public:
    bool available() const override { return !names.isEmpty(); }
    QStringList printerNames() const override { return names; }
    QString currentPrinterName() const override { return current; }
    bool makeCurrent(int index) override
    {
        // Every index is recorded before the checks, so rejected and failed requests show up too.
        madeCurrent << index;
        if (failMakeCurrent || index < 0 || index >= names.size())
            return false;
        current = names.at(index);
        return true;
    }
    bool printImageFitted(const QImage &image) override
    {
        printed << image;
        printedOn << current;
        return !failPrint;
    }

    QStringList names;
    QString current;
    bool failMakeCurrent = false;
    bool failPrint = false;
    QList<int> madeCurrent;
    QList<QImage> printed;
    QStringList printedOn;
};
