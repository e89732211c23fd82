/*
 * Tests picture export, which renders the point table to PNG, SVG or PDF at a chosen pixel size,
 * with the graph in a left region as tall as the picture and the table in a region to its right.
 * The tests check that the files are valid, that the graph region matches GraphView::draw pixel
 * for pixel, that the scale captions fit and sit on their ticks, and that the PDF text holds the
 * scale in order. They also check the size limits, a failed save, the dialog, and how
 * PictureCommand passes through the chooser, the file dialog and the prompter. The
 * MessageCatalogue language is global: useLanguage sets it, and cleanup resets it to English after
 * each test. Tests that need pdfinfo, pdftotext or an output folder skip when those are missing.
 */
#include "commands/PictureCommand.h"
#include "display/GraphGeometry.h"
#include "display/GraphView.h"
#include "display/PictureExport.h"
#include "platform/MessageCatalogue.h"
#include "platform/Services.h"
#include "support/FakeFileDialogs.h"
#include "support/FakePrompter.h"
#include "support/FileBytes.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSpinBox>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <optional>

// QTest data columns and QFETCH need a registered metatype, so Format must be declared before any
// row can carry it.
Q_DECLARE_METATYPE(PictureExport::Format)

namespace {
// A rising curve with a dip, so the trace crosses the plot.
PointTable sampleTable()
{
    PointTable table;
    // Item point holds X and item point + kPointsPerAxis holds Y. For point 13, X is 12*1000/24 =
    // 500 and Y is 12*1100/24 - 100 = 450. Point 12 is forced to Y 200 where the formula would
    // give 504 - 100 = 404, so the curve dips.
    for (int point = 1; point <= PointTable::kPointsPerAxis; ++point) {
        // Integer division happens before the cast, so for point 2, X is 1000/24 = 41.
        table.setValue(point, qint16((point - 1) * 1000 / 24));
        table.setValue(point + PointTable::kPointsPerAxis,
                       qint16(point == 12 ? 200 : (point - 1) * 1100 / 24 - 100));
    }
    return table;
}

// A word pdftotext found, in points from the page's upper-left corner.
struct PdfWord {
    QString text;
    QRectF box;
};

// The words of a PDF with their boxes (pdftotext -bbox); nothing when it does not run.
std::optional<QList<PdfWord>> pdfWords(const QString &pdftotext, const QString &path)
{
    // The run is synchronous: start, then wait up to 20 seconds; "-" as the output path sends the
    // HTML to standard output.
    QProcess run;
    run.start(pdftotext, {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    // A timeout or a nonzero exit gives nullopt rather than an empty list, so the caller can tell
    // a failed run from a page without words.
    if (!run.waitForFinished(20000) || run.exitCode() != 0)
        return std::nullopt;
    // Each match is one word element of the -bbox HTML. Captures 1 to 4 are xMin, yMin, xMax and
    // yMax, and capture 5 is the text up to the next '<'. Being static, the pattern is compiled
    // only once.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" xMax=\"([-\\d.]+)\" "
                       "yMax=\"([-\\d.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    const QString html = QString::fromUtf8(run.readAllStandardOutput());
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The box runs from (xMin, yMin) to (xMax, yMax), so y grows down the page as in the
        // pdftotext output.
        words.append(
            {m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                   QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

// Changes the process-wide catalogue language; every later caption and title is built from it
// until cleanup resets it.
void useLanguage(bool japanese)
{
    MessageCatalogue::setLanguage(japanese ? MessageCatalogue::Language::Japanese
                                           : MessageCatalogue::Language::English);
}

// The magenta fill stays wherever draw leaves a pixel unpainted, so a comparison against the
// exported PNG would catch any gap.
QImage graphAlone(const QSize &size, const PointTable &table)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    GraphView::draw(painter, size, table);
    return image;
}
}  // namespace

class tst_pictureexport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls cleanup after every test function and data row, so a Japanese row never leaks
    // its language into the next test.
    void cleanup() { useLanguage(false); }
    void validFiles_data();
    void validFiles();
    void graphPixelsAsOnScreen_data();
    void graphPixelsAsOnScreen();
    void tableBesideTheGraph();
    void scaleFitsTheTarget_data();
    void scaleFitsTheTarget();
    void scaleDrawnInPng();
    void pdfTextHasTheScale_data();
    void pdfTextHasTheScale();
    void sizeOutsideLimitsRefused();
    void failedSaveKeepsOldFile();
    void dialogChoice();
    void commandSaves_data();
    void commandSaves();
    void commandCancelled();
    void commandOverwriteDeclined();
    void writeSamples();
};

void tst_pictureexport::validFiles_data()
{
    QTest::addColumn<PictureExport::Format>("format");
    QTest::addColumn<QSize>("size");
    // Each of the three formats is tried in a landscape and a portrait size.
    for (const QSize &size : {QSize(1200, 800), QSize(640, 900)}) {
        const QByteArray name =
            QByteArray::number(size.width()) + "x" + QByteArray::number(size.height());
        QTest::newRow("PNG " + name) << PictureExport::Format::Png << size;
        QTest::newRow("SVG " + name) << PictureExport::Format::Svg << size;
        QTest::newRow("PDF " + name) << PictureExport::Format::Pdf << size;
    }
}

void tst_pictureexport::validFiles()
{
    QFETCH(PictureExport::Format, format);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    // The file name takes the format's own suffix, so the saved path is what a user would get.
    const QString path = dir.filePath(QStringLiteral("curve.") + PictureExport::suffix(format));
    QVERIFY(PictureExport::save(path, format, size, sampleTable()).ok);
    const QByteArray bytes = FileBytes::readAll(path);
    QVERIFY(!bytes.isEmpty());
    switch (format) {
    case PictureExport::Format::Png: {
        QImage image;
        QVERIFY(image.loadFromData(bytes, "PNG"));
        QCOMPARE(image.size(), size);
        break;
    }
    case PictureExport::Format::Svg: {
        // Reading the XML to its end first proves it is well formed, apart from whether
        // QSvgRenderer accepts it.
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QSvgRenderer renderer(bytes);
        QVERIFY(renderer.isValid());
        // The SVG's coordinate space must be the requested pixel size, starting at the origin.
        QCOMPARE(renderer.viewBox(), QRect(QPoint(0, 0), size));
        break;
    }
    case PictureExport::Format::Pdf: {
        // The header is checked before the pdfinfo lookup, so this much still runs when the tool
        // is absent.
        QVERIFY(bytes.startsWith("%PDF-"));
        const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        if (pdfinfo.isEmpty())
            QSKIP("pdfinfo (poppler-utils) is not installed");
        QProcess info;
        info.start(pdfinfo, {path});
        QVERIFY(info.waitForFinished(10000));
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        QCOMPARE(info.exitCode(), 0);
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))),
                 qPrintable(text));
        // 96 pixels to the inch: the page is the picture's size in points.
        const QString pageSize = QStringLiteral("Page size:\\s+%1 x %2 pts")
                                     .arg(size.width() * 72 / 96)
                                     .arg(size.height() * 72 / 96);
        // For 1200x800 the expected page is 900 x 600 pts, and for 640x900 it is 480 x 675. Both
        // sizes divide exactly, so the integer arithmetic matches pdfinfo's figures.
        QVERIFY2(text.contains(QRegularExpression(pageSize)), qPrintable(text));
        break;
    }
    }
}

