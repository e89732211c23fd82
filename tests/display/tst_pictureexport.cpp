#include "display/GraphView.h"
#include "display/PictureCommand.h"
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

Q_DECLARE_METATYPE(PictureExport::Format)

namespace {
// A rising curve with a dip, so the trace crosses the plot.
PointTable sampleTable()
{
    PointTable table;
    for (int point = 1; point <= PointTable::kPointsPerAxis; ++point) {
        table.setValue(point, qint16((point - 1) * 1000 / 24));
        table.setValue(point + PointTable::kPointsPerAxis,
                       qint16(point == 12 ? 200 : (point - 1) * 1100 / 24 - 100));
    }
    return table;
}

QImage graphAlone(const QSize &size, const PointTable &table)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    GraphView::draw(painter, size, PictureExport::xTexts(table), PictureExport::yTexts(table));
    return image;
}
}  // namespace

class tst_pictureexport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validFiles_data();
    void validFiles();
    void graphPixelsAsOnScreen_data();
    void graphPixelsAsOnScreen();
    void tableBesideTheGraph();
    void sizeOutsideLimitsRefused();
    void failedSaveKeepsOldFile();
    void dialogChoice();
    void commandSaves_data();
    void commandSaves();
    void commandCancelled();
    void commandOverwriteDeclined();
};

void tst_pictureexport::validFiles_data()
{
    QTest::addColumn<PictureExport::Format>("format");
    QTest::addColumn<QSize>("size");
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
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QSvgRenderer renderer(bytes);
        QVERIFY(renderer.isValid());
        QCOMPARE(renderer.viewBox(), QRect(QPoint(0, 0), size));
        break;
    }
    case PictureExport::Format::Pdf: {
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
    QTest::newRow("smallest") << QSize(PictureExport::kMinSide, PictureExport::kMinSide);
}

// The graph in the PNG is pixel for pixel what the screen's painting code draws.
void tst_pictureexport::graphPixelsAsOnScreen()
{
    QFETCH(QSize, size);
    QImage picture;
    QVERIFY(picture.loadFromData(
        PictureExport::render(PictureExport::Format::Png, size, sampleTable()), "PNG"));
    const QRect graph = PictureExport::graphRect(size);
    QVERIFY(graph.width() > size.width() / 2);
    QCOMPARE(graph.height(), size.height());
    const QImage expected = graphAlone(graph.size(), sampleTable());
    const QImage actual = picture.copy(graph).convertToFormat(QImage::Format_RGB32);
    QVERIFY(actual == expected);
    // And the table counts: another table gives another graph.
    PointTable other = sampleTable();
    other.setValue(30, 1000);
    QVERIFY(graphAlone(graph.size(), other) != expected);
}

void tst_pictureexport::tableBesideTheGraph()
{
    const QSize size(1200, 780);
    QImage picture;
    QVERIFY(picture.loadFromData(
        PictureExport::render(PictureExport::Format::Png, size, sampleTable()), "PNG"));
    const QRect table = PictureExport::tableRect(size);
    QVERIFY(table.left() > PictureExport::graphRect(size).right());
    QCOMPARE(table.right(), size.width() - 1);
    // Each of the 26 rows carries text in each value column: dark pixels inside the cell.
    const double rowHeight = table.height() / 26.0;
    for (int row = 0; row < 26; ++row) {
        for (double columnMiddle : {0.6, 0.9}) {
            int dark = 0;
            const int top = int(table.top() + row * rowHeight) + 3;
            const int bottom = int(table.top() + (row + 1) * rowHeight) - 3;
            for (int y = top; y < bottom; ++y) {
                for (int x = int(table.left() + table.width() * (columnMiddle - 0.12));
                     x < int(table.left() + table.width() * (columnMiddle + 0.08)); ++x)
                    dark += qGray(picture.pixel(x, y)) < 128;
            }
            QVERIFY2(dark > 3,
                     qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(columnMiddle)));
        }
    }
}

