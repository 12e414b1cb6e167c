/*
 * Checks, on small synthetic images, the helpers that find a page's background, pad it with a
 * margin, and tell whether ink lies near its edge or anywhere on it. The data slots feed rows to
 * the test slots of the same name. paddedRegion compares against rapidPaddedPage rather than fixed
 * pixels, so it relies on paddedPage to pin that function down.
 */
#include "detect/margin.h"

#include <QPainter>
#include <QtMath>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;

namespace {

QImage page(const QSize &size, QColor colour = QColor(245, 245, 240))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

class TestRapidMargin : public QObject
{
    Q_OBJECT

private slots:
    void background_data();
    void background();
    void paddedPage();
    void paddedRegion_data();
    void paddedRegion();
    void margin_data();
    void margin();
    void inkNearEdge_data();
    void inkNearEdge();
    void flatPage_data();
    void flatPage();
};

void TestRapidMargin::background_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QRgb>("expected");

    QTest::newRow("uniform") << page(QSize(40, 20), QColor(10, 20, 30)) << qRgb(10, 20, 30);
    QImage touched = page(QSize(40, 20), QColor(250, 250, 250));
    // The outer ring has 116 pixels, 42 of them black here, so paper still holds the majority. The
    // temporary painter ends with this statement, before the row copies the image.
    QPainter(&touched).fillRect(QRect(0, 0, 12, 20), Qt::black);
    QTest::newRow("ink touching one edge") << touched << qRgb(250, 250, 250);
    QImage framed = page(QSize(40, 20), Qt::white);
    QPainter(&framed).fillRect(QRect(1, 1, 38, 18), Qt::black);
    QTest::newRow("only the outer ring counts") << framed << qRgb(255, 255, 255);
    QTest::newRow("one pixel") << page(QSize(1, 1), QColor(1, 2, 3)) << qRgb(1, 2, 3);
}

void TestRapidMargin::background()
{
    QFETCH(QImage, image);
    QFETCH(QRgb, expected);
    QCOMPARE(rapidPageBackground(image), expected);
}

void TestRapidMargin::paddedPage()
{
    QImage image = page(QSize(50, 30), Qt::white);
    image.setPixel(0, 0, qRgb(1, 2, 3));
    image.setPixel(49, 29, qRgb(4, 5, 6));
    // 50 + 2 * 16 = 82 and 30 + 2 * 16 = 62 are rounded up to multiples of 32, giving 96 x 64. The
    // extra paper goes to the right and bottom, so the image's last pixel lands on (65, 45).
    const QImage padded = rapidPaddedPage(image, 16, qRgb(9, 9, 9));
    QCOMPARE(padded.size(), QSize(96, 64));
    QCOMPARE(padded.pixel(16, 16), qRgb(1, 2, 3));
    QCOMPARE(padded.pixel(65, 45), qRgb(4, 5, 6));
    QCOMPARE(padded.pixel(15, 16), qRgb(9, 9, 9));
    QCOMPARE(padded.pixel(66, 45), qRgb(9, 9, 9));
    QCOMPARE(padded.pixel(95, 63), qRgb(9, 9, 9));
    QCOMPARE(padded.copy(16, 16, 50, 30), image);
}

void TestRapidMargin::paddedRegion_data()
{
    QTest::addColumn<int>("margin");
    QTest::addColumn<QRect>("rect");
    // The 50 x 30 image lies at (16, 16) of a 96 x 64 page with a margin of 16.
    QTest::newRow("inside the image") << 16 << QRect(20, 18, 10, 5);
    QTest::newRow("over the image's corner") << 16 << QRect(10, 10, 20, 20);
    QTest::newRow("the whole page") << 16 << QRect(0, 0, 96, 64);
    QTest::newRow("only margin") << 16 << QRect(70, 50, 20, 10);
    // QImage::copy fills what lies outside its source with zero pixels, not with the background,
    // so the region has to do the same beyond the page.
    QTest::newRow("over the page's edge") << 16 << QRect(80, 50, 30, 30);
    QTest::newRow("beyond the page") << 16 << QRect(100, 70, 5, 5);
    QTest::newRow("before the page's origin") << 16 << QRect(-5, -3, 30, 30);
    // Without a margin 50 x 30 still grows to 64 x 32, so columns 50 to 63 and rows 30 and 31 are
    // background.
    QTest::newRow("no margin, over the rounded-up edge") << 0 << QRect(40, 20, 24, 12);
}

