/*
 * Checks the geometry around text detection: padding a page, cutting it into tiles, turning
 * probability maps into lines, merging the lines of two passes and levelling a tilted page. The
 * inputs are painted or built in memory, so no model runs and the expected numbers can be worked
 * out by hand. bandMap() makes detector output, page() makes blank paper, and level() and turned()
 * make finished lines for the later steps. The tests share no state, so they can run alone or in
 * another order.
 */
#include "rapid_det_tiles.h"
#include "rapid_page_layout.h"
#include "rapid_page_margin.h"
#include "rapid_text_lines.h"

#include <QPainter>
#include <QtMath>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;
using kelopane::plugin::OcrToken;

namespace {

// A probability map with the given rectangles at 0.9, each turned by its
// angle about its centre.
struct MapBand
{
    QPointF center;
    QSizeF size;
    // Degrees, clockwise when positive, because the value goes to QPainter::rotate() and y grows
    // downwards.
    double angle;
};

// Paints the bands into a grey image and scales it to 0..1, so 230 becomes 230 / 255, about 0.9.
// The values are stored row by row without padding: pixel (x, y) is at y * width + x.
RapidDetMap bandMap(const QSize &size, const QList<MapBand> &bands)
{
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(0);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(230, 230, 230));
    for (const MapBand &band : bands) {
        painter.save();
        // Moving the origin to the centre before rotating makes the band turn about its own
        // middle; the other way round, the centre itself would swing about the map's corner.
        painter.translate(band.center);
        painter.rotate(band.angle);
        painter.drawRect(QRectF(-band.size.width() / 2, -band.size.height() / 2, band.size.width(), band.size.height()));
        painter.restore();
    }
    painter.end();
    RapidDetMap map;
    map.width = size.width();
    map.height = size.height();
    for (int y = 0; y < size.height(); ++y) {
        // Image rows can carry padding bytes at their end, so each row is fetched by its own
        // pointer instead of reading the image as one block.
        const uchar *row = image.constScanLine(y);
        for (int x = 0; x < size.width(); ++x)
            map.values.append(row[x] / 255.0f);
    }
    return map;
}

// The centre is taken from a QRectF because QRect::center() rounds to whole pixels: for QRect(100,
// 100, 800, 20) it would give (499, 109) and not (500, 110).
RapidTextLine level(const QRect &box)
{
    return {QRectF(box).center(), QSizeF(box.size()), 0.0, box};
}

RapidTextLine turned(QPointF center, QSizeF size, double angle)
{
    RapidTextLine line{center, size, angle, QRect()};
    // toAlignedRect() rounds outwards, so the box encloses the whole turned rectangle.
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

class TestRapidPageLayout : public QObject
{
    Q_OBJECT

private slots:
    void background_data();
    void background();
    void paddedPage();
    void margin_data();
    void margin();
    void inkNearEdge_data();
    void inkNearEdge();

    void flatPage_data();
    void flatPage();
    void tiles_data();
    void tiles();
    void stitchedLineIsWhole();
    void tilesWithInk();
    void lineInkHeight_data();
    void lineInkHeight();

    void lineOrientation_data();
    void lineOrientation();
    void merge_data();
    void merge();
    void pageTilt_data();
    void pageTilt();
    void readingBoxesOfTiltedPage();
    void levelPageKeepsBoxes();
};

void TestRapidPageLayout::background_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QRgb>("expected");

    QTest::newRow("uniform") << page(QSize(40, 20), QColor(10, 20, 30)) << qRgb(10, 20, 30);
    QImage touched = page(QSize(40, 20), QColor(250, 250, 250));
    // The unnamed painter is gone at the end of the statement, so painting is finished before the
    // image is copied into the row. Of the 116 pixels on the outer ring 42 turn black; the other
    // 74 must still decide the colour.
    QPainter(&touched).fillRect(QRect(0, 0, 12, 20), Qt::black);
    QTest::newRow("ink touching one edge") << touched << qRgb(250, 250, 250);
    QImage framed = page(QSize(40, 20), Qt::white);
    // Leaves a white frame one pixel wide. Black covers most of the page but none of the ring, so
    // a vote over all pixels would fail here.
    QPainter(&framed).fillRect(QRect(1, 1, 38, 18), Qt::black);
    QTest::newRow("only the outer ring counts") << framed << qRgb(255, 255, 255);
    QTest::newRow("one pixel") << page(QSize(1, 1), QColor(1, 2, 3)) << qRgb(1, 2, 3);
}

