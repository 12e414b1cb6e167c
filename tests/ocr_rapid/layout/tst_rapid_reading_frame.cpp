/*
 * Checks how the tilt of a page is found from its text lines, and how the lines get level reading
 * boxes whose tokens can be mapped back to the image. The tests fill a page layout by hand, let
 * setRapidReadingBoxes work out tilt and boxes, and only then map tokens, since the mapping relies
 * on both. One page is tilted by 8 degrees and the other is level.
 */
#include "layout/reading_frame.h"
#include "tokens/image_mapping.h"

#include <QPainter>
#include <QtMath>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;
using kelopane::plugin::OcrToken;

namespace {

RapidTextLine level(const QRect &box)
{
    // The centre is taken from a QRectF because QRect::center works on whole pixels: for
    // QRect(100, 300, 600, 30) it gives (399, 314) instead of (400, 315).
    return {QRectF(box).center(), QSizeF(box.size()), 0.0, box};
}

RapidTextLine turned(QPointF center, QSizeF size, double angle)
{
    RapidTextLine line{center, size, angle, QRect()};
    // The upright box is derived from the turned polygon and rounded outwards, so it encloses the
    // line and agrees with its centre, size and angle.
    line.box = rapidTextLinePolygon(line).boundingRect().toAlignedRect();
    return line;
}

QImage page(const QSize &size, QColor colour = QColor(245, 245, 240))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

class TestRapidReadingFrame : public QObject
{
    Q_OBJECT

private slots:
    void pageTilt_data();
    void pageTilt();
    void readingBoxesOfTiltedPage();
    void levelPageKeepsBoxes();
};

void TestRapidReadingFrame::pageTilt_data()
{
    QTest::addColumn<QList<RapidTextLine>>("lines");
    QTest::addColumn<double>("expected");

    const RapidTextLine a = turned({400, 100}, {700, 30}, 4.0);
    const RapidTextLine b = turned({400, 160}, {700, 30}, 5.0);
    const RapidTextLine c = turned({400, 220}, {700, 30}, 6.0);
    const RapidTextLine flat = level(QRect(100, 300, 600, 30));
    const RapidTextLine word = level(QRect(100, 400, 40, 30));
    // The angles come in as 6, 4, 5, so the median has to be found by value and not by position.
    QTest::newRow("median of the turned lines") << QList{c, a, b} << 5.0;
    // If the three level words counted, the median of 4, 0, 0, 0 would be 0.
    QTest::newRow("short words do not count") << QList{a, word, word, word} << 4.0;
    QTest::newRow("most lines level") << QList{a, flat, flat} << 0.0;
    QTest::newRow("nothing turned") << QList{flat, word} << 0.0;
}

void TestRapidReadingFrame::pageTilt()
{
    QFETCH(QList<RapidTextLine>, lines);
    QFETCH(double, expected);
    QCOMPARE(rapidPageTilt(lines), expected);
}

void TestRapidReadingFrame::readingBoxesOfTiltedPage()
{
    // Two long lines 60 pixels apart turned by 8 degrees: their enclosing
    // boxes overlap, their reading boxes do not.
    RapidPageLayout layout;
    layout.imageSize = QSize(1000, 600);
    layout.margin = 0;
    layout.image = page(layout.imageSize);
    layout.pageSize = layout.imageSize;
    const double radians = 8.0 * M_PI / 180.0;
    // A unit vector at right angles to the lines, pointing down the page. Moving 30 along it each
    // way sets the centres 60 apart across the lines, which leaves a gap of 30 between them.
    const QPointF normal(-std::sin(radians), std::cos(radians));
    const RapidTextLine upper = turned(QPointF(500, 300) - normal * 30, {800, 30}, 8.0);
    const RapidTextLine lower = turned(QPointF(500, 300) + normal * 30, {800, 30}, 8.0);
    // The lower line goes in first to show that reading boxes follow the order of the lines, not
    // their place on the page.
    layout.lines = {lower, upper};
    setRapidReadingBoxes(&layout);

    QCOMPARE(layout.tilt, 8.0);
    // Each enclosing box is about 800 * sin 8° + 30 * cos 8° = 141 high while the centres are only
    // about 59 apart vertically.
    QVERIFY(upper.box.intersects(lower.box));
    QCOMPARE(layout.readingBoxes.size(), 2);
    const QRect &lowerBox = layout.readingBoxes.at(0);
    const QRect &upperBox = layout.readingBoxes.at(1);
    QVERIFY(!upperBox.intersects(lowerBox));
    QVERIFY(upperBox.bottom() < lowerBox.top());
    QVERIFY(std::abs(upperBox.height() - 30) <= 2 && std::abs(upperBox.width() - 800) <= 2);

    // A token over the whole reading box gets the line's box; one over its
    // left half the box of the left half of the turned line.
    const QRectF reading(upperBox);
    QList<OcrToken> tokens{{u"line"_s, reading, 0, 0, 1.0},
                           {u"left"_s, QRectF(reading.left(), reading.top(), reading.width() / 2, reading.height()), 1,
                            0, 1.0}};
    mapRapidTokensToImage(layout, &tokens);
    QCOMPARE(tokens.at(0).boundingBox, QRectF(upper.box));
    const QRectF left = tokens.at(1).boundingBox;
    QVERIFY(QRectF(upper.box).contains(left));
    QVERIFY(std::abs(left.left() - upper.box.left()) <= 2);
    QVERIFY(std::abs(left.right() - upper.center.x()) <= 4);
    // Half the line rises only half as far, so its box is about 85 high, against a limit of 0.75 *
    // 141, about 106.
    QVERIFY(left.height() < upper.box.height() * 0.75);
}

void TestRapidReadingFrame::levelPageKeepsBoxes()
{
    // Without tilt the reading boxes are the lines' boxes clipped to the
    // image, and the tokens stay as they were made.
    RapidPageLayout layout;
    layout.imageSize = QSize(300, 100);
    layout.margin = 16;
    layout.image = page(layout.imageSize);
    layout.pageSize = QSize(352, 160);
    layout.lines = {level(QRect(10, 20, 200, 30)), level(QRect(0, 0, 12, 12))};
    setRapidReadingBoxes(&layout);
    QCOMPARE(layout.tilt, 0.0);
    // The margin of 16 is taken off first: the box at (10, 20) moves to (-6, 4) and loses 6 pixels
    // of width at the image edge. The second box would end left of and above the image, so no
    // reading box is made for it.
    QCOMPARE(layout.readingBoxes, QList<QRect>{QRect(0, 4, 194, 30)});
    QList<OcrToken> tokens{{u"word"_s, QRectF(20, 4, 50, 30), 0, 0, 1.0}};
    mapRapidTokensToImage(layout, &tokens);
    QCOMPARE(tokens.at(0).boundingBox, QRectF(20, 4, 50, 30));
}

QTEST_MAIN(TestRapidReadingFrame)
#include "tst_rapid_reading_frame.moc"
