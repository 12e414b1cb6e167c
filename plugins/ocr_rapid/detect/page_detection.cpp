#include "detect/page_detection.h"

#include "detect/line_overlaps.h"
#include "detect/margin.h"
#include "detect/sparse_map.h"
#include "detect/tiles.h"
#include "engine/engine.h"
#include "error_message.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// Wide enough that every pixel a tile keeps has 64 pixels of context.
constexpr int kTileOverlap = 128;
// Text at least this many map pixels high reads as well from the whole page
// as from tiles.
constexpr double kReliableTextHeight = 8.0;
// About the box of 60-pixel text: what a tile, which keeps half its overlap
// as context around a seam, no longer sees whole.
constexpr double kLargeLineThickness = 96.0;
// Ink this far from every edge is detected whole without a margin. A margin
// there would gain nothing and still change detection's map a little, and a
// box edge that moves by a pixel or two can change how its line reads.
constexpr int kEdgeClearance = 16;

int longerSide(const QSize &size)
{
    return std::max(size.width(), size.height());
}

// The whole page at the scale that brings the image itself within the cap,
// as detection alone would read it, so its margin adds to the input; an image
// within the cap is read at full resolution. The padded page is let go once
// its input is made, before the network's activations take their memory: on
// a large scan each is as large as the image.
bool detectWholePage(RapidDetModel *detector, const RapidPageLayout &layout, QList<RapidTextLine> *lines,
                     double *scale, QString *error)
{
    const QSize page = layout.pageSize;
    const double ratio = rapidDetScale(longerSide(layout.imageSize));
    const QSize inputSize(rapidRoundedToDetStride(page.width() * ratio), rapidRoundedToDetStride(page.height() * ratio));
    // Without a margin the page is the image itself, shared rather than copied.
    QImage padded = rapidPaddedPage(layout.image, layout.margin, layout.background);
    if (padded.isNull())
        return fail(error, u"detection input image is empty"_s);
    QList<float> input = rapidDetInputTensor(rapidScaledArgb32(padded, inputSize));
    padded = QImage();
    RapidDetMap map;
    if (!detector->probabilityMap(input, inputSize, &map, error))
        return false;
    *scale = double(page.width()) / map.width;
    *lines = rapidTextLines(map, *scale, double(page.height()) / map.height, page);
    return true;
}

// One map of the page stitched from the inked tiles, each within the cap, so
// that detection reads it without shrinking it; only one tile's tensor exists
// at a time. The tiles of a row own the same band of the page's rows, which
// is stitched whole and then kept sparse: only one band of the map is ever
// whole, a seventh of a large scan's.
bool detectTiledLines(RapidDetModel *detector, const RapidPageLayout &layout, const QList<RapidDetTile> &tiles,
                      const QList<bool> &inked, QList<RapidTextLine> *lines, QString *error)
{
    RapidSparseDetMap pageMap(layout.pageSize.width(), layout.pageSize.height());
    RapidDetMap band;
    int bandTop = -1;
    const auto keepBand = [&] {
        if (band.height > 0)
            pageMap.appendRows(band.values.constData(), band.height);
    };
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        const RapidDetTile &tile = tiles.at(i);
        const int top = tile.owned.top();
        if (top != bandTop) {
            keepBand();
            bandTop = top;
            band.width = pageMap.width();
            band.height = std::min(tile.owned.bottom() + 1, pageMap.height()) - top;
            band.values.fill(0.0f, qsizetype(band.width) * std::max(band.height, 0));
        }
        if (!inked.at(i))
            continue;
        RapidDetMap tileMap;
        if (!detector->probabilityMap(rapidPageRegion(layout, tile.rect), tile.rect.size(), &tileMap, error))
            return false;
        if (tileMap.width != tile.rect.width() || tileMap.height != tile.rect.height())
            return fail(error, u"detection output size mismatch"_s);
        stitchRapidDetTile(tileMap, {tile.rect.translated(0, -top), tile.owned.translated(0, -top)}, &band);
    }
    keepBand();
    *lines = rapidTextLines(pageMap, layout.pageSize);
    return true;
}

// The lines of the inked full-resolution tiles merged with those of the
// whole page.
bool mergeTileLines(RapidDetModel *detector, const QList<RapidTextLine> &wholeLines, double scale,
                    RapidPageLayout *layout, QString *error)
{
    const QImage &image = layout->image;
    QList<QRect> readBoxes;
    for (const RapidTextLine &line : std::as_const(wholeLines)) {
        if (rapidLineInkHeight(image, layout->background, line.box, layout->margin) >= kReliableTextHeight * scale)
            readBoxes.append(line.box);
    }
    const QList<RapidDetTile> tiles = rapidPageTiles(layout->pageSize);
    if (!rapidTilesWithInk(image, layout->background, tiles, readBoxes, layout->margin).contains(true))
        return true;
    const QList<bool> inked = rapidTilesWithInk(image, layout->background, tiles, {}, layout->margin);
    QList<RapidTextLine> tileLines;
    if (!detectTiledLines(detector, *layout, tiles, inked, &tileLines, error))
        return false;
    layout->lines = mergeRapidTextLines(tileLines, wholeLines, kLargeLineThickness);
    return true;
}

} // namespace

bool detectRapidPageLayout(RapidDetModel *detector, const QImage &argb32, RapidPageLayout *layout, QString *error)
{
    *layout = RapidPageLayout();
    if (argb32.isNull())
        return fail(error, u"detection input image is empty"_s);
    layout->imageSize = argb32.size();
    layout->background = rapidPageBackground(argb32);
    // A blank page, as an empty selection gives, needs no inference.
    if (rapidPageIsFlat(argb32, layout->background))
        return true;
    layout->margin = rapidDetectionMargin(argb32, layout->background);
    layout->image = argb32;
    layout->pageSize = rapidPaddedSize(argb32.size(), layout->margin);

    // The whole padded page lives only while the whole-page pass makes its
    // input: the tiles take their pixels from the image.
    QList<RapidTextLine> wholeLines;
    double scale = 1.0;
    if (!detectWholePage(detector, *layout, &wholeLines, &scale, error))
        return false;
    layout->lines = wholeLines;
    if (longerSide(argb32.size()) > kRapidDetMaxSide && !mergeTileLines(detector, wholeLines, scale, layout, error))
        return false;
    partRapidOverlappingLines(argb32, layout->margin, layout->background, &layout->lines);
    return true;
}

int rapidDetectionMargin(const QImage &argb32, QRgb background)
{
    return rapidInkNearEdge(argb32, background, kEdgeClearance) ? rapidPageMargin(argb32.size()) : 0;
}

QList<RapidDetTile> rapidPageTiles(const QSize &pageSize)
{
    return rapidDetTiles(pageSize, kRapidDetMaxSide, kTileOverlap);
}

QImage rapidPageRegion(const RapidPageLayout &layout, const QRect &rect)
{
    return rapidPaddedRegion(layout.image, layout.margin, layout.background, rect);
}

} // namespace kelopane::ocr_rapid
