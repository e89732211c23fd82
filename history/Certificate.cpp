#include "history/Certificate.h"

#include "display/GraphView.h"
#include "history/HistoryTexts.h"
#include "history/RecordValues.h"

#include <QFile>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {
using T = HistoryTexts;

const QColor kChanged(0xff, 0xf0, 0xa0);  // as left is not as found
const QColor kDiffers(0xff, 0xc8, 0xc8);  // as left is not what was written

QString value(const std::optional<qint16> &v)
{
    return v ? PointTable::formatValue(*v) : QStringLiteral("-");
}

QString difference(const RecordValues::Row &row)
{
    if (!row.found || !row.left)
        return {};
    const int d = int(*row.left) - int(*row.found);
    if (d == 0)
        return QStringLiteral("0.0");
    return (d > 0 ? QStringLiteral("+") : QString()) + PointTable::formatValue(d);
}

QString verdict(const JobRecord &r, const RecordValues &v)
{
    if (r.operation == JobRecord::Operation::Write && !r.verified)
        return T::text(T::kMsgNotReadBack);
    int read = 0;
    for (const JobRecord::Item &item : r.items)
        read += item.read ? 1 : 0;
    if (read == 0)
        return T::text(T::kMsgNotReadBack);
    const int differ = v.differenceCount();
    return differ == 0 ? T::text(T::kMsgReadBackAll).arg(read)
                       : T::text(T::kMsgReadBackDiffer).arg(differ);
}
}  // namespace