void TestRapidPageLayout::background()
{
    QFETCH(QImage, image);
    QFETCH(QRgb, expected);
    QCOMPARE(rapidPageBackground(image), expected);
}

void TestRapidPageLayout::paddedPage()
{
    QImage image = page(QSize(50, 30), Qt::white);
    image.setPixel(0, 0, qRgb(1, 2, 3));
    image.setPixel(49, 29, qRgb(4, 5, 6));
    const QImage padded = rapidPaddedPage(image, 16, qRgb(9, 9, 9));
    // 50 + 2 * 16 = 82 and 30 + 2 * 16 = 62 are rounded up to multiples of 32, giving 96 and 64.
    // The extra goes to the right and bottom, so the image still starts at (16, 16) and its last
    // pixel (49, 29) lands on (65, 45).
    QCOMPARE(padded.size(), QSize(96, 64));
    QCOMPARE(padded.pixel(16, 16), qRgb(1, 2, 3));
    QCOMPARE(padded.pixel(65, 45), qRgb(4, 5, 6));
    QCOMPARE(padded.pixel(15, 16), qRgb(9, 9, 9));
    QCOMPARE(padded.pixel(66, 45), qRgb(9, 9, 9));
    QCOMPARE(padded.pixel(95, 63), qRgb(9, 9, 9));
    QCOMPARE(padded.copy(16, 16, 50, 30), image);
}

void TestRapidPageLayout::margin_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("expected");
    // The three results agree with half the shorter side held between 16 and 64: 10 is raised to
    // 16, 40 stays, and 540 is cut to 64.
    QTest::newRow("tight small line") << QSize(200, 20) << 16;
    QTest::newRow("tight large line") << QSize(900, 80) << 40;
    QTest::newRow("screen") << QSize(1920, 1080) << 64;
}

void TestRapidPageLayout::margin()
{
    QFETCH(QSize, size);
    QFETCH(int, expected);
    QCOMPARE(rapidPageMargin(size), expected);
}

void TestRapidPageLayout::inkNearEdge_data()
{
    QTest::addColumn<QRect>("ink");
    QTest::addColumn<bool>("expected");

    // Covers x 16 to 83 and y 16 to 43, so it reaches right up to the 16-pixel border on all four
    // sides without entering it. One pixel more on a side would count as near.
    QTest::newRow("clear of every edge") << QRect(16, 16, 68, 28) << false;
    QTest::newRow("near the left") << QRect(15, 30, 4, 4) << true;
    QTest::newRow("near the top") << QRect(40, 15, 4, 4) << true;
    // Spans x 81 to 84; only its last column lies in the border, which starts at 100 - 16 = 84.
    QTest::newRow("near the right") << QRect(81, 30, 4, 4) << true;
    QTest::newRow("near the bottom") << QRect(40, 45, 4, 4) << true;
    QTest::newRow("faint, not ink") << QRect(0, 0, 100, 60) << false;
}

// A 100 x 60 page, 16 pixels of clearance asked for.
void TestRapidPageLayout::inkNearEdge()
{
    QFETCH(QRect, ink);
    QFETCH(bool, expected);
    QImage image = page(QSize(100, 60), Qt::white);
    // The faint row fills the whole page, borders included, with a grey 25 steps from the white
    // background, which must not count as ink.
    QPainter(&image).fillRect(ink, QTest::currentDataTag() == QByteArray("faint, not ink") ? QColor(230, 230, 230)
                                                                                          : QColor(Qt::black));
    QCOMPARE(rapidInkNearEdge(image, qRgb(255, 255, 255), 16), expected);
}

