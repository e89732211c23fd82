/*
 * Draws a one-page certificate for a job record with a QPainter and exports it as a PDF or as a
 * raster image. draw lays the page out top to bottom by moving a running y down the page: title,
 * the CertificateVerdict headline, a two-column header, long lines, the as-found and as-left point
 * table with shaded cells, the graph beside it, the summary, and a foot with signatures, the
 * stored line and a colour key. Every length is given in millimetres and scaled by the page width,
 * so writePdf and image only have to set up a device and pass its full rectangle to draw. An
 * unreadable record gets only its title and a notice, and writePdf refuses it.
 */
#include "history/Certificate.h"

#include "texts/SignatureText.h"
#include "texts/StoredText.h"

#include "display/GraphView.h"
#include "history/CertificateVerdict.h"
#include "history/HistoryTexts.h"
#include "history/RecordValues.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {
using T = HistoryTexts;

// Drawn behind a point's difference cell when row.changed(), and used as the first entry of the
// colour key.
const QColor kChanged(0xff, 0xf0, 0xa0);  // as left is not as found
// Drawn behind a point's as-left cell when row.differs(), and used as the second key entry.
const QColor kDiffers(0xff, 0xc8, 0xc8);  // as left is not what was written
// Lines of signatures the foot of the page holds.
constexpr int kSignatureLines = 4;

// A missing value prints as a dash, so no cell of the table is left blank.
QString value(const std::optional<qint16> &v)
{
    return v ? PointTable::formatValue(*v) : QStringLiteral("-");
}

QString difference(const RecordValues::Row &row)
{
    // The difference is empty unless both the as-found and the as-left value are known.
    if (!row.found || !row.left)
        return {};
    // Worked in int so the qint16 extremes cannot wrap: 32767 as left minus -32768 as found gives
    // 65535.
    const int d = int(*row.left) - int(*row.found);
    if (d == 0)
        return QStringLiteral("0.0");
    // Only positive differences get a '+' here, so a left value of 105 against a found value of
    // 100 shows as '+' followed by formatValue(5).
    return (d > 0 ? QStringLiteral("+") : QString()) + PointTable::formatValue(d);
}
}  // namespace