void Certificate::draw(QPainter &painter, const QRectF &page, const JobRecord &r)
{
    painter.save();
    const double mm = page.width() / kPageWidthMm;
    const RecordValues values = RecordValues::of(r);
    const auto font = [mm](double sizeMm, bool bold = false, bool fixed = false) {
        QFont f = fixed ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
        f.setPixelSize(qMax(1, qRound(sizeMm * mm)));
        f.setBold(bold);
        return f;
    };
    painter.fillRect(page, Qt::white);
    painter.setPen(Qt::black);
    const double left = page.left() + 15 * mm;
    const double width = page.width() - 30 * mm;
    double y = page.top() + 15 * mm;

    // Title.
    painter.setFont(font(6.0, true));
    painter.drawText(QRectF(left, y, width, 9 * mm), Qt::AlignLeft | Qt::AlignVCenter,
                     T::text(T::kMsgCertificateTitle));
    painter.setFont(font(3.2));
    painter.drawText(QRectF(left, y, width, 9 * mm), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("%1 %2").arg(T::text(T::kMsgRecord)).arg(r.id));
    y += 11 * mm;
    painter.drawLine(QPointF(left, y), QPointF(left + width, y));
    y += 2 * mm;

    // Header: two columns of label and value.
    const QList<QPair<QString, QString>> header{
        {T::text(T::kMsgTag), r.tag},
        {T::text(T::kMsgTime), HistoryTexts::time(r.time)},
        {T::text(T::kMsgModel), r.modelCode ? QString::number(*r.modelCode) : QString()},
        {T::text(T::kMsgUser), r.osUser + QStringLiteral(" @ ") + r.computer},
        {T::text(T::kMsgStation), r.station ? QString(*r.station) : QString()},
        {T::text(T::kMsgProgram),
         QStringLiteral("%1 %2 (%3)").arg(r.program, r.programVersion, T::origin(r.origin))},
        {T::text(T::kMsgPort), r.port},
        {T::text(T::kMsgOperation), T::operation(r.operation)},
        {T::text(T::kMsgDevice), r.device},
        {T::text(T::kMsgOutcome), T::outcome(r.outcome)},
    };
    const double rowH = 5.2 * mm;
    const double half = width / 2;
    const double labelW = 24 * mm;
    for (int i = 0; i < header.size(); ++i) {
        const double x = left + (i % 2) * half;
        const double top = y + (i / 2) * rowH;
        painter.setFont(font(3.0, true));
        painter.drawText(QRectF(x, top, labelW, rowH), Qt::AlignLeft | Qt::AlignVCenter,
                         header.at(i).first);
        painter.setFont(font(3.2));
        painter.drawText(QRectF(x + labelW, top, half - labelW - 2 * mm, rowH),
                         Qt::AlignLeft | Qt::AlignVCenter, header.at(i).second);
    }
    y += ((header.size() + 1) / 2) * rowH;
    // Long lines: note, file, hash across the page.
    QList<QPair<QString, QString>> lines;
    if (!r.note.isEmpty())
        lines.append({T::text(T::kMsgNote), r.note});
    if (!r.fileName.isEmpty())
        lines.append({T::text(T::kMsgFile), r.fileName});
    if (!r.fileSha256.isEmpty())
        lines.append({QStringLiteral("SHA-256"), r.fileSha256});
    lines.append({T::text(T::kMsgRecord), r.uuid});
    lines.append({T::text(T::kMsgHash), r.sha256});
    for (const auto &[label, text] : std::as_const(lines)) {
        painter.setFont(font(3.0, true));
        painter.drawText(QRectF(left, y, labelW, rowH), Qt::AlignLeft | Qt::AlignVCenter, label);
        const bool hex = text.size() >= 32 && !text.contains(QLatin1Char(' '));
        painter.setFont(hex ? font(2.9, false, true) : font(3.2));
        painter.drawText(QRectF(left + labelW, y, width - labelW, rowH),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        y += rowH;
    }
    y += 2 * mm;
    painter.drawLine(QPointF(left, y), QPointF(left + width, y));
    y += 3 * mm;

    // The 25 points: as found, as left and their difference, X and Y side by side.
    const double tableW = 108 * mm;
    const auto head = [](const char *axis, MessageId id) {
        return QLatin1String(axis) + QLatin1Char('\n') + T::text(id);
    };
    const QStringList heads{T::text(T::kMsgItem),        head("X", T::kMsgAsFound),
                            head("X", T::kMsgAsLeft),    head("X", T::kMsgDifference),
                            head("Y", T::kMsgAsFound),   head("Y", T::kMsgAsLeft),
                            head("Y", T::kMsgDifference)};
    const std::array<double, 7> colW{10, 16, 16, 16, 16, 16, 18};
    const double cellH = 5.6 * mm;
    painter.setFont(font(2.6, true));
    double x = left;
    for (int c = 0; c < heads.size(); ++c) {
        const QRectF cell(x, y, colW.at(std::size_t(c)) * mm, cellH * 1.6);
        painter.drawText(cell, Qt::AlignCenter | Qt::TextWordWrap, heads.at(c));
        x += colW.at(std::size_t(c)) * mm;
    }
    const double tableTop = y;
    y += cellH * 1.6;
    painter.setFont(font(3.0));
    for (int p = 1; p <= PointTable::kPointsPerAxis; ++p) {
        x = left;
        const QRectF numberCell(x, y, colW[0] * mm, cellH);
        painter.drawText(numberCell, Qt::AlignCenter, QString::number(p));
        x += colW[0] * mm;
        for (int axis = 0; axis < 2; ++axis) {
            const int item = p + axis * PointTable::kPointsPerAxis;
            const RecordValues::Row &row = values.row(item);
            const std::array<QString, 3> texts{value(row.found), value(row.left), difference(row)};
            for (int c = 0; c < 3; ++c) {
                const QRectF cell(x, y, colW.at(std::size_t(1 + axis * 3 + c)) * mm, cellH);
                if (c == 1 && row.differs())
                    painter.fillRect(cell, kDiffers);
                else if (c == 2 && row.changed())
                    painter.fillRect(cell, kChanged);
                painter.drawText(cell.adjusted(0, 0, -2 * mm, 0), Qt::AlignRight | Qt::AlignVCenter,
                                 texts.at(std::size_t(c)));
                x += cell.width();
            }
        }
        y += cellH;
    }
    painter.setPen(QPen(Qt::gray, 0.2 * mm));
    painter.drawRect(QRectF(left, tableTop, tableW, y - tableTop));
    painter.setPen(Qt::black);

    // The graph of the table as left (or as written when nothing was read back).
    const double graphLeft = left + tableW + 6 * mm;
    const double graphSide = left + width - graphLeft;
    const std::optional<PointTable> shown = values.leftTable()     ? values.leftTable()
                                            : values.tableToLoad() ? values.tableToLoad()
                                                                   : values.foundTable();
    if (shown) {
        painter.save();
        painter.translate(graphLeft, tableTop);
        GraphView::drawWithScale(painter, QSize(int(graphSide), int(graphSide)), *shown);
        painter.restore();
    }

    // Verdict and fit, under the table across the page.
    double vy = y + 6 * mm;
    const auto labelled = [&](const QString &label, const QString &text) {
        painter.setFont(font(3.0, true));
        painter.drawText(QRectF(left, vy, width, rowH), Qt::AlignLeft | Qt::AlignVCenter, label);
        vy += rowH;
        painter.setFont(font(3.2));
        painter.drawText(QRectF(left, vy, width, rowH), Qt::AlignLeft | Qt::AlignVCenter, text);
        vy += rowH * 1.5;
    };
    labelled(T::text(T::kMsgVerify), verdict(r, values));
    if (r.fitWorstDeviation)
        labelled(T::text(T::kMsgFitDeviation),
                 QString::number(*r.fitWorstDeviation, 'f', 3) + QStringLiteral(" %"));
    // Key of the colours, under the graph.
    double ky = tableTop + graphSide + 8 * mm;
    painter.setFont(font(2.6));
    const std::array<std::pair<QColor, QString>, 2> key{
        std::pair{kChanged,
                  T::text(T::kMsgAsLeft) + QStringLiteral(" ≠ ") + T::text(T::kMsgAsFound)},
        std::pair{kDiffers,
                  T::text(T::kMsgAsLeft) + QStringLiteral(" ≠ ") + T::writtenHeading(r.operation)}};
    for (const auto &[colour, text] : key) {
        painter.fillRect(QRectF(graphLeft, ky + 1 * mm, 4 * mm, 3 * mm), colour);
        painter.drawText(QRectF(graphLeft + 6 * mm, ky, graphSide - 6 * mm, rowH),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        ky += rowH;
    }
    painter.restore();
}

bool Certificate::writePdf(const QString &path, const JobRecord &record, QString *error)
{
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly)) {
        if (error)
            *error = probe.errorString();
        return false;
    }
    probe.close();
    QPdfWriter writer(path);
    writer.setResolution(kPdfResolution);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(HistoryTexts::text(HistoryTexts::kMsgCertificateTitle) +
                    QStringLiteral(" %1").arg(record.id));
    writer.setCreator(record.program);
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = QStringLiteral("the PDF could not be started");
        return false;
    }
    const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
    draw(painter, QRectF(QPointF(0, 0), QSizeF(page.size())), record);
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("the PDF could not be finished");
        return false;
    }
    return true;
}

QImage Certificate::image(const JobRecord &record, int dotsPerInch)
{
    const double perMm = dotsPerInch / 25.4;
    QImage image(qRound(kPageWidthMm * perMm), qRound(kPageHeightMm * perMm), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(perMm * 1000));
    image.setDotsPerMeterY(qRound(perMm * 1000));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, QRectF(image.rect()), record);
    return image;
}