void TestRapidPageLayout::flatPage_data()
{
    QTest::addColumn<QColor>("spot");
    QTest::addColumn<bool>("flat");

    QTest::newRow("nothing on it") << QColor(245, 245, 240) << true;
    // Each channel is 8 steps from the page's 245, 245, 240, some up and some down. The next row
    // moves green alone by 9 and is no longer flat, which pins the limit.
    QTest::newRow("compression noise") << QColor(253, 237, 248) << true;
    QTest::newRow("one channel past the noise") << QColor(245, 236, 240) << false;
    // Flatness is stricter than the ink test: tilesWithInk() paints this same colour and expects
    // it to be ignored.
    QTest::newRow("faint text") << QColor(225, 225, 220) << false;
    QTest::newRow("dark text") << QColor(Qt::black) << false;
}

// A single pixel of the spot colour in the middle of a 100 x 60 page.
void TestRapidPageLayout::flatPage()
{
    QFETCH(QColor, spot);
    QFETCH(bool, flat);
    QImage image = page(QSize(100, 60));
    image.setPixelColor(50, 30, spot);
    // The spot is away from the outer ring, so it does not shift the background it is measured
    // against.
    QCOMPARE(rapidPageIsFlat(image, rapidPageBackground(image)), flat);
}

void TestRapidPageLayout::tiles_data()
{
    QTest::addColumn<QSize>("pageSize");
    QTest::addColumn<int>("count");

    QTest::newRow("within the cap") << QSize(960, 544) << 1;
    // The counts follow from tiles of 960 that overlap by 128 and so advance by 832: (2048 - 128)
    // / 832 rounds up to 3 across and (1216 - 128) / 832 to 2 down, which makes 6.
    QTest::newRow("full HD with margin") << QSize(2048, 1216) << 6;
    QTest::newRow("4K with margin") << QSize(3968, 2304) << 15;
    QTest::newRow("page scan") << QSize(2688, 3424) << 16;
    QTest::newRow("long strip") << QSize(4032, 96) << 5;
}

void TestRapidPageLayout::tiles()
{
    QFETCH(QSize, pageSize);
    QFETCH(int, count);

    const QList<RapidDetTile> tiles = rapidDetTiles(pageSize, 960, 128);
    QCOMPARE(tiles.size(), count);
    // Counts how many tiles claim each pixel. A 0 left at the end would be a gap where text is
    // lost, and a 2 a pixel written by two tiles.
    QList<int> owners(pageSize.width() * pageSize.height(), 0);
    for (const RapidDetTile &tile : tiles) {
        QVERIFY(QRect(QPoint(0, 0), pageSize).contains(tile.rect));
        QVERIFY(tile.rect.contains(tile.owned));
        QVERIFY(tile.rect.width() <= 960 && tile.rect.height() <= 960);
        QCOMPARE(tile.rect.width() % 32, 0);
        QCOMPARE(tile.rect.height() % 32, 0);
        // Whatever a tile keeps has context on every side that is not a page edge.
        if (tile.owned.left() > 0)
            QVERIFY(tile.owned.left() - tile.rect.left() >= 64);
        // right() is the last column inside the rectangle, so the difference is the number of
        // context columns beyond the owned part. Half the overlap of 128 is asked for on each
        // side, with one column of slack here.
        if (tile.owned.right() < pageSize.width() - 1)
            QVERIFY(tile.rect.right() - tile.owned.right() >= 63);
        for (int y = tile.owned.top(); y <= tile.owned.bottom(); ++y)
            for (int x = tile.owned.left(); x <= tile.owned.right(); ++x)
                ++owners[y * pageSize.width() + x];
    }
    QVERIFY2(std::all_of(owners.cbegin(), owners.cend(), [](int n) { return n == 1; }),
             "every pixel has exactly one owner");
}

