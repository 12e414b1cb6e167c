/*
 * Covers a page with overlapping tiles and joins the maps computed for them into one page map.
 * spans divides each side, rapidDetTiles combines the spans into a grid, and stitchRapidDetTile
 * copies only the part a tile owns. The owned parts adjoin without overlapping, so the order of
 * stitching does not matter.
 */
#include "rapid_det_tiles.h"

#include <algorithm>

namespace kelopane::ocr_rapid {

namespace {

struct Span
{
    int start = 0;
    int length = 0;
    int ownedStart = 0;
    int ownedEnd = 0;
};

int roundUpTo32(int side)
{
    return (side + 31) / 32 * 32;
}

// Spans of equal length along one side, the first at 0 and the last ending at
// the side's end, spread evenly in between.
QList<Span> spans(int side, int maxSide, int overlap)
{
    // The count is rounded up, and overlap must be smaller than maxSide when a side is split. With
    // side 2000, maxSide 960 and overlap 64 there are 3 spans of length 736, starting at 0, 632
    // and 1264.
    const int count = side <= maxSide ? 1 : (side - overlap + (maxSide - overlap) - 1) / (maxSide - overlap);
    const int length = count == 1 ? side : std::min(maxSide, roundUpTo32((side + (count - 1) * overlap + count - 1) / count));
    QList<Span> result;
    for (int i = 0; i < count; ++i) {
        Span span;
        span.start = count == 1 ? 0 : int(qint64(i) * (side - length) / (count - 1));
        span.length = length;
        result.append(span);
    }
    for (int i = 0; i < count; ++i) {
        result[i].ownedStart = i == 0 ? 0 : result[i - 1].ownedEnd;
        // Ownership changes in the middle of the overlap: spans 0 to 736 and 632 to 1368 meet at
        // 684.
        result[i].ownedEnd = i == count - 1 ? side : (result[i + 1].start + result[i].start + length) / 2;
    }
    return result;
}

} // namespace

QList<RapidDetTile> rapidDetTiles(const QSize &pageSize, int maxSide, int overlap)
{
    QList<RapidDetTile> tiles;
    if (pageSize.isEmpty())
        return tiles;
    const QList<Span> columns = spans(pageSize.width(), maxSide, overlap);
    for (const Span &row : spans(pageSize.height(), maxSide, overlap)) {
        for (const Span &column : columns) {
            RapidDetTile tile;
            tile.rect = QRect(column.start, row.start, column.length, row.length);
            tile.owned = QRect(QPoint(column.ownedStart, row.ownedStart), QPoint(column.ownedEnd - 1, row.ownedEnd - 1));
            tiles.append(tile);
        }
    }
    return tiles;
}

void stitchRapidDetTile(const RapidDetMap &tileMap, const RapidDetTile &tile, RapidDetMap *pageMap)
{
    const QRect owned = tile.owned.intersected(QRect(0, 0, pageMap->width, pageMap->height));
    const int dx = owned.left() - tile.rect.left();
    for (int y = owned.top(); y <= owned.bottom(); ++y) {
        const float *from = tileMap.values.constData() + qsizetype(y - tile.rect.top()) * tileMap.width + dx;
        float *to = pageMap->values.data() + qsizetype(y) * pageMap->width + owned.left();
        std::copy(from, from + owned.width(), to);
    }
}

} // namespace kelopane::ocr_rapid