void tst_pictureexport::graphPixelsAsOnScreen_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1200x800") << QSize(1200, 800);
    QTest::newRow("2000x1500") << QSize(2000, 1500);
    // The smallest allowed square is where the scale has the least room, so it is the case most
    // likely to shift the plot.
    QTest::newRow("smallest") << QSize(PictureExport::kMinSide, PictureExport::kMinSide);
}

// The graph in the PNG is pixel for pixel what the screen's painting code draws.
void tst_pictureexport::graphPixelsAsOnScreen()
{
    QFETCH(QSize, size);
    QImage picture;
    QVERIFY(picture.loadFromData(
        PictureExport::render(PictureExport::Format::Png, size, sampleTable()), "PNG"));
    // graphRect is the graph's region of the whole picture; it must take over half the width and
    // the full height.
    const QRect graph = PictureExport::graphRect(size);
    QVERIFY(graph.width() > size.width() / 2);
    QCOMPARE(graph.height(), size.height());
    // The framed plot inside the room left for the scale.
    const QRect framed = GraphView::scale(graph.size()).graph.translated(graph.topLeft());
    QVERIFY(graph.contains(framed));
    QVERIFY(framed.width() > graph.width() * 2 / 3);
    QVERIFY(framed.height() > graph.height() * 2 / 3);
    // Drawing the same table at the framed size must match the copied region exactly, which holds
    // only if the export calls draw with that same size at that same place.
    const QImage expected = graphAlone(framed.size(), sampleTable());
    const QImage actual = picture.copy(framed).convertToFormat(QImage::Format_RGB32);
    QVERIFY(actual == expected);
    // And the table counts: another table gives another graph.
    PointTable other = sampleTable();
    // Changing item 30 must change the drawing, so the equality above cannot come from a picture
    // that ignores the table.
    other.setValue(30, 1000);
    QVERIFY(graphAlone(framed.size(), other) != expected);
}

