#include "lost_lines.h"

#include "detect/margin.h"
#include "detect/page_detection.h"
#include "engine/ink.h"
#include "engine/ppocr_input.h"
#include "layout/orientation.h"
#include "ocr_lines.h"

#include <QMap>
#include <QTransform>

#include <algorithm>

using kelopane::plugin::OcrToken;
using namespace kelopane::ocr_rapid;

namespace bench_lost_lines {

namespace {

// A line's ink band, as a share of the page's median band, that is text: a
// bullet or a speck is lower, a picture higher.
constexpr double kMinTextShare = 0.5;
constexpr double kMaxTextShare = 3.0;
// Share of a box's ink columns whose ink runs on through the rows just above
// and below it: a piece of a larger glyph, as the stem of a drop cap that is
// read into its word, not a line of text.
constexpr double kGlyphPieceShare = 0.8;
// Share of its ink's rectangle that the ink of a picture fills (a file
// listing's folder icon, a filled square); the strokes of letters fill at
// most about half of it, and a bar such as "l" or "-" is thin.
constexpr double kPictureFill = 0.75;
// A bar is at most this share of its length across.
constexpr double kBarShare = 0.5;
// Share of the lower box's height that two tokens of a line have in common
// when they stand side by side on it; a token of the next line of a table's
// cell of two lines, which the row reads in its place after the first,
// stands below the one before it and holds other ink.
constexpr double kSideBySideRows = 0.5;
// A map line at most this many times as long as it is high is a bit of a
// glyph or two; one that lies within the rows of a token it meets is a piece
// of that token's ink the map of the page as it stands split off (a part of
// an upside-down "8"), read in the token.
constexpr double kGlyphBitLength = 2.0;
// Pixels by which a token may start before the end of the one before it:
// boxes on the ink of neighbouring letters touch.
constexpr double kTouching = 2.0;

bool fullResolutionMap(RapidDetModel *detector, const QImage &page, QRgb background, RapidDetMap *map)
{
    const QSize size = page.size();
    if (std::max(size.width(), size.height()) <= kRapidDetMaxSide)
        return detector->probabilityMap(page, size, map, nullptr);
    map->width = size.width();
    map->height = size.height();
    map->values = QList<float>(qsizetype(map->width) * map->height, 0.0f);
    const QList<RapidDetTile> tiles = rapidPageTiles(size);
    const QList<bool> inked = rapidTilesWithInk(page, background, tiles, {});
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        if (!inked.at(i))
            continue;
        const RapidDetTile &tile = tiles.at(i);
        RapidDetMap tileMap;
        if (!detector->probabilityMap(page.copy(tile.rect), tile.rect.size(), &tileMap, nullptr))
            return false;
        stitchRapidDetTile(tileMap, tile, map);
    }
    return true;
}

bool inkAt(const QImage &page, QRgb background, int x, int y)
{
    return y >= 0 && y < page.height() && rapidIsInk(page.pixel(x, y), background);
}

bool pieceOfLargerGlyph(const QImage &page, QRgb background, const QRect &box)
{
    int columns = 0;
    int throughBoth = 0;
    for (int x = box.left(); x <= box.right(); ++x) {
        bool inked = false;
        for (int y = box.top(); y <= box.bottom() && !inked; ++y)
            inked = rapidIsInk(page.pixel(x, y), background);
        if (!inked)
            continue;
        ++columns;
        throughBoth += inkAt(page, background, x, box.top() - 1) && inkAt(page, background, x, box.bottom() + 1);
    }
    return columns > 0 && throughBoth >= kGlyphPieceShare * columns;
}

bool solidPicture(const QImage &page, QRgb background, const QRect &box)
{
    QRect ink;
    qint64 inked = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (rapidIsInk(page.pixel(x, y), background)) {
                ink |= QRect(x, y, 1, 1);
                ++inked;
            }
        }
    }
    const int across = std::min(ink.width(), ink.height());
    const int along = std::max(ink.width(), ink.height());
    return !ink.isEmpty() && across > kBarShare * along && inked >= kPictureFill * ink.width() * ink.height();
}

} // namespace

