/*
 * Checks end to end that a window's picture, printed through the Qt printer system, lands on the
 * page at the place and size the fitting code computes. The test makes the queue named in the
 * environment current and grabs a painted sample window. It prints that picture under a unique job
 * title and polls the output directory until a readable one-page PDF appears. It then rasterises
 * the PDF at 72 dpi, turns it upright if needed, and compares the inked bounding box with the
 * fitted rectangle within a few pixels.
 */
#include "commands/PrintCommand.h"
#include "platform/gui/PrintImageFitted.h"
#include "platform/gui/QtPrinterSystem.h"
#include "print/FindPrinterIndex.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

// Prints through a real CUPS queue that writes PDF files (prepared by tests/print/before-ctest.sh)
// and looks at the page that comes out.

namespace {

constexpr int kRasterDpi = 72;  // one pixel per point
// Allowed difference, in raster pixels, between the inked box and the expected rectangle. It is
// also the inset used to sample inside the red corner.
constexpr int kTolerancePx = 3;
// Two minutes for the queue to write the PDF.
constexpr int kJobTimeoutMs = 120000;

// Dark blue all over, a red square in the top-left corner: the extent and the way up show.
class SampleWindow : public QWidget {
public:
    explicit SampleWindow(const QSize &size) { setFixedSize(size); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Every channel of this blue is below the inkedArea threshold of 200, so the whole window
        // counts as ink.
        p.fillRect(rect(), QColor(0, 0, 96));
        p.fillRect(QRect(0, 0, 80, 80), Qt::red);
    }
};

// Runs a program for up to a minute and returns its standard output. exitCode gets -1 when the
// process did not exit normally.
QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

struct PdfInfo {
    int pages = 0;
    QSizeF size;  // as shown, rotation applied
};

// Reads the page count and page size from pdfinfo's report. Returns false if pdfinfo fails or if
// either line is missing, leaving info unusable.
bool readPdfInfo(const QString &path, PdfInfo &info)
{
    int code = -1;
    const QString out = run(QStringLiteral("pdfinfo"), {path}, &code);
    if (code != 0)
        return false;
    const auto pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(out);
    const auto size = QRegularExpression(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                                         QRegularExpression::MultilineOption)
                          .match(out);
    const auto rot = QRegularExpression(QStringLiteral("^Page rot:\\s+(\\d+)"),
                                        QRegularExpression::MultilineOption)
                         .match(out);
    if (!pages.hasMatch() || !size.hasMatch())
        return false;
    info.pages = pages.captured(1).toInt();
    info.size = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    // A page rotated by 90 or 270 degrees is displayed with its sides swapped. For example, 842 x
    // 595 with rot 90 becomes 595 x 842.
    if (rot.hasMatch() && rot.captured(1).toInt() % 180 == 90)
        info.size.transpose();
    return true;
}

// The bounding box of everything that is not paper-white.
QRect inkedArea(const QImage &page)
{
    // Uniting an empty QRect with a row span yields just that span, so the first inked row starts
    // the box.
    QRect box;
    for (int y = 0; y < page.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        int first = -1;
        int last = -1;
        for (int x = 0; x < page.width(); ++x) {
            const QRgb c = line[x];
            // A pixel counts as ink when any channel is below 200, so only near-white pixels count
            // as paper.
            if (qRed(c) < 200 || qGreen(c) < 200 || qBlue(c) < 200) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        // Rows with no ink add nothing, and a blank page gives an empty rectangle.
        if (first >= 0)
            box |= QRect(first, y, last - first + 1, 1);
    }
    return box;
}

}  // namespace

class tst_cupsprint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void printsWindowFitted_data();
    void printsWindowFitted();

private:
    QString m_queue;
    QString m_outDir;
};

void tst_cupsprint::initTestCase()
{
    m_queue = qEnvironmentVariable("KURVIX_PDF_QUEUE");
    m_outDir = qEnvironmentVariable("KURVIX_PDF_DIR");
    // Both variables come from the setup script; without them the whole test is skipped rather
    // than failed.
    if (m_queue.isEmpty() || m_outDir.isEmpty())
        QSKIP(
            "No CUPS PDF queue: tests/print/before-ctest.sh (sourced by test.sh) could not set "
            "one up here; its messages say why");
    // pdfinfo reads the page count and size, and pdftoppm rasterises the page.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QSKIP("pdfinfo and pdftoppm (poppler-utils) are needed to look at the printed page");
}

void tst_cupsprint::printsWindowFitted_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("main window 863x636") << QSize(863, 636);
    QTest::newRow("very wide 1200x400") << QSize(1200, 400);
}