void tst_pictureexport::tableBesideTheGraph()
{
    const QSize size(1200, 780);
    QImage picture;
    QVERIFY(picture.loadFromData(
        PictureExport::render(PictureExport::Format::Png, size, sampleTable()), "PNG"));
    // The table region lies right of the graph region and reaches the picture's last column.
    const QRect table = PictureExport::tableRect(size);
    QVERIFY(table.left() > PictureExport::graphRect(size).right());
    QCOMPARE(table.right(), size.width() - 1);
    // Each of the 26 rows carries text in each value column: dark pixels inside the cell.
    const double rowHeight = table.height() / 26.0;
    for (int row = 0; row < 26; ++row) {
        // Each window runs from 0.12 before to 0.08 after the given fraction of the width. For 0.6
        // it covers 0.48 to 0.68 of the table's width, and for 0.9 it covers 0.78 to 0.98.
        for (double columnMiddle : {0.6, 0.9}) {
            int dark = 0;
            const int top = int(table.top() + row * rowHeight) + 3;
            const int bottom = int(table.top() + (row + 1) * rowHeight) - 3;
            for (int y = top; y < bottom; ++y) {
                for (int x = int(table.left() + table.width() * (columnMiddle - 0.12));
                     x < int(table.left() + table.width() * (columnMiddle + 0.08)); ++x)
                    dark += qGray(picture.pixel(x, y)) < 128;
            }
            // More than three pixels darker than grey 128 count as text; the row and column are
            // named on failure.
            QVERIFY2(dark > 3,
                     qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(columnMiddle)));
        }
    }
}

void tst_pictureexport::scaleFitsTheTarget_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<bool>("everyNumber");
    const struct {
        const char *name;
        QSize picture;
        bool everyNumber;
    } sizes[] = {
        {"1200x800", QSize(1200, 800), true},
        {"smallest", QSize(PictureExport::kMinSide, PictureExport::kMinSide), false},
        {"largest", QSize(PictureExport::kMaxSide, PictureExport::kMaxSide), true},
        {"wide and low", QSize(PictureExport::kMaxSide, PictureExport::kMinSide), false},
        {"narrow and tall", QSize(PictureExport::kMinSide, PictureExport::kMaxSide), false},
    };
    for (const auto &row : sizes) {
        // The scale is laid out for the graph region, not the whole picture, so the row carries
        // the region's size.
        const QSize graph = PictureExport::graphRect(row.picture).size();
        // everyNumber is false where a side is kMinSide, because the scale may leave out numbers
        // there.
        QTest::newRow(QByteArray(row.name) + " English") << graph << false << row.everyNumber;
        QTest::newRow(QByteArray(row.name) + " Japanese") << graph << true << row.everyNumber;
    }
}