QList<QRect> mapTextLines(RapidDetModel *detector, const QImage &image)
{
    const QImage argb32 = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb background = rapidPageBackground(argb32);
    if (rapidPageIsFlat(argb32, background))
        return {};
    const int margin = rapidDetectionMargin(argb32, background);
    const QImage page = rapidPaddedPage(argb32, margin, background);
    RapidDetMap map;
    if (!fullResolutionMap(detector, page, background, &map))
        return {};
    const QList<RapidTextLine> mapLines = rapidTextLines(map, 1.0, 1.0, page.size());
    QList<QRect> mapBoxes;
    for (const RapidTextLine &line : mapLines)
        mapBoxes << line.box;
    // The lines of a page on its side run down it: their ink is measured
    // across them, on the page turned to read them across, as the reading does.
    const bool sideways = rapidPageIsSideways(mapBoxes);
    const QImage across = sideways ? rapidTurnedImage(page, 1) : page;
    const QTransform turn = rapidTurnTransform(page.size(), sideways ? 1 : 0);
    QList<QRect> boxes;
    QList<int> bands;
    for (const QRect &box : std::as_const(mapBoxes)) {
        const QRect measured = turn.mapRect(QRectF(box)).toAlignedRect().intersected(across.rect());
        const int band = rapidLineInkHeight(across, background, measured);
        if (band <= 0 || pieceOfLargerGlyph(across, background, measured) || solidPicture(across, background, measured))
            continue;
        boxes << box.translated(-margin, -margin).intersected(argb32.rect());
        bands << band;
    }
    if (bands.isEmpty())
        return {};
    const int median = rapidMedian(bands);
    QList<QRect> lines;
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        if (bands.at(i) >= kMinTextShare * median && bands.at(i) <= kMaxTextShare * median && !boxes.at(i).isEmpty())
            lines << boxes.at(i);
    }
    return lines;
}

QList<QRect> lostLines(const QList<QRect> &mapLines, const QList<OcrToken> &tokens)
{
    QList<QRect> lost;
    // The lines of a page on its side run down it and hold their tokens side
    // by side in their columns: they are measured turned across.
    const QTransform across = rapidPageIsSideways(mapLines) ? QTransform(0, 1, 1, 0, 0, 0) : QTransform();
    for (const QRect &line : mapLines) {
        const QRectF band = across.mapRect(QRectF(line));
        const bool bit = band.width() <= kGlyphBitLength * band.height();
        const bool found = std::any_of(tokens.cbegin(), tokens.cend(), [&](const OcrToken &t) {
            const QRectF box = across.mapRect(t.boundingBox);
            const double middle = box.center().y();
            const bool inRows = middle >= band.top() && middle <= band.bottom();
            const bool bitOfGlyph = bit && band.top() >= box.top() && band.bottom() <= box.bottom();
            return box.intersects(band) && (inRows || bitOfGlyph);
        });
        if (!found)
            lost << line;
    }
    return lost;
}

int tokensOverTheOneBefore(const QList<OcrToken> &tokens)
{
    QMap<int, QList<OcrToken>> lines;
    for (const OcrToken &t : tokens)
        lines[t.lineIndex].append(t);
    int over = 0;
    for (const QList<OcrToken> &line : std::as_const(lines)) {
        const QList<OcrToken> level = kelopane::host::ocrLevelLine(line);
        for (qsizetype i = 1; i < level.size(); ++i) {
            const QRectF &box = level.at(i).boundingBox;
            const QRectF &before = level.at(i - 1).boundingBox;
            const double sharedRows = std::min(box.bottom(), before.bottom()) - std::max(box.top(), before.top());
            over += box.left() < before.right() - kTouching
                    && sharedRows >= kSideBySideRows * std::min(box.height(), before.height());
        }
    }
    return over;
}

} // namespace bench_lost_lines
