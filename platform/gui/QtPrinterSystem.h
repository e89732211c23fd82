#pragma once

#include "platform/gui/PrinterSystem.h"

// The system's printers through QPrinterInfo; pages go to the chosen queue as native print jobs.
class QtPrinterSystem : public PrinterSystem {
public:
    static constexpr char kDocumentName[] = "KURVIX-7";

    bool available() const override;
    QStringList printerNames() const override;
    QString currentPrinterName() const override;
    bool makeCurrent(int index) override;
    bool printImageFitted(const QImage &image) override;

    // The job title the print queue shows.
    void setDocumentName(const QString &name) { m_documentName = name; }

private:
    QString m_current;
    QString m_documentName = QLatin1String(kDocumentName);
};
