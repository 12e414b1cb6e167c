/*
 * Checks how a page is cut into overlapping detection tiles, how the maps of those tiles are
 * joined again, and how ink is found in tiles and line boxes. The tiles come from rapidDetTiles(),
 * which gives each one the rectangle it reads and the part it owns; the stitching and ink tests
 * work on those tiles. Each test draws its own image or map, so no state passes between them. The
 * last test holds the ink functions' margin argument to the result for a padded copy.
 */
#include "band_map.h"
#include "detect/tiles.h"
#include "detect/margin.h"
#include "detect/text_lines.h"

#include <QPainter>
#include <QtMath>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;
using kelopane::testing::bandMap;
using kelopane::testing::MapBand;

namespace {

QImage page(const QSize &size, QColor colour = QColor(245, 245, 240))
{
    // A QImage made from a size and format has undefined pixels until it is filled.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

class TestRapidTiles : public QObject
{
    Q_OBJECT

private slots:
    void tiles_data();
    void tiles();
    void stitchedLineIsWhole();
    void tilesWithInk();
    void lineInkHeight_data();
    void lineInkHeight();
    void inkAroundAMargin_data();
    void inkAroundAMargin();
};

void TestRapidTiles::tiles_data()
{
    QTest::addColumn<QSize>("pageSize");
    QTest::addColumn<int>("count");

    QTest::newRow("within the cap") << QSize(960, 544) << 1;
    // With a cap of 960 and an overlap of 128, each further tile adds at most 832 pixels: 2048
    // takes three columns (960 + 832 + 256) and 1216 takes two rows, so 6 tiles.
    QTest::newRow("full HD with margin") << QSize(2048, 1216) << 6;
    QTest::newRow("4K with margin") << QSize(3968, 2304) << 15;
    QTest::newRow("page scan") << QSize(2688, 3424) << 16;
    QTest::newRow("long strip") << QSize(4032, 96) << 5;
}

void TestRapidTiles::tiles()
{
    QFETCH(QSize, pageSize);
    QFETCH(int, count);

    const QList<RapidDetTile> tiles = rapidDetTiles(pageSize, 960, 128);
    QCOMPARE(tiles.size(), count);
    // One counter per page pixel, row by row. A gap between owned parts leaves a 0 and an overlap
    // a 2, neither of which the checks on single tiles would show.
    QList<int> owners(pageSize.width() * pageSize.height(), 0);
    for (const RapidDetTile &tile : tiles) {
        QVERIFY(QRect(QPoint(0, 0), pageSize).contains(tile.rect));
        QVERIFY(tile.rect.contains(tile.owned));
        QVERIFY(tile.rect.width() <= 960 && tile.rect.height() <= 960);
        // The page sizes in the rows are multiples of 32 themselves; a single tile spanning a page
        // could not pass otherwise.
        QCOMPARE(tile.rect.width() % 32, 0);
        QCOMPARE(tile.rect.height() % 32, 0);
        // Whatever a tile keeps has context on every side that is not a page edge.
        if (tile.owned.left() > 0)
            QVERIFY(tile.owned.left() - tile.rect.left() >= 64);
        if (tile.owned.right() < pageSize.width() - 1)
            QVERIFY(tile.rect.right() - tile.owned.right() >= 63);
        for (int y = tile.owned.top(); y <= tile.owned.bottom(); ++y)
            for (int x = tile.owned.left(); x <= tile.owned.right(); ++x)
                ++owners[y * pageSize.width() + x];
    }
    QVERIFY2(std::all_of(owners.cbegin(), owners.cend(), [](int n) { return n == 1; }),
             "every pixel has exactly one owner");
}

void TestRapidTiles::stitchedLineIsWhole()
{
    // A line across the seam of two tiles, each of which sees all of it.
    const QSize pageSize(1600, 64);
    const QList<RapidDetTile> tiles = rapidDetTiles(pageSize, 960, 128);
    QCOMPARE(tiles.size(), 2);
    // The band runs from x 200 to 1400, longer than a 960-pixel tile, so it has to be joined from
    // both.
    const RapidDetMap full = bandMap(pageSize, {{QPointF(800, 32), QSizeF(1200, 12), 0.0}});
    RapidDetMap stitched{QList<float>(full.values.size(), 0.0f), full.width, full.height};
    for (const RapidDetTile &tile : tiles) {
        RapidDetMap part;
        part.width = tile.rect.width();
        part.height = tile.rect.height();
        // Cuts the tile's rectangle out of the full map row by row, standing in for a detector's
        // output on that tile.
        for (int y = tile.rect.top(); y <= tile.rect.bottom(); ++y)
            for (int x = tile.rect.left(); x <= tile.rect.right(); ++x)
                part.values.append(full.values.at(y * full.width + x));
        stitchRapidDetTile(part, tile, &stitched);
    }
    // Exact comparison of floats holds because the values are only copied, not computed.
    QCOMPARE(stitched.values, full.values);
    QCOMPARE(rapidTextLines(stitched, 1.0, 1.0, pageSize).size(), 1);
}

void TestRapidTiles::tilesWithInk()
{
    QImage image = page(QSize(2048, 1216));
    const QRgb paper = rapidPageBackground(image);
    const QList<RapidDetTile> tiles = rapidDetTiles(image.size(), 960, 128);
    // The last argument lists boxes whose ink does not count; here it is empty, and the bare page
    // has none.
    QCOMPARE(rapidTilesWithInk(image, paper, tiles, {}), QList<bool>(tiles.size(), false));

    // Faint noise is no ink; a dark mark in the top-left corner is.
    QPainter painter(&image);
    painter.fillRect(QRect(1000, 600, 40, 40), QColor(225, 225, 220));
    painter.fillRect(QRect(20, 20, 30, 10), QColor(40, 40, 40));
    painter.end();
    QList<bool> expected(tiles.size(), false);
    expected[0] = true;
    QCOMPARE(rapidTilesWithInk(image, paper, tiles, {}), expected);
    // The box covers x 10 to 59 and y 10 to 39, so it holds the whole dark mark, and the first
    // tile no longer counts as inked.
    QCOMPARE(rapidTilesWithInk(image, paper, tiles, {QRect(10, 10, 50, 30)}), QList<bool>(tiles.size(), false));
}

void TestRapidTiles::lineInkHeight_data()
{
    QTest::addColumn<QList<QRect>>("marks");
    QTest::addColumn<int>("expected");
    QTest::newRow("one line") << QList<QRect>{{10, 12, 300, 16}} << 16;
    QTest::newRow("descenders of the line above") << QList<QRect>{{10, 0, 40, 3}, {10, 12, 300, 16}} << 16;
    // Two bands of equal height give no single line height, and the answer is 0, as for a blank
    // box.
    QTest::newRow("two lines") << QList<QRect>{{10, 4, 300, 12}, {10, 24, 300, 12}} << 0;
    QTest::newRow("blank") << QList<QRect>{} << 0;
}

void TestRapidTiles::lineInkHeight()
{
    QFETCH(QList<QRect>, marks);
    QFETCH(int, expected);
    QImage image = page(QSize(400, 60), Qt::white);
    QPainter painter(&image);
    for (const QRect &mark : marks)
        painter.fillRect(mark, Qt::black);
    painter.end();
    // The box ends at row 39, above the image's last 20 rows.
    QCOMPARE(rapidLineInkHeight(image, qRgb(255, 255, 255), QRect(0, 0, 400, 40)), expected);
}

void TestRapidTiles::inkAroundAMargin_data()
{
    // Boxes are in the padded page's coordinates: the image's own corner lies at (48, 48), so the
    // last row's box touches no image pixel.
    QTest::addColumn<QRect>("box");
    QTest::newRow("inside the image") << QRect(60, 50, 300, 40);
    QTest::newRow("over the left margin") << QRect(0, 40, 200, 30);
    QTest::newRow("over the top margin") << QRect(100, 0, 300, 60);
    QTest::newRow("beyond the page") << QRect(-20, 1100, 3000, 400);
    QTest::newRow("in the margin only") << QRect(0, 0, 20, 20);
}

// Read with its margin, the image tells what its padded copy tells.
void TestRapidTiles::inkAroundAMargin()
{
    QFETCH(QRect, box);
    QImage image = page(QSize(1900, 1100));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 300, 12), Qt::black);
    painter.fillRect(QRect(40, 30, 600, 18), Qt::black);
    // This mark ends exactly at the image's right and bottom edges, where an offset error would
    // show.
    painter.fillRect(QRect(1500, 1060, 400, 40), Qt::black);
    painter.end();
    // Both sides of each comparison get this same paper colour, so the result does not hang on how
    // it was estimated.
    const QRgb paper = rapidPageBackground(image);
    const int margin = 48;
    const QImage padded = rapidPaddedPage(image, margin, paper);
    const QList<RapidDetTile> tiles = rapidDetTiles(padded.size(), 960, 128);
    QCOMPARE(rapidLineInkHeight(image, paper, box, margin), rapidLineInkHeight(padded, paper, box));
    QCOMPARE(rapidTilesWithInk(image, paper, tiles, {box}, margin), rapidTilesWithInk(padded, paper, tiles, {box}));
    QCOMPARE(rapidTilesWithInk(image, paper, tiles, {}, margin), rapidTilesWithInk(padded, paper, tiles, {}));
}

QTEST_MAIN(TestRapidTiles)
#include "tst_rapid_tiles.moc"
