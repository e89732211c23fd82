/*
 * Tests the fitting helpers. orientationFor() picks landscape only for a picture wider than tall.
 * fittedSize() scales a picture, keeping its aspect ratio, until one side meets the printable
 * area. pictureSize() turns pixels into a physical size using the image's resolution, and draw()
 * paints the fitted picture from the top-left of the target.
 */
#include "platform/gui/PrintImageFitted.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

class tst_printimagefitted : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void geometry_data();
    void geometry();
    void pictureSizeUsesResolution();
    void drawFillsFromTopLeft_data();
    void drawFillsFromTopLeft();
};

void tst_printimagefitted::geometry_data()
{
    QTest::addColumn<QSizeF>("picture");
    QTest::addColumn<QSizeF>("printable");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QSizeF>("drawn");

    // Printable areas: A4 portrait 19000 x 27700, A4 landscape 27700 x 19000 (0.01 mm).
    QTest::newRow("main window, landscape page")
        << QSizeF(863, 636) << QSizeF(27700, 19000) << true << QSizeF(25781.45, 19000);
    QTest::newRow("wider than the page")
        << QSizeF(2000, 500) << QSizeF(27700, 19000) << true << QSizeF(27700, 6925);
    QTest::newRow("taller, portrait page")
        << QSizeF(400, 1000) << QSizeF(19000, 27700) << false << QSizeF(11080, 27700);
    QTest::newRow("slim, fills the width")
        << QSizeF(1000, 1100) << QSizeF(19000, 27700) << false << QSizeF(19000, 20900);
    QTest::newRow("square is portrait")
        << QSizeF(500, 500) << QSizeF(19000, 27700) << false << QSizeF(19000, 19000);
    QTest::newRow("equal ratio fills exactly")
        << QSizeF(2770, 1900) << QSizeF(27700, 19000) << true << QSizeF(27700, 19000);
    // A picture with no height gives an empty size, and the invariants below are skipped.
    QTest::newRow("no height") << QSizeF(863, 0) << QSizeF(27700, 19000) << true << QSizeF();
}

void tst_printimagefitted::geometry()
{
    QFETCH(QSizeF, picture);
    QFETCH(QSizeF, printable);
    QFETCH(bool, landscape);
    QFETCH(QSizeF, drawn);

    QCOMPARE(PrintImageFitted::orientationFor(picture) == QPageLayout::Landscape, landscape);
    const QSizeF got = PrintImageFitted::fittedSize(picture, printable);
    QVERIFY2(qAbs(got.width() - drawn.width()) < 0.5 && qAbs(got.height() - drawn.height()) < 0.5,
             qPrintable(QStringLiteral("%1 x %2").arg(got.width()).arg(got.height())));
    // Never beyond the printable area, and one side always reaches it.
    if (!got.isEmpty()) {
        QVERIFY(got.width() <= printable.width() + 1e-6);
        QVERIFY(got.height() <= printable.height() + 1e-6);
        QVERIFY(qFuzzyCompare(got.width(), printable.width()) ||
                qFuzzyCompare(got.height(), printable.height()));
        // The aspect ratio is kept to within 1e-9.
        QVERIFY(qAbs(got.width() / got.height() - picture.width() / picture.height()) < 1e-9);
    }
}

void tst_printimagefitted::pictureSizeUsesResolution()
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.setDotsPerMeterX(4000);  // 100 dpi-ish across,
    image.setDotsPerMeterY(2000);  // half that down: each pixel twice as high as wide
    const QSizeF size = PrintImageFitted::pictureSize(image);
    // 200 px / 4000 dots per metre = 0.05 m, and 100 px / 2000 = 0.05 m, so each side is 5000 in
    // 0.01 mm units, and a square counts as portrait.
    QCOMPARE(size, QSizeF(5000, 5000));
    QCOMPARE(PrintImageFitted::orientationFor(size), QPageLayout::Portrait);
}

void tst_printimagefitted::drawFillsFromTopLeft_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QRect>("covered");
    // 200 x 100 scaled by 1.5 fills the 300 width and covers 150 of the height.
    QTest::newRow("wider") << QSize(200, 100) << QSize(300, 300) << QRect(0, 0, 300, 150);
    QTest::newRow("taller") << QSize(100, 200) << QSize(300, 300) << QRect(0, 0, 150, 300);
    QTest::newRow("equal") << QSize(100, 50) << QSize(300, 150) << QRect(0, 0, 300, 150);
}

void tst_printimagefitted::drawFillsFromTopLeft()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, page);
    QFETCH(QRect, covered);

    QImage image(picture, QImage::Format_RGB32);
    image.fill(Qt::black);
    QImage target(page, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        PrintImageFitted::draw(painter, image, QSizeF(page));
    }
    QRect inked;
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            // Black is drawn on white, so any pixel darker than mid grey belongs to the picture.
            if (qGray(target.pixel(x, y)) < 128)
                inked |= QRect(x, y, 1, 1);
        }
    }
    QCOMPARE(inked, covered);
}

QTEST_GUILESS_MAIN(tst_printimagefitted)
#include "tst_printimagefitted.moc"