void TestRapidPageLayout::stitchedLineIsWhole()
{
    // A line across the seam of two tiles, each of which sees all of it.
    const QSize pageSize(1600, 64);
    const QList<RapidDetTile> tiles = rapidDetTiles(pageSize, 960, 128);
    QCOMPARE(tiles.size(), 2);
    // The band runs from x = 200 to 1400. At 1200 pixels it is longer than a tile may be, so it
    // comes out as one line only if the stitched halves meet without a gap.
    const RapidDetMap full = bandMap(pageSize, {{QPointF(800, 32), QSizeF(1200, 12), 0.0}});
    // Full size and zero-filled beforehand, since each tile is written into its own place; a
    // stretch that no tile fills would stay 0 and break the comparison below.
    RapidDetMap stitched{QList<float>(full.values.size(), 0.0f), full.width, full.height};
    for (const RapidDetTile &tile : tiles) {
        RapidDetMap part;
        part.width = tile.rect.width();
        part.height = tile.rect.height();
        for (int y = tile.rect.top(); y <= tile.rect.bottom(); ++y)
            for (int x = tile.rect.left(); x <= tile.rect.right(); ++x)
                part.values.append(full.values.at(y * full.width + x));
        // The part uses the tile's own coordinates, starting at 0, and the tile says where it
        // belongs on the page.
        stitchRapidDetTile(part, tile, &stitched);
    }
    QCOMPARE(stitched.values, full.values);
    QCOMPARE(rapidTextLines(stitched, 1.0, 1.0, pageSize).size(), 1);
}

void TestRapidPageLayout::tilesWithInk()
{
    QImage image = page(QSize(2048, 1216));
    const QRgb paper = rapidPageBackground(image);
    const QList<RapidDetTile> tiles = rapidDetTiles(image.size(), 960, 128);
    QCOMPARE(rapidTilesWithInk(image, paper, tiles, {}), QList<bool>(tiles.size(), false));

    // Faint noise is no ink; a dark mark in the top-left corner is.
    QPainter painter(&image);
    painter.fillRect(QRect(1000, 600, 40, 40), QColor(225, 225, 220));
    painter.fillRect(QRect(20, 20, 30, 10), QColor(40, 40, 40));
    painter.end();
    QList<bool> expected(tiles.size(), false);
    // The mark ends before x = 50 and y = 30, far from the other tiles, so only the first,
    // top-left tile may report it.
    expected[0] = true;
    QCOMPARE(rapidTilesWithInk(image, paper, tiles, {}), expected);
    // The last argument lists areas already accounted for: the box covers the whole mark, so no
    // tile has ink left to look at.
    QCOMPARE(rapidTilesWithInk(image, paper, tiles, {QRect(10, 10, 50, 30)}), QList<bool>(tiles.size(), false));
}

void TestRapidPageLayout::lineInkHeight_data()
{
    QTest::addColumn<QList<QRect>>("marks");
    QTest::addColumn<int>("expected");
    QTest::newRow("one line") << QList<QRect>{{10, 12, 300, 16}} << 16;
    // The first mark takes rows 0 to 2, cut off by the top of the box and apart from the line at
    // rows 12 to 27. It must not add to the height of 16.
    QTest::newRow("descenders of the line above") << QList<QRect>{{10, 0, 40, 3}, {10, 12, 300, 16}} << 16;
    // Two bands of equal weight give no single line height, so the answer is 0, the same as for a
    // blank box.
    QTest::newRow("two lines") << QList<QRect>{{10, 4, 300, 12}, {10, 24, 300, 12}} << 0;
    QTest::newRow("blank") << QList<QRect>{} << 0;
}

