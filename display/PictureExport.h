#pragma once

#include "model/PointTable.h"

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

// The graph beside the table of the 25 points as a picture file: PNG, SVG or PDF. The graph is
// drawn by GraphView::draw, the same code that paints it on screen, with its axis numbers and
// titles around it (GraphView::drawWithScale).
class PictureExport {
public:
    enum class Format { Png, Svg, Pdf };
    static constexpr int kMinSide = 200;
    static constexpr int kMaxSide = 8000;
    // PDF pages are laid out at this many pixels per inch.
    static constexpr int kPdfResolution = 96;

    struct Result {
        bool ok = true;
        QString detail;  // the system's error text
    };

    // Where the graph and the table lie in a picture of the given size.
    static QRect graphRect(const QSize &size);
    static QRect tableRect(const QSize &size);

    // Paints the whole picture: the graph, and the table beside it.
    static void paint(QPainter &painter, const QSize &size, const PointTable &table);
    // The table of the 25 points (number, input %, output %) filling the area.
    static void drawTable(QPainter &painter, const QRect &area, const PointTable &table);

    // The file's bytes; empty for a size outside kMinSide..kMaxSide.
    static QByteArray render(Format format, const QSize &size, const PointTable &table);
    // Replaces the file only once every byte is on disk.
    static Result save(const QString &path, Format format, const QSize &size,
                       const PointTable &table);

    static QString suffix(Format format);
    // "PNG (*.png)" and so on, for the save dialog.
    static QString nameFilter(Format format);
};