// Every number and title inside the target, clear of the plot and of each other, each number
// on its tick.
void tst_pictureexport::scaleFitsTheTarget()
{
    QFETCH(QSize, size);
    QFETCH(bool, japanese);
    QFETCH(bool, everyNumber);
    useLanguage(japanese);
    // scale() runs under the language just set, so the Japanese titles' widths take part in the
    // layout.
    const GraphView::Scale scale = GraphView::scale(size);
    const QRectF target(QPointF(0, 0), QSizeF(size));
    QVERIFY(scale.graph.width() > size.width() / 2 && scale.graph.height() > size.height() / 2);
    QVERIFY(target.contains(QRectF(scale.graph)));
    // Ticks are placed on the plot inside the framed graph, shifted into target coordinates like
    // the captions.
    const QRect plot = GraphView::plotRect(scale.graph.size()).translated(scale.graph.topLeft());

    QMap<int, QPointF> xCentres;
    QMap<int, QPointF> yCentres;
    QStringList titles;
    for (int i = 0; i < scale.captions.size(); ++i) {
        const GraphView::Caption &caption = scale.captions.at(i);
        QVERIFY2(target.contains(caption.box), qPrintable(caption.text));
        QVERIFY2(!caption.box.intersects(QRectF(scale.graph)), qPrintable(caption.text));
        for (int j = i + 1; j < scale.captions.size(); ++j)
            QVERIFY2(!caption.box.intersects(scale.captions.at(j).box),
                     qPrintable(caption.text + QLatin1Char(' ') + scale.captions.at(j).text));
        bool number = false;
        // A caption that parses as a number is kept in tenths, so "12.5" becomes 125; anything
        // else is collected as a title.
        const int tenths = qRound(caption.text.toDouble(&number) * 10);
        if (!number) {
            titles << caption.text;
            continue;
        }
        QCOMPARE(GraphView::scaleText(tenths), caption.text);
        // Under the plot: an X number; left of it: a Y number.
        if (caption.box.top() > scale.graph.bottom())
            xCentres.insert(tenths, caption.box.center());
        else if (caption.box.right() < scale.graph.left())
            yCentres.insert(tenths, caption.box.center());
        else
            QFAIL(qPrintable(QStringLiteral("number beside the plot: ") + caption.text));
    }
    // The titles come in caption order, Output before Input, each from the catalogue in the
    // current language.
    QCOMPARE(titles, (QStringList{MessageCatalogue::text(GraphView::kMsgOutputTitle),
                                  MessageCatalogue::text(GraphView::kMsgInputTitle)}));
    QVERIFY(!titles.at(0).isEmpty() && !titles.at(1).isEmpty());
    for (auto it = xCentres.cbegin(); it != xCentres.cend(); ++it) {
        // An X number's centre must be within 0.01 pixel of the device x that its value maps to on
        // the plot.
        const double tick =
            GraphView::toDevice(plot, QPoint(GraphGeometry::toGraph(it.key()), 0)).x();
        QVERIFY2(qAbs(it.value().x() - tick) < 0.01, qPrintable(QString::number(it.key())));
        // Every X number is centred on the same row as the smallest one.
        QCOMPARE(it.value().y(), xCentres.first().y());
    }
    for (auto it = yCentres.cbegin(); it != yCentres.cend(); ++it) {
        // The Y position given to toDevice is kUnits minus the value's graph units, so a larger
        // value sits at a smaller graph y.
        const double tick =
            GraphView::toDevice(plot,
                                QPoint(0, GraphGeometry::kUnits - GraphGeometry::toGraph(it.key())))
                .y();
        QVERIFY2(qAbs(it.value().y() - tick) < 0.01, qPrintable(QString::number(it.key())));
    }
    QList<int> xExpected;
    // The X numbers run from kScaleLowX to kScaleHigh in steps of kScaleStep, and the Y axis adds
    // kScaleLowY before them. QMap keys come out ascending, so they compare directly with these
    // lists.
    for (int v = GraphView::kScaleLowX; v <= GraphView::kScaleHigh; v += GraphView::kScaleStep)
        xExpected << v;
    QList<int> yExpected{GraphView::kScaleLowY};
    yExpected << xExpected;
    if (everyNumber) {
        QCOMPARE(xCentres.keys(), xExpected);
        QCOMPARE(yCentres.keys(), yExpected);
    } else {
        // Thinned on a small side, but both axes keep both ends of the 0 to 100 % range.
        for (int v : {0, 1000}) {
            QVERIFY(xCentres.contains(v));
            QVERIFY(yCentres.contains(v));
        }
    }
}

