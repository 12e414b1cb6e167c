#pragma once

#include "detect/det_model.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QRgb>
#include <QSize>

namespace kelopane::ocr_rapid {

// A part of the page detected on its own at full resolution. The tile reads
// rect; its map is kept only for owned, so that every page pixel comes from
// the one tile in which it lies farthest from a seam.
struct RapidDetTile
{
    QRect rect;
    QRect owned;
};

// Tiles covering a page whose sides are multiples of 32: each side at most
// maxSide (a multiple of 32) and itself a multiple of 32, neighbours
// overlapping by at least overlap, the owned parts splitting each overlap in
// the middle. Row by row, left to right.
QList<RapidDetTile> rapidDetTiles(const QSize &pageSize, int maxSide, int overlap);

// For each tile, whether it holds ink (pixels far from the background colour)
// outside readBoxes. The tiles and boxes lie on the page that detection pads
// the image into (rapidPaddedSize), read here without a padded copy.
QList<bool> rapidTilesWithInk(const QImage &argb32, QRgb background, const QList<RapidDetTile> &tiles,
                              const QList<QRect> &readBoxes, int margin = 0);

// The height of the band of rows that holds the ink of box, the height of the
// text of a single line; 0 when the ink forms more than one band, apart from
// bits of the neighbouring lines near its top and bottom, or there is none.
// The box lies on the page padded by margin, as for rapidTilesWithInk.
int rapidLineInkHeight(const QImage &argb32, QRgb background, const QRect &box, int margin = 0);

// Copies the owned part of a tile's map into the page's map.
void stitchRapidDetTile(const RapidDetMap &tileMap, const RapidDetTile &tile, RapidDetMap *pageMap);

} // namespace kelopane::ocr_rapid