void TestRapidPageLayout::lineInkHeight()
{
    QFETCH(QList<QRect>, marks);
    QFETCH(int, expected);
    QImage image = page(QSize(400, 60), Qt::white);
    QPainter painter(&image);
    for (const QRect &mark : marks)
        painter.fillRect(mark, Qt::black);
    painter.end();
    QCOMPARE(rapidLineInkHeight(image, qRgb(255, 255, 255), QRect(0, 0, 400, 40)), expected);
}

void TestRapidPageLayout::lineOrientation_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("turned");

    QTest::newRow("level") << 0.0 << false;
    QTest::newRow("a quarter of a degree stays level") << 0.25 << false;
    QTest::newRow("1.5 degrees") << 1.5 << true;
    QTest::newRow("-3 degrees") << -3.0 << true;
    QTest::newRow("6 degrees") << 6.0 << true;
    QTest::newRow("-10 degrees") << -10.0 << true;
}

void TestRapidPageLayout::lineOrientation()
{
    QFETCH(double, angle);
    QFETCH(bool, turned);

    // A 600 by 10 core at half scale: the line in the page is 1200 by 20 plus its expansion.
    const QPointF center(400, 200);
    const RapidDetMap map = bandMap(QSize(800, 400), {{center, QSizeF(600, 10), angle}});
    const QList<RapidTextLine> lines = rapidTextLines(map, 2.0, 2.0, QSize(1600, 800));
    QCOMPARE(lines.size(), 1);
    const RapidTextLine &line = lines.first();
    // Exact comparison is intended: a line that counts as level must have an angle of precisely
    // 0.0, not merely a small one.
    QCOMPARE(line.angle != 0.0, turned);
    if (!turned)
        return;
    QVERIFY2(std::abs(line.angle - angle) < 0.2, qPrintable(QString::number(line.angle)));
    QVERIFY(std::abs(line.center.x() - 800) < 2 && std::abs(line.center.y() - 400) < 2);
    // d = 600 * 10 * 1.6 / (2 * 610), about 7.9 map pixels on each side;
    // the drawn band's edge pixels add about one more.
    QVERIFY2(std::abs(line.size.width() - 2 * (600 + 2 * 7.87)) < 8, qPrintable(QString::number(line.size.width())));
    // With the expansion the height comes to 2 * (10 + 15.74), about 51.5 page pixels, and the
    // width above to about 1231.5.
    QVERIFY2(std::abs(line.size.height() - 2 * (10 + 2 * 7.87)) < 6, qPrintable(QString::number(line.size.height())));
    // The polygon's bounds are shrunk by one pixel on each side so that rounding to whole pixels
    // does not fail the check.
    QVERIFY(line.box.contains(rapidTextLinePolygon(line).boundingRect().toRect().adjusted(1, 1, -1, -1)));
}