// The PNG shows what the scale lays out: ink in every caption's box.
void tst_pictureexport::scaleDrawnInPng()
{
    const QSize size(1200, 800);
    QImage picture;
    QVERIFY(picture.loadFromData(
        PictureExport::render(PictureExport::Format::Png, size, sampleTable()), "PNG"));
    const QRect graph = PictureExport::graphRect(size);
    // Caption boxes are relative to the graph region, as in scaleFitsTheTarget.
    const GraphView::Scale scale = GraphView::scale(graph.size());
    // At this size, the laid-out caption count is 12 X numbers, 13 Y numbers and the 2 titles.
    QCOMPARE(scale.captions.size(), 12 + 13 + 2);
    for (const GraphView::Caption &caption : scale.captions) {
        // toAlignedRect grows a fractional box to whole pixels, so no edge of the ink is cut off.
        const QRect box = caption.box.translated(graph.topLeft()).toAlignedRect();
        int dark = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x)
                dark += qGray(picture.pixel(x, y)) < 128;
        }
        // More than five dark pixels per box show that the caption was drawn at the place the
        // layout gives.
        QVERIFY2(dark > 5, qPrintable(caption.text));
    }
}

void tst_pictureexport::pdfTextHasTheScale_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("English") << false << "Input"
                             << "Output";
    QTest::newRow("Japanese") << true << "入力"
                              << "出力";
}