// A part is what a copy of the whole padded page gives there.
void TestRapidMargin::paddedRegion()
{
    QFETCH(int, margin);
    QFETCH(QRect, rect);
    QImage image = page(QSize(50, 30), Qt::white);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 5, y * 8, 100));
    }
    const QRgb background = qRgb(9, 9, 9);
    QCOMPARE(rapidPaddedRegion(image, margin, background, rect),
             rapidPaddedPage(image, margin, background).copy(rect));
}

void TestRapidMargin::margin_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("expected");
    // The values agree with half the height held between 16 and 64: 10 is raised to 16, 40 stays,
    // and 540 is cut to 64.
    QTest::newRow("tight small line") << QSize(200, 20) << 16;
    QTest::newRow("tight large line") << QSize(900, 80) << 40;
    QTest::newRow("screen") << QSize(1920, 1080) << 64;
}

void TestRapidMargin::margin()
{
    QFETCH(QSize, size);
    QFETCH(int, expected);
    QCOMPARE(rapidPageMargin(size), expected);
}

void TestRapidMargin::inkNearEdge_data()
{
    QTest::addColumn<QRect>("ink");
    QTest::addColumn<bool>("expected");

    // The ink spans columns 16 to 83 and rows 16 to 43, which leaves exactly 16 blank pixels on
    // each side: enough.
    QTest::newRow("clear of every edge") << QRect(16, 16, 68, 28) << false;
    QTest::newRow("near the left") << QRect(15, 30, 4, 4) << true;
    QTest::newRow("near the top") << QRect(40, 15, 4, 4) << true;
    QTest::newRow("near the right") << QRect(81, 30, 4, 4) << true;
    QTest::newRow("near the bottom") << QRect(40, 45, 4, 4) << true;
    QTest::newRow("faint, not ink") << QRect(0, 0, 100, 60) << false;
}

// A 100 x 60 page, 16 pixels of clearance asked for.
void TestRapidMargin::inkNearEdge()
{
    QFETCH(QRect, ink);
    QFETCH(bool, expected);
    QImage image = page(QSize(100, 60), Qt::white);
    // The row's name picks the colour, so renaming that row would paint it black and break its
    // expectation. Grey 230 is 25 levels off the white paper.
    QPainter(&image).fillRect(ink, QTest::currentDataTag() == QByteArray("faint, not ink") ? QColor(230, 230, 230)
                                                                                          : QColor(Qt::black));
    QCOMPARE(rapidInkNearEdge(image, qRgb(255, 255, 255), 16), expected);
}

void TestRapidMargin::flatPage_data()
{
    QTest::addColumn<QColor>("spot");
    QTest::addColumn<bool>("flat");

    QTest::newRow("nothing on it") << QColor(245, 245, 240) << true;
    // Each channel is 8 off the paper, which still passes; the next row is 9 off in green alone
    // and does not.
    QTest::newRow("compression noise") << QColor(253, 237, 248) << true;
    QTest::newRow("one channel past the noise") << QColor(245, 236, 240) << false;
    QTest::newRow("faint text") << QColor(225, 225, 220) << false;
    QTest::newRow("dark text") << QColor(Qt::black) << false;
}

// A single pixel of the spot colour in the middle of a 100 x 60 page.
void TestRapidMargin::flatPage()
{
    QFETCH(QColor, spot);
    QFETCH(bool, flat);
    QImage image = page(QSize(100, 60));
    image.setPixelColor(50, 30, spot);
    // The spot lies far from the outer ring, so the background measured here is still the paper's
    // colour.
    QCOMPARE(rapidPageIsFlat(image, rapidPageBackground(image)), flat);
}

QTEST_MAIN(TestRapidMargin)
#include "tst_rapid_margin.moc"