void TestRapidPageLayout::merge_data()
{
    QTest::addColumn<QList<RapidTextLine>>("tileLines");
    QTest::addColumn<QList<RapidTextLine>>("wholeLines");
    QTest::addColumn<QList<RapidTextLine>>("expected");

    const RapidTextLine tileLine = level(QRect(100, 100, 800, 20));
    const RapidTextLine blurred = level(QRect(96, 96, 810, 28));
    QTest::newRow("small text is the tiles'") << QList{tileLine} << QList{blurred} << QList{tileLine};

    const RapidTextLine headline = level(QRect(100, 300, 1400, 200));
    // Lies wholly inside the headline's 100..1500 by 300..500, so it is dropped, while the tile
    // line higher up has nothing to do with the headline and is kept.
    const RapidTextLine fragment = level(QRect(500, 380, 120, 40));
    QTest::newRow("headline replaces its fragments") << QList{tileLine, fragment} << QList{headline}
                                                     << QList{headline, tileLine};

    // The tile pass sees the end of the headline that the reduced page left out.
    const RapidTextLine lastLetter = level(QRect(1480, 340, 60, 120));
    // The letter ends at x = 1540 and the headline at 1500, so the width grows from 1400 to 1440.
    // The letter's rows lie within the headline's, so the height stays.
    QTest::newRow("ink at a line's end widens it") << QList{lastLetter} << QList{headline}
                                                   << QList{level(QRect(100, 300, 1440, 200))};
    // Shares 10 of its 30 rows with the headline, whose box ends at 500. Such a partial overlap
    // must neither absorb the line nor make the headline taller.
    const RapidTextLine lineBelow = level(QRect(100, 490, 800, 30));
    QTest::newRow("the line below stays its own") << QList{lineBelow} << QList{headline} << QList{headline, lineBelow};

    const RapidTextLine firstPiece = level(QRect(158, 123, 611, 443));
    const RapidTextLine secondPiece = level(QRect(724, 213, 543, 329));
    // The expected box is the union of the two pieces: x from 158 to 1267 and y from 123 to 566.
    // The looser box from the whole page is not used.
    QTest::newRow("pieces of a headline over a seam are one line")
        << QList{firstPiece, secondPiece} << QList{level(QRect(150, 110, 1130, 470))}
        << QList{level(QRect(158, 123, 1109, 443))};

    // A hyphen at the end of a column's line, as the tiles box it: joined, the
    // line would reach into the gutter beside it.
    const RapidTextLine columnLine = level(QRect(41, 1021, 612, 26));
    const RapidTextLine hyphen = level(QRect(652, 1028, 19, 13));
    QTest::newRow("a mark beside a line's end stays its own")
        << QList{columnLine, hyphen} << QList<RapidTextLine>{} << QList{columnLine, hyphen};

    QList<RapidTextLine> paragraph;
    // Six lines of 30 at steps of 34 fill y 300 to 500, exactly the headline's box. The whole-page
    // line is the same as in the headline rows, so what the tiles found inside it must decide
    // which side wins.
    for (int i = 0; i < 6; ++i)
        paragraph << level(QRect(100, 300 + 34 * i, 1400, 30));
    QTest::newRow("a blurred paragraph gives way to its lines") << paragraph << QList{headline} << paragraph;

    const RapidTextLine alone = level(QRect(1200, 40, 300, 24));
    QTest::newRow("a line no tile found is kept") << QList{tileLine} << QList{alone} << QList{alone, tileLine};
}

void TestRapidPageLayout::merge()
{
    QFETCH(QList<RapidTextLine>, tileLines);
    QFETCH(QList<RapidTextLine>, wholeLines);
    QFETCH(QList<RapidTextLine>, expected);
    // Only the boxes are compared below, but in order: in the expected lists, lines kept from the
    // whole page come before those of the tiles.
    const QList<RapidTextLine> merged = mergeRapidTextLines(tileLines, wholeLines, 96.0);
    QList<QRect> boxes, expectedBoxes;
    for (const RapidTextLine &line : merged)
        boxes << line.box;
    for (const RapidTextLine &line : expected)
        expectedBoxes << line.box;
    QCOMPARE(boxes, expectedBoxes);
}

void TestRapidPageLayout::pageTilt_data()
{
    QTest::addColumn<QList<RapidTextLine>>("lines");
    QTest::addColumn<double>("expected");

    const RapidTextLine a = turned({400, 100}, {700, 30}, 4.0);
    const RapidTextLine b = turned({400, 160}, {700, 30}, 5.0);
    const RapidTextLine c = turned({400, 220}, {700, 30}, 6.0);
    const RapidTextLine flat = level(QRect(100, 300, 600, 30));
    const RapidTextLine word = level(QRect(100, 400, 40, 30));
    // Given out of order as 6, 4, 5, so taking the middle entry without sorting would give 4.
    QTest::newRow("median of the turned lines") << QList{c, a, b} << 5.0;
    // Three level words outnumber the one turned line; if they counted, the tilt would be 0.
    QTest::newRow("short words do not count") << QList{a, word, word, word} << 4.0;
    QTest::newRow("most lines level") << QList{a, flat, flat} << 0.0;
    QTest::newRow("nothing turned") << QList{flat, word} << 0.0;
}