// The PDF's text, as a reader or a search finds it: the axis numbers in their rows and columns
// and the titles, in the graph's part of the page.
void tst_pictureexport::pdfTextHasTheScale()
{
    QFETCH(bool, japanese);
    QFETCH(QString, input);
    QFETCH(QString, output);
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    useLanguage(japanese);
    const QSize size(1200, 800);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("curve.pdf"));
    QVERIFY(PictureExport::save(path, PictureExport::Format::Pdf, size, sampleTable()).ok);
    const auto words = pdfWords(pdftotext, path);
    QVERIFY(words);
    // One pixel at kPdfResolution is 72 / kPdfResolution points, which turns graphRect into page
    // coordinates.
    const double points = 72.0 / PictureExport::kPdfResolution;
    // The right edge of the graph region in points: words starting left of it belong to the graph,
    // not the table.
    const double graphRight = (PictureExport::graphRect(size).right() + 1) * points;
    // The table starts a gap right of the graph's part; a word's box may reach a little beyond
    // its glyphs. Qt names some CJK glyphs by their compatibility code point in the PDF (力 as
    // the radical ⼒), which readers fold back: compare the folded forms.
    QList<PdfWord> inGraph;
    for (PdfWord word : *words) {
        word.text = word.text.normalized(QString::NormalizationForm_KC);
        if (word.box.left() < graphRight)
            inGraph << word;
    }
    // Boxes are sorted top first, so for a number found twice the Y axis copy comes first, and the
    // X row below the plot comes second.
    const auto boxesOf = [&](const QString &text) {
        QList<QRectF> boxes;
        for (const PdfWord &word : inGraph) {
            if (word.text == text)
                boxes << word.box;
        }
        // Top to bottom.
        std::sort(boxes.begin(), boxes.end(),
                  [](const QRectF &a, const QRectF &b) { return a.top() < b.top(); });
        return boxes;
    };
    // seen lists every graph word, for the failure messages.
    QString seen;
    for (const PdfWord &word : inGraph)
        seen += word.text + QLatin1Char(' ');
    const QList<QRectF> outputBox = boxesOf(output);
    const QList<QRectF> inputBox = boxesOf(input);
    QVERIFY2(outputBox.size() == 1, qPrintable(seen));
    QVERIFY2(inputBox.size() == 1, qPrintable(seen));

    // Each number once on the Y axis, and from 0.0 up once more on the X axis below it.
    const QList<QRectF> low = boxesOf(QStringLiteral("-10.0"));
    QVERIFY2(low.size() == 1, qPrintable(seen));
    QRectF previousX;
    QRectF previousY = low.first();
    // From 0.0 to 110.0 in steps of 10.0, each number must appear twice, once on each axis.
    for (int v = 0; v <= 1100; v += 100) {
        const QString text = GraphView::scaleText(v);
        const QList<QRectF> boxes = boxesOf(text);
        QVERIFY2(boxes.size() == 2, qPrintable(text + QStringLiteral(" in: ") + seen));
        const QRectF y = boxes.at(0);
        const QRectF x = boxes.at(1);
        // Y numbers right-aligned in one column, rising; X numbers in one row, to the right.
        QVERIFY2(qAbs(y.right() - previousY.right()) < 1.0, qPrintable(text));
        QVERIFY2(y.bottom() < previousY.top(), qPrintable(text));
        // 0.0 has no X number before it, so its X box only starts the chain for the next step.
        if (v > 0) {
            QVERIFY2(qAbs(x.top() - previousX.top()) < 1.0, qPrintable(text));
            QVERIFY2(x.left() > previousX.right(), qPrintable(text));
        }
        previousX = x;
        previousY = y;
    }
    // Output above the top number, Input below the row of X numbers.
    QVERIFY(outputBox.first().bottom() <= previousY.top() + 0.5);
    QVERIFY(inputBox.first().top() >= previousX.bottom() - 0.5);
}

void tst_pictureexport::sizeOutsideLimitsRefused()
{
    // A width of 100 or a height of 9000 lies outside the allowed sides, and render gives no bytes
    // for either.
    QVERIFY(
        PictureExport::render(PictureExport::Format::Png, QSize(100, 800), PointTable()).isEmpty());
    QVERIFY(PictureExport::render(PictureExport::Format::Svg, QSize(800, 9000), PointTable())
                .isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("none.png"));
    // A refused save must not leave even an empty file behind.
    QVERIFY(!PictureExport::save(path, PictureExport::Format::Png, QSize(10, 10), PointTable()).ok);
    QVERIFY(!QFile::exists(path));
}

void tst_pictureexport::failedSaveKeepsOldFile()
{
    // A parent that is a regular file stops the write even for root.
    QTemporaryDir dir;
    // A regular file named plain stands where the save expects a folder.
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QVERIFY(FileBytes::writeAll(plain, "x"));
    const PictureExport::Result result =
        PictureExport::save(plain + QStringLiteral("/curve.png"), PictureExport::Format::Png,
                            QSize(400, 300), PointTable());
    // The failure must carry a detail text for the user.
    QVERIFY(!result.ok);
    QVERIFY(!result.detail.isEmpty());
    // The file in the folder's place is left with its single byte.
    QCOMPARE(FileBytes::readAll(plain), QByteArray("x"));
}