void tst_pictureexport::sizeOutsideLimitsRefused()
{
    QVERIFY(
        PictureExport::render(PictureExport::Format::Png, QSize(100, 800), PointTable()).isEmpty());
    QVERIFY(PictureExport::render(PictureExport::Format::Svg, QSize(800, 9000), PointTable())
                .isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("none.png"));
    QVERIFY(!PictureExport::save(path, PictureExport::Format::Png, QSize(10, 10), PointTable()).ok);
    QVERIFY(!QFile::exists(path));
}

void tst_pictureexport::failedSaveKeepsOldFile()
{
    // A parent that is a regular file stops the write even for root.
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QVERIFY(FileBytes::writeAll(plain, "x"));
    const PictureExport::Result result =
        PictureExport::save(plain + QStringLiteral("/curve.png"), PictureExport::Format::Png,
                            QSize(400, 300), PointTable());
    QVERIFY(!result.ok);
    QVERIFY(!result.detail.isEmpty());
    QCOMPARE(FileBytes::readAll(plain), QByteArray("x"));
}

void tst_pictureexport::dialogChoice()
{
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    PictureDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Save as picture"));
    QCOMPARE(dialog.formatBox()->count(), 3);
    QCOMPARE(dialog.choice().format, PictureExport::Format::Png);
    QCOMPARE(dialog.choice().size, QSize(1200, 800));
    dialog.formatBox()->setCurrentIndex(2);
    dialog.widthBox()->setValue(50);  // held at the smallest side
    dialog.heightBox()->setValue(3000);
    QCOMPARE(dialog.choice().format, PictureExport::Format::Pdf);
    QCOMPARE(dialog.choice().size, QSize(PictureExport::kMinSide, 3000));
    PictureDialog::Choice svg;
    svg.format = PictureExport::Format::Svg;
    svg.size = QSize(640, 480);
    dialog.setChoice(svg);
    QCOMPARE(dialog.formatBox()->currentText(), QStringLiteral("SVG"));
    QCOMPARE(dialog.choice().size, QSize(640, 480));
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
    PictureCommand command(services, nullptr);
    QList<PictureDialog::Choice> offered;
    command.setChooser([&](const PictureDialog::Choice &previous) {
        offered << previous;
        PictureDialog::Choice choice;
        choice.format = format;
        choice.size = QSize(500, 400);
        return std::optional<PictureDialog::Choice>(choice);
    });
    dialogs.saveAnswer = dir.filePath(typed);
    QVERIFY(command.exportPicture(sampleTable(), dir.path()));
    QCOMPARE(dialogs.saveFolders, QStringList{dir.path()});
    QCOMPARE(dialogs.saveFilters, QStringList{PictureExport::nameFilter(format)});
    QCOMPARE(dialogs.saveSuffixes, QStringList{PictureExport::suffix(format)});
    const QByteArray bytes = FileBytes::readAll(dir.filePath(written));
    const QByteArray magic = format == PictureExport::Format::Png   ? QByteArray("\x89PNG")
                             : format == PictureExport::Format::Pdf ? QByteArray("%PDF")
                                                                    : QByteArray("<svg");
    QVERIFY2(bytes.left(200).contains(magic), bytes.left(40).constData());
    QVERIFY(prompter.shown.isEmpty());
    // The next time offers what was chosen.
    QVERIFY(command.exportPicture(sampleTable(), dir.path()));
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
    command.setChooser([](const PictureDialog::Choice &) { return std::nullopt; });
    QVERIFY(!command.exportPicture(sampleTable(), QDir::tempPath()));
    QVERIFY(dialogs.saveFolders.isEmpty());
    command.setChooser([](const PictureDialog::Choice &c) { return std::optional(c); });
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
    prompter.queueAnswers({false});
    QVERIFY(!command.exportPicture(sampleTable(), dir.path()));
    QCOMPARE(FileBytes::readAll(path), QByteArray("keep"));
    QCOMPARE(prompter.shown.size(), 2);
    QCOMPARE(prompter.shown.at(1).text, MessageCatalogue::text(508));
}

QTEST_MAIN(tst_pictureexport)
#include "tst_pictureexport.moc"
