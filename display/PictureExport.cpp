/*
 * Renders the point graph beside a table of the point values into PNG, SVG or PDF bytes, and
 * writes those bytes to a file. render checks the size, puts a paint device over an in-memory
 * buffer and calls paint. paint splits the picture with tableRect and graphRect and hands each
 * part to GraphView::drawWithScale and drawTable. save calls render, then writes through a
 * QSaveFile, so the target is replaced only on a successful commit.
 */
#include "display/PictureExport.h"

#include "display/GraphView.h"
#include "platform/MessageCatalogue.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace {
constexpr MessageId kMsgInput = MessageId::InputAxis;
constexpr MessageId kMsgOutput = MessageId::OutputAxis;
constexpr int kRows = PointTable::kPointsPerAxis + 1;  // header and 25 points
// Share of the width the table takes.
constexpr double kTableShare = 0.34;
constexpr int kGap = 8;

// Both sides must lie within kMinSide..kMaxSide inclusive: 200 by 8000 passes, 199 by 500 fails.
bool sizeAllowed(const QSize &size)
{
    return size.width() >= PictureExport::kMinSide && size.height() >= PictureExport::kMinSide &&
           size.width() <= PictureExport::kMaxSide && size.height() <= PictureExport::kMaxSide;
}
}  // namespace

QRect PictureExport::tableRect(const QSize &size)
{
    // The table takes the right-hand share, truncated to whole pixels. For 1200 by 800 the width
    // is int(408.0) = 408, giving x 792, width 408, height 800.
    const int width = int(size.width() * kTableShare);
    return QRect(size.width() - width, 0, width, size.height());
}

QRect PictureExport::graphRect(const QSize &size)
{
    // The graph fills what is left of the table, minus the gap: 792 - 8 = 784 pixels wide for a
    // 1200-wide picture.
    return QRect(0, 0, tableRect(size).left() - kGap, size.height());
}

void PictureExport::paint(QPainter &painter, const QSize &size, const PointTable &table)
{
    // The white fill comes first because a new QImage holds uninitialised pixels.
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    const QRect graph = graphRect(size);
    // save and restore keep the translation away from drawTable, which works in picture
    // coordinates.
    painter.save();
    painter.translate(graph.topLeft());
    GraphView::drawWithScale(painter, graph.size(), table);
    painter.restore();
    drawTable(painter, tableRect(size), table);
}

void PictureExport::drawTable(QPainter &painter, const QRect &area, const PointTable &table)
{
    painter.save();
    // With 26 rows in an 800-pixel-high area, each row is about 30.8 pixels high; the font is 55%
    // of that, 16 pixels, and never smaller than 6.
    const double rowHeight = area.height() / double(kRows);
    // Number column narrow, the two value columns alike.
    const double numberWidth = area.width() * 0.2;
    const double valueWidth = (area.width() - numberWidth) / 2.0;
    QFont font = painter.font();
    font.setPixelSize(qMax(6, int(rowHeight * 0.55)));
    painter.setFont(font);
    painter.setPen(QPen(Qt::black, 1.0));

    auto cell = [&](int row, int column) {
        const double left =
            area.left() + (column == 0 ? 0 : numberWidth + (column - 1) * valueWidth);
        const double width = column == 0 ? numberWidth : valueWidth;
        return QRectF(left, area.top() + row * rowHeight, width, rowHeight);
    };
    painter.fillRect(QRectF(area.left(), area.top(), area.width(), rowHeight),
                     QColor(224, 224, 224));
    const QStringList heads{QStringLiteral("No."),
                            MessageCatalogue::text(kMsgInput) + QStringLiteral(" %"),
                            MessageCatalogue::text(kMsgOutput) + QStringLiteral(" %")};
    for (int column = 0; column < 3; ++column)
        painter.drawText(cell(0, column), Qt::AlignCenter, heads.at(column));
    const int padding = qMax(2, int(rowHeight * 0.2));
    for (int point = 1; point <= PointTable::kPointsPerAxis; ++point) {
        painter.drawText(cell(point, 0), Qt::AlignCenter, QString::number(point));
        for (int column = 1; column <= 2; ++column) {
            // Input values are items 1 to kPointsPerAxis and output values follow them, so point
            // 3's output is item 3 + kPointsPerAxis.
            const int item = column == 1 ? point : point + PointTable::kPointsPerAxis;
            // The padding keeps right-aligned numbers off the grid line.
            painter.drawText(cell(point, column).adjusted(0, 0, -padding, 0),
                             Qt::AlignRight | Qt::AlignVCenter, table.FormatPointValue(item));
        }
    }
    // Grid over the cells.
    painter.setBrush(Qt::NoBrush);
    for (int row = 0; row <= kRows; ++row) {
        // The last line on the area's last pixel row, not past it.
        const double y = row == kRows ? area.bottom() : area.top() + row * rowHeight;
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    for (int column = 0; column <= 3; ++column) {
        const double x = column == 3 ? area.right() : cell(0, column).left();
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }
    painter.restore();
}

QByteArray PictureExport::render(Format format, const QSize &size, const PointTable &table)
{
    // An out-of-range size yields empty bytes, which save treats as failure.
    if (!sizeAllowed(size))
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    switch (format) {
    case Format::Png: {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        paint(painter, size, table);
        // Painting is ended before the image is encoded, so every stroke is in it.
        painter.end();
        image.save(&buffer, "PNG");
        break;
    }
    case Format::Svg: {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle(QStringLiteral("KURVIX-7"));
        // This painter and the PDF one are destroyed at their closing braces, which finishes the
        // output into the buffer before bytes is returned.
        QPainter painter(&generator);
        paint(painter, size, table);
        break;
    }
    case Format::Pdf: {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("KURVIX-7"));
        writer.setResolution(kPdfResolution);
        // One page exactly the picture's size.
        const QSizeF points = QSizeF(size) * 72.0 / kPdfResolution;
        writer.setPageLayout(
            QPageLayout(QPageSize(points, QPageSize::Point), QPageLayout::Portrait, QMarginsF()));
        QPainter painter(&writer);
        paint(painter, size, table);
        break;
    }
    }
    return bytes;
}

PictureExport::Result PictureExport::save(const QString &path, Format format, const QSize &size,
                                          const PointTable &table)
{
    Result result;
    const QByteArray bytes = render(format, size, table);
    // An empty render means a disallowed size; detail stays empty because no system call failed.
    if (bytes.isEmpty()) {
        result.ok = false;
        return result;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        result.ok = false;
        result.detail = file.errorString();
        return result;
    }
    // A short write discards the temporary file, so the existing file stays as it was.
    if (file.write(bytes) != bytes.size()) {
        result.ok = false;
        result.detail = file.errorString();
        file.cancelWriting();
        return result;
    }
    if (!file.commit()) {
        result.ok = false;
        result.detail = file.errorString();
    }
    return result;
}

QString PictureExport::suffix(Format format)
{
    switch (format) {
    case Format::Png:
        return QStringLiteral("png");
    case Format::Svg:
        return QStringLiteral("svg");
    case Format::Pdf:
        return QStringLiteral("pdf");
    }
    return {};
}

QString PictureExport::nameFilter(Format format)
{
    // For Svg this gives "SVG (*.svg)".
    return suffix(format).toUpper() + QStringLiteral(" (*.") + suffix(format) + QLatin1Char(')');
}
