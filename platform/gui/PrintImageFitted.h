#pragma once

#include <QPageLayout>
#include <QSizeF>

class QImage;
class QPainter;
class QPrinter;

// Printing one picture on one page, as large as the printable area allows without distortion.
class PrintImageFitted {
public:
    // Landscape when the picture is less high than wide, portrait otherwise.
    static QPageLayout::Orientation orientationFor(const QSizeF &picture);
    // The drawn size in the printable area's unit: the full printable width when the picture is
    // relatively at least as wide as the area, else the full printable height. Empty for an
    // empty picture or area.
    static QSizeF fittedSize(const QSizeF &picture, const QSizeF &printable);
    // The image's size in 0.01 mm, from its pixels and its resolution.
    static QSizeF pictureSize(const QImage &image);

    // Draws the image fitted with its top-left corner at the painter's origin, which is the
    // top-left corner of the printable area.
    static void draw(QPainter &painter, const QImage &image, const QSizeF &printable);
    // Sets the orientation, measures the page and prints the image; false on a printer error.
    static bool print(QPrinter &printer, const QImage &image);
};