void tst_cupsprint::printsWindowFitted()
{
    QFETCH(QSize, window);

    QtPrinterSystem printers;
    // A negative index means the queue is not among the printers that Qt lists.
    const qint16 index = FindPrinterIndex(printers, m_queue);
    QVERIFY2(index >= 0, qPrintable(QStringLiteral("queue %1 not among %2")
                                        .arg(m_queue, printers.printerNames().join(", "))));
    QVERIFY(printers.makeCurrent(index));
    QCOMPARE(printers.currentPrinterName(), m_queue);

    SampleWindow sample(window);
    sample.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sample));
    // The picture printed is taken with the same grab the print command uses.
    const QImage picture = PrintCommand::GrabWindowBitmap(&sample);
    QVERIFY(!picture.isNull());

    // A job title of letters and digits only, so the queue keeps it in the file name.
    const QString docName = QStringLiteral("kurvixtest%1x%2p%3t%4")
                                .arg(window.width())
                                .arg(window.height())
                                .arg(QCoreApplication::applicationPid())
                                .arg(QDateTime::currentMSecsSinceEpoch());
    // The pid and millisecond time make the title unique, so the pattern docName*.pdf matches this
    // job's file and not one left by another run.
    printers.setDocumentName(docName);
    QVERIFY(printers.printImageFitted(picture));

    QString pdf;
    PdfInfo info;
    // Polled until it returns true. It takes the first matching file by name and counts the job
    // done only once pdfinfo can read that file's page count and size.
    auto finished = [&] {
        const QStringList found =
            QDir(m_outDir).entryList({docName + QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
        if (found.isEmpty())
            return false;
        pdf = QDir(m_outDir).filePath(found.first());
        return readPdfInfo(pdf, info);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(finished(),
                              qPrintable(QStringLiteral("no PDF %1* in %2").arg(docName, m_outDir)),
                              kJobTimeoutMs);
    qInfo("printed to %s", qPrintable(pdf));

    // The fitted picture must come out on a single sheet.
    QCOMPARE(info.pages, 1);

    QTemporaryDir raster;
    QVERIFY(raster.isValid());
    const QString prefix = raster.filePath(QStringLiteral("page"));
    int code = -1;
    // -singlefile writes prefix.png with no page-number suffix, and 72 dpi makes one pixel one
    // point.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(kRasterDpi), QStringLiteral("-png"),
         QStringLiteral("-singlefile"), pdf, prefix},
        &code);
    QCOMPARE(code, 0);
    const QImage sheet =
        QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!sheet.isNull());
    // A landscape job may come out as a landscape page, or, as from a real printer, on an upright
    // sheet with the content turned a quarter; turn it back to read it.
    QImage page = sheet;
    if (sheet.height() > sheet.width()) {
        // Tries a quarter turn each way and keeps the first turn whose inked box starts on red. If
        // neither does, page holds the -90 result and the corner check below fails.
        for (int angle : {90, -90}) {
            page = sheet.transformed(QTransform().rotate(angle));
            const QRect box = inkedArea(page);
            // The sample point lies kTolerancePx inside the box, so it falls on the red square
            // rather than on its edge.
            const QColor c(page.pixel(box.topLeft() + QPoint(kTolerancePx, kTolerancePx)));
            if (c.red() > 180 && c.blue() < 100)
                break;
        }
    }
    QVERIFY(page.width() > page.height());

    // Where the picture should be: the printable area of the queue's page, landscape.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(m_queue);
    // The expected layout comes from the queue's own landscape page, in points.
    printer.setPageOrientation(QPageLayout::Landscape);
    const QRectF full = printer.pageLayout().fullRect(QPageLayout::Point);
    const QRectF printable = printer.pageLayout().paintRect(QPageLayout::Point);
    // Raster pixels per point, about 1 at 72 dpi. For example, a sheet 842 points wide rasterised
    // to 842 pixels gives 1.0.
    const double scale = page.width() / full.width();
    const QSizeF drawn =
        PrintImageFitted::fittedSize(PrintImageFitted::pictureSize(picture), printable.size());
    // The fitted picture starts at the printable area's top-left; its position and size are
    // converted from points to pixels.
    const QRectF expected(printable.left() * scale, printable.top() * scale, drawn.width() * scale,
                          drawn.height() * scale);

    const QRect inked = inkedArea(page);
    const QString where = QStringLiteral("inked %1,%2 %3x%4, expected %5,%6 %7x%8 on %9x%10")
                              .arg(inked.x())
                              .arg(inked.y())
                              .arg(inked.width())
                              .arg(inked.height())
                              .arg(expected.x())
                              .arg(expected.y())
                              .arg(expected.width())
                              .arg(expected.height())
                              .arg(page.width())
                              .arg(page.height());
    qInfo("%s", qPrintable(where));
    // Each edge of the inked box must lie within kTolerancePx pixels of the expected rectangle.
    QVERIFY2(qAbs(inked.left() - expected.left()) <= kTolerancePx, qPrintable(where));
    QVERIFY2(qAbs(inked.top() - expected.top()) <= kTolerancePx, qPrintable(where));
    QVERIFY2(qAbs(inked.width() - expected.width()) <= kTolerancePx, qPrintable(where));
    QVERIFY2(qAbs(inked.height() - expected.height()) <= kTolerancePx, qPrintable(where));
    // One side of the picture reaches across the whole printable area.
    QVERIFY2(qAbs(drawn.width() - printable.width()) < 0.5 ||
                 qAbs(drawn.height() - printable.height()) < 0.5,
             qPrintable(where));
    // Right way up: the red corner is at the top left.
    const QColor corner(page.pixel(inked.topLeft() + QPoint(kTolerancePx, kTolerancePx)));
    QVERIFY2(corner.red() > 180 && corner.blue() < 100, qPrintable(corner.name()));

    // The PDF stays on disk for inspection when the keep variable is set.
    if (qEnvironmentVariableIsEmpty("KURVIX_KEEP_PDF"))
        QFile::remove(pdf);
}

QTEST_MAIN(tst_cupsprint)
#include "tst_cupsprint.moc"