void tst_pictureexport::dialogChoice()
{
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    // A new dialog offers PNG at 1200x800.
    PictureDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Save as picture"));
    QCOMPARE(dialog.formatBox()->count(), 3);
    QCOMPARE(dialog.choice().format, PictureExport::Format::Png);
    QCOMPARE(dialog.choice().size, QSize(1200, 800));
    // Index 2 of the format box is PDF.
    dialog.formatBox()->setCurrentIndex(2);
    dialog.widthBox()->setValue(50);  // held at the smallest side
    dialog.heightBox()->setValue(3000);
    QCOMPARE(dialog.choice().format, PictureExport::Format::Pdf);
    // The width of 50 comes back as kMinSide, while 3000 is within the limits and stays as it is.
    QCOMPARE(dialog.choice().size, QSize(PictureExport::kMinSide, 3000));
    PictureDialog::Choice svg;
    svg.format = PictureExport::Format::Svg;
    svg.size = QSize(640, 480);
    // setChoice is shown in the controls: the format box shows "SVG" and the size round-trips.
    dialog.setChoice(svg);
    QCOMPARE(dialog.formatBox()->currentText(), QStringLiteral("SVG"));
    QCOMPARE(dialog.choice().size, QSize(640, 480));
    // Every message id from 958 to 964 must have distinct, nonempty English and Japanese texts.
    for (quint16 id = 958; id <= 964; ++id) {
        const QString en = MessageCatalogue::text(id, MessageCatalogue::Language::English);
        const QString ja = MessageCatalogue::text(id, MessageCatalogue::Language::Japanese);
        QVERIFY2(!en.isEmpty() && !ja.isEmpty() && en != ja, qPrintable(QString::number(id)));
    }
}

void tst_pictureexport::commandSaves_data()
{
    QTest::addColumn<PictureExport::Format>("format");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    // A bare name gets the format's suffix, and a name that already has it keeps it.
    QTest::newRow("PNG typed bare") << PictureExport::Format::Png << "curve"
                                    << "curve.png";
    QTest::newRow("SVG") << PictureExport::Format::Svg << "curve.svg"
                         << "curve.svg";
    QTest::newRow("PDF") << PictureExport::Format::Pdf << "curve"
                         << "curve.pdf";
}

void tst_pictureexport::commandSaves()
{
    QFETCH(PictureExport::Format, format);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QTemporaryDir dir;
    FakePrompter prompter;
    FakeFileDialogs dialogs;
    Services services;
    services.prompter = &prompter;
    services.fileDialogs = &dialogs;
    // The command takes its dialogs and prompter from the services, so the fakes answer for the
    // user here.
    PictureCommand command(services, nullptr);
    QList<PictureDialog::Choice> offered;
    // The chooser records the choice it was offered and always answers the row's format at
    // 500x400.
    command.setChooser([&](const PictureDialog::Choice &previous) {
        offered << previous;
        PictureDialog::Choice choice;
        choice.format = format;
        choice.size = QSize(500, 400);
        return std::optional<PictureDialog::Choice>(choice);
    });
    dialogs.saveAnswer = dir.filePath(typed);
    // exportPicture gives true once the file is written. The file dialog must be offered the start
    // folder, the format's filter and its suffix.
    QVERIFY(command.exportPicture(sampleTable(), dir.path()));
    QCOMPARE(dialogs.saveFolders, QStringList{dir.path()});
    QCOMPARE(dialogs.saveFilters, QStringList{PictureExport::nameFilter(format)});
    QCOMPARE(dialogs.saveSuffixes, QStringList{PictureExport::suffix(format)});
    const QByteArray bytes = FileBytes::readAll(dir.filePath(written));
    // The first 200 bytes are searched, so an SVG with an XML prolog before <svg still matches.
    const QByteArray magic = format == PictureExport::Format::Png   ? QByteArray("\x89PNG")
                             : format == PictureExport::Format::Pdf ? QByteArray("%PDF")
                                                                    : QByteArray("<svg");
    QVERIFY2(bytes.left(200).contains(magic), bytes.left(40).constData());
    // A successful save shows no prompt.
    QVERIFY(prompter.shown.isEmpty());
    // The next time offers what was chosen.
    QVERIFY(command.exportPicture(sampleTable(), dir.path()));
    // The second call is offered the first call's choice, so the command keeps the last choice
    // between calls.
    QCOMPARE(offered.size(), 2);
    QCOMPARE(offered.at(1).format, format);
    QCOMPARE(offered.at(1).size, QSize(500, 400));
}