void TestRapidPageLayout::pageTilt()
{
    QFETCH(QList<RapidTextLine>, lines);
    QFETCH(double, expected);
    QCOMPARE(rapidPageTilt(lines), expected);
}

void TestRapidPageLayout::readingBoxesOfTiltedPage()
{
    // Two long lines 60 pixels apart turned by 8 degrees: their enclosing
    // boxes overlap, their reading boxes do not.
    RapidPageLayout layout;
    layout.imageSize = QSize(1000, 600);
    layout.margin = 0;
    layout.page = page(layout.imageSize);
    const double radians = 8.0 * M_PI / 180.0;
    // Unit vector across the lines, pointing down the page. Moving 30 pixels along it either way
    // sets the centres 60 apart however the lines are turned.
    const QPointF normal(-std::sin(radians), std::cos(radians));
    const RapidTextLine upper = turned(QPointF(500, 300) - normal * 30, {800, 30}, 8.0);
    const RapidTextLine lower = turned(QPointF(500, 300) + normal * 30, {800, 30}, 8.0);
    // The lower line goes in first on purpose: the reading boxes must follow the order of the
    // lines, so index 0 below is the lower one.
    layout.lines = {lower, upper};
    setRapidReadingBoxes(&layout);

    QCOMPARE(layout.tilt, 8.0);
    // Each enclosing box is about 800 * sin 8° + 30 * cos 8° = 141 pixels high, while the centres
    // differ by only about 59 in y.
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
    // Both numbers of this token are 0, yet it lands on the upper line, which is entry 1: its
    // position decides, not its index.
    QCOMPARE(tokens.at(0).boundingBox, QRectF(upper.box));
    const QRectF left = tokens.at(1).boundingBox;
    QVERIFY(QRectF(upper.box).contains(left));
    QVERIFY(std::abs(left.left() - upper.box.left()) <= 2);
    QVERIFY(std::abs(left.right() - upper.center.x()) <= 4);
    // Half the line climbs half as far: about 56 + 30 = 86 pixels against 141 for the whole, or
    // 0.61 of the height. A token given the full line's height would fail.
    QVERIFY(left.height() < upper.box.height() * 0.75);
}

void TestRapidPageLayout::levelPageKeepsBoxes()
{
    // Without tilt the reading boxes are the lines' boxes clipped to the
    // image, and the tokens stay as they were made.
    RapidPageLayout layout;
    layout.imageSize = QSize(300, 100);
    layout.margin = 16;
    // The image with its margin is 332 by 132, rounded up to multiples of 32 as in paddedPage().
    layout.page = page(QSize(352, 160));
    layout.lines = {level(QRect(10, 20, 200, 30)), level(QRect(0, 0, 12, 12))};
    setRapidReadingBoxes(&layout);
    QCOMPARE(layout.tilt, 0.0);
    // Taking off the margin of 16 moves the first line to x = -6, y = 4; clipping at the left edge
    // leaves 194 of its 200 columns. The second line lies entirely in the margin and gets no
    // reading box.
    QCOMPARE(layout.readingBoxes, QList<QRect>{QRect(0, 4, 194, 30)});
    QList<OcrToken> tokens{{u"word"_s, QRectF(20, 4, 50, 30), 0, 0, 1.0}};
    mapRapidTokensToImage(layout, &tokens);
    QCOMPARE(tokens.at(0).boundingBox, QRectF(20, 4, 50, 30));
}

QTEST_MAIN(TestRapidPageLayout)
#include "tst_rapid_page_layout.moc"
