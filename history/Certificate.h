#pragma once

#include "records/JobRecord.h"

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

// One A4 page that certifies a job: who, what and where, the 25 points as found and as left
// with their differences, the graph, the read-back's verdict and the fit's deviation.
class Certificate {
public:
    // A4 portrait, in millimetres.
    static constexpr double kPageWidthMm = 210.0;
    static constexpr double kPageHeightMm = 297.0;
    static constexpr int kPdfResolution = 300;

    // The page, drawn into `page` of the painter's device (any size of A4's proportions). The
    // PDF, the printout and the tests draw with this one function.
    static void draw(QPainter &painter, const QRectF &page, const JobRecord &record);
    // Writes the page as a PDF file; false with the reason when the file cannot be written.
    static bool writePdf(const QString &path, const JobRecord &record, QString *error = nullptr);
    // The page as an image for the printer, at the given resolution.
    static QImage image(const JobRecord &record, int dotsPerInch = 150);
};
