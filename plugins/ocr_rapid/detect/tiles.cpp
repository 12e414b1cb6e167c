#include "detect/tiles.h"

#include "detect/margin.h"
#include "engine/engine.h"

#include <algorithm>
#include <vector>

namespace kelopane::ocr_rapid {

namespace {

struct Span
{
    int start = 0;
    int length = 0;
    int ownedStart = 0;
    int ownedEnd = 0;
};

// Side, in pixels, of the cells in which ink is looked for: a tile with ink
// in any cell it touches is read.
constexpr int kCell = 16;
// Share of a box's rows, at its top and at its bottom, in which ink of the
// lines above and below (descenders, accents) may stand beside the line's
// own band. Pinned by tst_rapid_tiles lineInkHeight "descenders of the line
// above" and "two lines".
constexpr double kNeighbourShare = 0.2;

// Spans of equal length along one side, the first at 0 and the last ending at
// the side's end, spread evenly in between.
QList<Span> spans(int side, int maxSide, int overlap)
{
    const int count = side <= maxSide ? 1 : (side - overlap + (maxSide - overlap) - 1) / (maxSide - overlap);
    const int length = count == 1
        ? side
        : std::min(maxSide, rapidRoundedUpToDetStride((side + (count - 1) * overlap + count - 1) / count));
    QList<Span> result;
    for (int i = 0; i < count; ++i) {
        Span span;
        span.start = count == 1 ? 0 : int(qint64(i) * (side - length) / (count - 1));
        span.length = length;
        result.append(span);
    }
    for (int i = 0; i < count; ++i) {
        result[i].ownedStart = i == 0 ? 0 : result[i - 1].ownedEnd;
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

QList<bool> rapidTilesWithInk(const QImage &argb32, QRgb background, const QList<RapidDetTile> &tiles,
                              const QList<QRect> &readBoxes, int margin)
{
    // The margin is background, never ink: only the image's own pixels are looked at.
    const int w = argb32.width();
    const int h = argb32.height();
    const QRect image(margin, margin, w, h);
    std::vector<unsigned char> read(size_t(w) * size_t(h), 0);
    for (const QRect &box : readBoxes) {
        const QRect r = box.intersected(image).translated(-margin, -margin);
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(read.begin() + qsizetype(y) * w + r.left(), r.width(), 1);
    }
    const QSize page = rapidPaddedSize(argb32.size(), margin);
    const int cellsX = (page.width() + kCell - 1) / kCell;
    std::vector<unsigned char> unread(size_t(cellsX) * size_t((page.height() + kCell - 1) / kCell), 0);
    for (int y = 0; y < h; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(argb32.constScanLine(y));
        const unsigned char *readRow = read.data() + qsizetype(y) * w;
        const size_t cellRow = size_t((y + margin) / kCell) * cellsX;
        for (int x = 0; x < w; ++x) {
            if (!readRow[x] && rapidIsInk(row[x], background))
                unread[cellRow + (x + margin) / kCell] = 1;
        }
    }
    QList<bool> result;
    for (const RapidDetTile &tile : tiles) {
        bool found = false;
        for (int cy = tile.rect.top() / kCell; !found && cy <= tile.rect.bottom() / kCell; ++cy) {
            for (int cx = tile.rect.left() / kCell; !found && cx <= tile.rect.right() / kCell; ++cx)
                found = unread[size_t(cy) * cellsX + cx];
        }
        result.append(found);
    }
    return result;
}

int rapidLineInkHeight(const QImage &argb32, QRgb background, const QRect &box, int margin)
{
    const QRect r = box.intersected(QRect(QPoint(0, 0), rapidPaddedSize(argb32.size(), margin)));
    const QRect columns = r.intersected(QRect(margin, r.top(), argb32.width(), r.height())).translated(-margin, 0);
    QList<bool> inkRows;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const int imageY = y - margin;
        if (imageY < 0 || imageY >= argb32.height() || columns.isEmpty()) {
            inkRows.append(false);
            continue;
        }
        const QRgb *row = reinterpret_cast<const QRgb *>(argb32.constScanLine(imageY));
        inkRows.append(std::any_of(row + columns.left(), row + columns.right() + 1,
                                   [background](QRgb pixel) { return rapidIsInk(pixel, background); }));
    }
    int bandStart = 0, bandLength = 0;
    for (int y = 0; y < inkRows.size();) {
        int end = y;
        while (end < inkRows.size() && inkRows[end])
            ++end;
        if (end - y > bandLength) {
            bandStart = y;
            bandLength = end - y;
        }
        y = end + 1;
    }
    const int edge = int(inkRows.size() * kNeighbourShare);
    for (int y = edge; y < inkRows.size() - edge; ++y) {
        if (inkRows[y] && (y < bandStart || y >= bandStart + bandLength))
            return 0;
    }
    return bandLength;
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