// The painter state is saved on entry and restored on both returns, so a caller's pen, font and
// transform survive the call.
void Certificate::draw(QPainter &painter, const QRectF &page, const JobRecord &r)
{
    painter.save();
    // Pixels per millimetre. For example, a page 2000 px wide with kPageWidthMm of 200 gives 10,
    // so the 15 mm margin is 150 px.
    const double mm = page.width() / kPageWidthMm;
    const RecordValues values = RecordValues::of(r);
    const auto font = [mm](double sizeMm, bool bold = false, bool fixed = false) {
        QFont f = fixed ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
        // The pixel size is clamped to at least 1, so a very small page never asks for a font of
        // size zero.
        f.setPixelSize(qMax(1, qRound(sizeMm * mm)));
        f.setBold(bold);
        return f;
    };
    painter.fillRect(page, Qt::white);
    painter.setPen(Qt::black);
    // Margins of 15 mm on each side, which is why 30 mm comes off the width.
    const double left = page.left() + 15 * mm;
    const double width = page.width() - 30 * mm;
    double y = page.top() + 15 * mm;

    // Title.
    painter.setFont(font(6.0, true));
    painter.drawText(QRectF(left, y, width, 9 * mm), Qt::AlignLeft | Qt::AlignVCenter,
                     T::text(T::kMsgCertificateTitle));
    painter.setFont(font(3.2));
    // The record number goes right-aligned in the same row rectangle as the left-aligned title.
    painter.drawText(QRectF(left, y, width, 9 * mm), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("%1 %2").arg(T::text(T::kMsgRecord)).arg(r.id));
    y += 11 * mm;
    painter.drawLine(QPointF(left, y), QPointF(left + width, y));
    y += 2 * mm;
    // An unreadable record stops after the title row, with nothing else drawn.
    if (r.unreadable) {
        // Nothing of it is known but its number: the page says so and certifies nothing.
        painter.setFont(font(3.6, true));
        painter.drawText(QRectF(left, y, width, 12 * mm), Qt::AlignLeft | Qt::TextWordWrap,
                         T::text(T::kMsgRecordUnreadable).arg(r.id));
        painter.restore();
        return;
    }

    // The verdict first, where an auditor looks: PASS, or FAIL and why.
    const CertificateVerdict verdict = CertificateVerdict::of(r);
    painter.setFont(font(7.0, true));
    const QRectF verdictRow(left, y, width, 10 * mm);
    QRectF verdictBox;
    // verdictBox receives the bounds of the headline as drawn, so the reason can start 4 mm after
    // it, whatever its length.
    painter.drawText(verdictRow, Qt::AlignLeft | Qt::AlignVCenter, verdict.headline, &verdictBox);
    if (!verdict.reason.isEmpty()) {
        painter.setFont(font(3.4));
        painter.drawText(
            QRectF(verdictBox.right() + 4 * mm, y, width - verdictBox.width() - 4 * mm, 10 * mm),
            Qt::AlignLeft | Qt::AlignVCenter, verdict.reason);
    }
    y += 11 * mm;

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
        // Even entries go in the left half and odd entries in the right, with i / 2 as the row, so
        // the ten entries fill five rows.
        const double x = left + (i % 2) * half;
        const double top = y + (i / 2) * rowH;
        painter.setFont(font(3.0, true));
        painter.drawText(QRectF(x, top, labelW, rowH), Qt::AlignLeft | Qt::AlignVCenter,
                         header.at(i).first);
        painter.setFont(font(3.2));
        painter.drawText(QRectF(x + labelW, top, half - labelW - 2 * mm, rowH),
                         Qt::AlignLeft | Qt::AlignVCenter, header.at(i).second);
    }
    // The row count is rounded up, so ten entries take five rows and eleven would take six.
    y += ((header.size() + 1) / 2) * rowH;
    // Long lines: note, file, hash across the page.
    QList<QPair<QString, QString>> lines;
    if (!r.note.isEmpty())
        lines.append({T::text(T::kMsgNote), r.note});
    if (!r.fileName.isEmpty())
        lines.append({T::text(T::kMsgFile), r.fileName});
    if (!r.fileSha256.isEmpty())
        lines.append({QStringLiteral("SHA-256"), r.fileSha256});
    // The record's uuid and hash are always listed; the note, file name and file hash appear only
    // when they are present.
    lines.append({T::text(T::kMsgRecord), r.uuid});
    lines.append({T::text(T::kMsgHash), r.sha256});
    for (const auto &[label, text] : std::as_const(lines)) {
        painter.setFont(font(3.0, true));
        painter.drawText(QRectF(left, y, labelW, rowH), Qt::AlignLeft | Qt::AlignVCenter, label);
        // Text of 32 or more characters with no space, such as a 64-digit SHA-256, is set in a
        // smaller fixed-width font so it fits the line.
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
    // The axis letter sits above the heading on its own line, inside a cell 1.6 rows high with
    // word wrap.
    const auto head = [](const char *axis, MessageId id) {
        return QLatin1String(axis) + QLatin1Char('\n') + T::text(id);
    };
    const QStringList heads{T::text(T::kMsgItem),        head("X", T::kMsgAsFound),
                            head("X", T::kMsgAsLeft),    head("X", T::kMsgDifference),
                            head("Y", T::kMsgAsFound),   head("Y", T::kMsgAsLeft),
                            head("Y", T::kMsgDifference)};
    // The widths add up to tableW: 10 + 5 × 16 + 18 = 108 mm. The border and the graph position
    // both depend on that sum.
    const std::array<double, 7> colW{10, 16, 16, 16, 16, 16, 18};
    const double cellH = 5.0 * mm;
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
            // X points are items 1 to kPointsPerAxis and Y points follow them, so the Y item of
            // point 3 is 3 + kPointsPerAxis.
            const int item = p + axis * PointTable::kPointsPerAxis;
            const RecordValues::Row &row = values.row(item);
            const std::array<QString, 3> texts{value(row.found), value(row.left), difference(row)};
            for (int c = 0; c < 3; ++c) {
                // Column 1 + axis * 3 + c selects columns 1–3 for X and 4–6 for Y.
                const QRectF cell(x, y, colW.at(std::size_t(1 + axis * 3 + c)) * mm, cellH);
                // The shading is filled before the text is drawn, so the digits stay on top.
                if (c == 1 && row.differs())
                    painter.fillRect(cell, kDiffers);
                else if (c == 2 && row.changed())
                    painter.fillRect(cell, kChanged);
                // Values are right-aligned with a 2 mm inset from the cell edge.
                painter.drawText(cell.adjusted(0, 0, -2 * mm, 0), Qt::AlignRight | Qt::AlignVCenter,
                                 texts.at(std::size_t(c)));
                x += cell.width();
            }
        }
        y += cellH;
    }
    painter.setPen(QPen(Qt::gray, 0.2 * mm));
    // The border is drawn after the rows, once y - tableTop gives the table's full height.
    painter.drawRect(QRectF(left, tableTop, tableW, y - tableTop));
    painter.setPen(Qt::black);

    // The graph of the table as left (or as written when nothing was read back).
    const double graphLeft = left + tableW + 6 * mm;
    const double graphSide = left + width - graphLeft;
    // The preference is as left, then the table to load, then as found; when none exists, no graph
    // is drawn.
    const std::optional<PointTable> shown = values.leftTable()     ? values.leftTable()
                                            : values.tableToLoad() ? values.tableToLoad()
                                                                   : values.foundTable();
    if (shown) {
        painter.save();
        painter.translate(graphLeft, tableTop);
        // The graph is a square of side graphSide, top-aligned with the table. Its size is
        // truncated to whole pixels.
        GraphView::drawWithScale(painter, QSize(int(graphSide), int(graphSide)), *shown);
        painter.restore();
    }

    // The summary of the items and the fit, under the table across the page.
    const double lineH = 4.6 * mm;
    double vy = y + 3 * mm;
    painter.setFont(font(3.0, true));
    painter.drawText(QRectF(left, vy, width, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                     verdict.label);
    vy += lineH;
    painter.setFont(font(3.0));
    for (const QString &text : verdict.summary) {
        QRectF used;
        // Each summary line may wrap within up to three lines of height. The cursor moves by the
        // height actually used, but never by less than one line.
        painter.drawText(QRectF(left, vy, width, 3 * lineH),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text, &used);
        vy += qMax(lineH, used.height());
    }
    // Shown only when a fit deviation was recorded. The value starts where the bold label ended
    // and has three decimals, so 0.1234 prints as "0.123 %".
    if (r.fitWorstDeviation) {
        vy += 1 * mm;
        painter.setFont(font(3.0, true));
        const QString label = T::text(T::kMsgFitDeviation) + QStringLiteral(": ");
        QRectF used;
        painter.drawText(QRectF(left, vy, width, lineH), Qt::AlignLeft | Qt::AlignVCenter, label,
                         &used);
        painter.setFont(font(3.0));
        painter.drawText(QRectF(used.right(), vy, width - used.width(), lineH),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QString::number(*r.fitWorstDeviation, 'f', 3) + QStringLiteral(" %"));
    }

    // Signatures at the foot: who did the job (as recorded), and who checked it: the reviewers'
    // signatures the records keep, or a blank line to sign on paper.
    const double footY = page.bottom() - 22 * mm;
    // The performer is named from the recorded OS user; the checker's name is left blank for a
    // hand signature.
    const std::array<std::pair<QString, QString>, 2> signers{
        std::pair{T::text(MessageId::CertPerformedBy), r.osUser},
        std::pair{T::text(MessageId::CertCheckedBy), QString()}};
    // With no stored signatures, both columns get paper signing lines. Otherwise only the
    // performer's column does, and the right half lists the signatures.
    const std::size_t paperColumns = r.signatures.isEmpty() ? signers.size() : 1;
    if (!r.signatures.isEmpty()) {
        const double x = left + half;
        const double colW = half - 6 * mm;
        const double lineH = 3.6 * mm;
        painter.setFont(font(3.0, true));
        painter.drawText(QRectF(x, footY, colW, rowH), Qt::AlignLeft | Qt::AlignVCenter,
                         SignatureText::heading());
        painter.setFont(font(2.8));
        const QFontMetricsF metrics(painter.font(), painter.device());
        // As many as the foot holds, oldest first, each comment on a line of its own under its
        // signature; the rest counted on the last line.
        const int count = int(r.signatures.size());
        int linesLeft = kSignatureLines;
        int shown = 0;
        double sy = footY + rowH;
        const auto line = [&](const QString &text, double indent) {
            painter.drawText(QRectF(x + indent, sy, colW - indent, lineH),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(text, Qt::ElideRight, colW - indent));
            sy += lineH;
        };
        for (; shown < count; ++shown) {
            const RecordSignature &sig = r.signatures.at(shown);
            const QString comment = SignatureText::comment(sig).simplified();
            // A signature takes one line, or two when it has a comment. For example, with four
            // lines and three signatures that each have a comment, the first needs 2 against 4 − 1
            // and is drawn; the second needs 2 against 2 − 1, so the loop stops and the kept line
            // reads more(2).
            const int needs = comment.isEmpty() ? 1 : 2;
            // A line kept for the count of the rest, unless this is the last.
            if (needs > linesLeft - (shown + 1 < count ? 1 : 0))
                break;
            line(SignatureText::line(sig), 0);
            if (!comment.isEmpty())
                line(comment, 4 * mm);
            linesLeft -= needs;
        }
        // The count line appears only when some signatures did not fit.
        if (shown < count)
            line(SignatureText::more(count - shown), 0);
    }
    for (std::size_t i = 0; i < paperColumns; ++i) {
        const double x = left + double(i) * half;
        const double colW = half - 6 * mm;
        painter.setFont(font(3.0, true));
        painter.drawText(QRectF(x, footY, colW, rowH), Qt::AlignLeft | Qt::AlignVCenter,
                         signers.at(i).first);
        painter.setFont(font(3.2));
        painter.drawText(QRectF(x, footY + rowH, colW, rowH), Qt::AlignLeft | Qt::AlignBottom,
                         signers.at(i).second);
        // The signing line covers the first 62% of the column; the date label and its own short
        // line take the last 34%.
        painter.drawLine(QPointF(x, footY + 2 * rowH + 0.5 * mm),
                         QPointF(x + colW * 0.62, footY + 2 * rowH + 0.5 * mm));
        painter.setFont(font(2.6));
        painter.drawText(QRectF(x + colW * 0.66, footY + rowH, colW * 0.34, rowH),
                         Qt::AlignLeft | Qt::AlignBottom, T::text(MessageId::CertDate));
        painter.drawLine(QPointF(x + colW * 0.66, footY + 2 * rowH + 0.5 * mm),
                         QPointF(x + colW, footY + 2 * rowH + 0.5 * mm));
    }
    // Who stored the record, as the database says, under who performed the job.
    const QString stored = StoredText::line(r.serverUser, r.insertedAt);
    // Drawn only when StoredText gives a line, in the left column just below the performer's
    // signing line.
    if (!stored.isEmpty()) {
        painter.setFont(font(2.6));
        painter.drawText(QRectF(left, footY + 2 * rowH + 1.0 * mm, half - 6 * mm, rowH),
                         Qt::AlignLeft | Qt::AlignTop, stored);
    }
    // Key of the colours, under the graph.
    double ky = tableTop + graphSide + 8 * mm;
    painter.setFont(font(2.6));
    // The first entry explains kChanged. The second explains kDiffers against a heading that
    // depends on the record's operation.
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

// Returns false, and sets *error when error is given, if the record is unreadable, the file cannot
// be opened, or painting cannot begin or end.
bool Certificate::writePdf(const QString &path, const JobRecord &record, QString *error)
{
    if (record.unreadable) {
        // No page certifies what cannot be read.
        if (error)
            *error = T::text(T::kMsgRecordUnreadable).arg(record.id);
        return false;
    }
    // Opening the file with QFile first gives a readable error string for a path that cannot be
    // written. Opening it WriteOnly truncates any existing file.
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly)) {
        if (error)
            *error = probe.errorString();
        return false;
    }
    // Closed again so that QPdfWriter can open the same path itself.
    probe.close();
    QPdfWriter writer(path);
    writer.setResolution(kPdfResolution);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Zero margins make the paint rectangle the whole A4 page, since draw keeps its own 15 mm
    // margins.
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
    // The page in device pixels at the writer's resolution, handed to draw as a rectangle starting
    // at the origin.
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
    // Dots per millimetre. For example, 300 dpi gives about 11.81, and about 11811 dots per metre.
    const double perMm = dotsPerInch / 25.4;
    QImage image(qRound(kPageWidthMm * perMm), qRound(kPageHeightMm * perMm), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(perMm * 1000));
    image.setDotsPerMeterY(qRound(perMm * 1000));
    image.fill(Qt::white);
    QPainter painter(&image);
    // Antialiasing is set only for the raster image; the PDF path leaves the painter's default
    // hints.
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, QRectF(image.rect()), record);
    return image;
}