void tst_pictureexport::commandCancelled()
{
    FakePrompter prompter;
    FakeFileDialogs dialogs;
    Services services;
    services.prompter = &prompter;
    services.fileDialogs = &dialogs;
    PictureCommand command(services, nullptr);
    // A chooser answering nullopt stops the command before the file dialog opens.
    command.setChooser([](const PictureDialog::Choice &) { return std::nullopt; });
    QVERIFY(!command.exportPicture(sampleTable(), QDir::tempPath()));
    QVERIFY(dialogs.saveFolders.isEmpty());
    command.setChooser([](const PictureDialog::Choice &c) { return std::optional(c); });
    // The fake file dialog has no answer set here, so the command stops after the one dialog.
    QVERIFY(!command.exportPicture(sampleTable(), QDir::tempPath()));  // no file chosen
    QCOMPARE(dialogs.saveFolders.size(), 1);
    QVERIFY(prompter.shown.isEmpty());
}

void tst_pictureexport::commandOverwriteDeclined()
{
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.png"));
    QVERIFY(FileBytes::writeAll(path, "keep"));
    FakePrompter prompter;
    FakeFileDialogs dialogs;
    Services services;
    services.prompter = &prompter;
    services.fileDialogs = &dialogs;
    PictureCommand command(services, nullptr);
    command.setChooser([](const PictureDialog::Choice &c) { return std::optional(c); });
    dialogs.saveAnswer = path;
    // The single queued answer declines the question about the existing file.
    prompter.queueAnswers({false});
    QVERIFY(!command.exportPicture(sampleTable(), dir.path()));
    QCOMPARE(FileBytes::readAll(path), QByteArray("keep"));
    // The command shows a second message, the ChooseNewName text, and writes nothing.
    QCOMPARE(prompter.shown.size(), 2);
    QCOMPARE(prompter.shown.at(1).text, MessageCatalogue::text(MessageId::ChooseNewName));
}

void tst_pictureexport::writeSamples()
{
    // For looking at the pictures by eye: KURVIX_PICTURE_DIR=<folder>.
    const QString dir = qEnvironmentVariable("KURVIX_PICTURE_DIR");
    if (dir.isEmpty())
        QSKIP("KURVIX_PICTURE_DIR not set");
    // Each language is written in each format at 1200x800.
    for (bool japanese : {false, true}) {
        useLanguage(japanese);
        for (PictureExport::Format format :
             {PictureExport::Format::Png, PictureExport::Format::Svg, PictureExport::Format::Pdf}) {
            const QString name = QStringLiteral("picture-%1.%2")
                                     .arg(japanese ? QStringLiteral("ja") : QStringLiteral("en"),
                                          PictureExport::suffix(format));
            QVERIFY(PictureExport::save(QDir(dir).filePath(name), format, QSize(1200, 800),
                                        sampleTable())
                        .ok);
        }
    }
    // The smallest square shows the thinned scale.
    QVERIFY(PictureExport::save(QDir(dir).filePath(QStringLiteral("picture-smallest.png")),
                                PictureExport::Format::Png,
                                QSize(PictureExport::kMinSide, PictureExport::kMinSide),
                                sampleTable())
                .ok);
}

// QTEST_MAIN makes the main function, and the moc include is needed because the Q_OBJECT class
// lives in this .cpp.
QTEST_MAIN(tst_pictureexport)
#include "tst_pictureexport.moc"
