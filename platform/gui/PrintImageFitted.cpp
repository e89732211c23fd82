/*
 * Prints one image on one page at the largest undistorted size. print() sets the orientation from
 * the image's physical size and measures the printable area in device pixels. draw() then passes
 * the size from pictureSize() through fittedSize() and paints the image at the origin.
 */
#include "platform/gui/PrintImageFitted.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>

namespace {
// With 100000 hundredths of a millimetre in a metre, pixels × 100000 / dots-per-metre gives a
// length in 0.01 mm.
constexpr double kHundredthsMmPerMetre = 100000.0;
}

QPageLayout::Orientation PrintImageFitted::orientationFor(const QSizeF &picture)
{
    // A square picture gives portrait.
    return picture.height() < picture.width() ? QPageLayout::Landscape : QPageLayout::Portrait;
}

QSizeF PrintImageFitted::fittedSize(const QSizeF &picture, const QSizeF &printable)
{
    // Returning early here also keeps the ratios below from dividing by a zero height.
    if (picture.isEmpty() || printable.isEmpty())
        return {};
    const double pictureRatio = picture.width() / picture.height();
    const double printerRatio = printable.width() / printable.height();
    // Comparing ratios picks the binding side: a 4000×3000 picture (1.33) in a 2000×2800 area
    // (0.71) fills the width and becomes 2000×1500.
    if (pictureRatio >= printerRatio)
        return {printable.width(), printable.width() / pictureRatio};
    return {printable.height() * pictureRatio, printable.height()};
}

QSizeF PrintImageFitted::pictureSize(const QImage &image)
{
    // Without a recorded resolution the pixels are taken as square.
    if (image.dotsPerMeterX() <= 0 || image.dotsPerMeterY() <= 0)
        return QSizeF(image.size());
    return {image.width() * kHundredthsMmPerMetre / image.dotsPerMeterX(),
            image.height() * kHundredthsMmPerMetre / image.dotsPerMeterY()};
}

void PrintImageFitted::draw(QPainter &painter, const QImage &image, const QSizeF &printable)
{
    const QSizeF drawn = fittedSize(pictureSize(image), printable);
    if (drawn.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), drawn), image);
}

bool PrintImageFitted::print(QPrinter &printer, const QImage &image)
{
    // The orientation decides the printable area, so it comes first.
    printer.setPageOrientation(orientationFor(pictureSize(image)));
    const QSizeF printable = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    draw(painter, image, printable);
    // The result of end() reports whether the job completed.
    return painter.end();
}
