#include "detect/page_detection.h"

#include "error_message.h"
#include "detect/tiles.h"
#include "layout/drop_caps.h"
#include "layout/line_crop.h"
#include "detect/margin.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

constexpr int kDetectionCap = 960;
// Wide enough that every pixel a tile keeps has 64 pixels of context.
constexpr int kTileOverlap = 128;
// Text at least this many map pixels high reads as well from the whole page
// as from tiles.
constexpr double kReliableTextHeight = 8.0;
// About the box of 60-pixel text: what a tile, which keeps half its overlap
// as context around a seam, no longer sees whole.
constexpr double kLargeLineThickness = 96.0;
constexpr double kMinElongation = 2.0;
// Ink this far from every edge is detected whole without a margin. A margin
// there would gain nothing and still change detection's map a little, and a
// box edge that moves by a pixel or two can change how its line reads.
constexpr int kEdgeClearance = 16;

int longerSide(const QSize &size)
{
    return std::max(size.width(), size.height());
}

int roundToMultipleOf32(double side)
{
    return std::max(32, 32 * int(std::round(side / 32.0)));
}

// The whole page at the scale that brings the image itself within the cap,
// as detection alone would read it, so its margin adds to the input; an image
// within the cap is read at full resolution.
bool detectWholePage(RapidDetModel *detector, const RapidPageLayout &layout, QList<RapidTextLine> *lines,
                     double *scale, QString *error)
{
    const double ratio = std::min(1.0, double(kDetectionCap) / longerSide(layout.imageSize));
    const QSize inputSize(roundToMultipleOf32(layout.page.width() * ratio),
                          roundToMultipleOf32(layout.page.height() * ratio));
    RapidDetMap map;
    if (!detector->probabilityMap(layout.page, inputSize, &map, error))
        return false;
    *scale = double(layout.page.width()) / map.width;
    *lines = rapidTextLines(map, *scale, double(layout.page.height()) / map.height, layout.page.size());
    return true;
}

// One map of the page stitched from tiles, each within the cap, so that
// detection reads it without shrinking it; only one tile's tensor exists at a
// time. Nothing is done when the whole page pass read all ink already; tiles
// without ink are left out, as nothing can be found in them.
bool detectTiledLines(RapidDetModel *detector, const RapidPageLayout &layout, const QList<QRect> &readBoxes,
                      QList<RapidTextLine> *lines, QString *error)
{
    const QList<RapidDetTile> tiles = rapidDetTiles(layout.page.size(), kDetectionCap, kTileOverlap);
    if (!rapidTilesWithInk(layout.page, layout.background, tiles, readBoxes).contains(true))
        return true;
    const QList<bool> inked = rapidTilesWithInk(layout.page, layout.background, tiles, {});
    RapidDetMap pageMap;
    pageMap.width = layout.page.width();
    pageMap.height = layout.page.height();
    pageMap.values = QList<float>(qsizetype(pageMap.width) * pageMap.height, 0.0f);
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        if (!inked.at(i))
            continue;
        const RapidDetTile &tile = tiles.at(i);
        RapidDetMap tileMap;
        if (!detector->probabilityMap(layout.page.copy(tile.rect), tile.rect.size(), &tileMap, error))
            return false;
        if (tileMap.width != tile.rect.width() || tileMap.height != tile.rect.height())
            return fail(error, u"detection output size mismatch"_s);
        stitchRapidDetTile(tileMap, tile, &pageMap);
    }
    *lines = rapidTextLines(pageMap, 1.0, 1.0, layout.page.size());
    return true;
}

// Maps image pixels into the frame in which the page's lines are level.
QTransform toReadingFrame(const RapidPageLayout &layout)
{
    const QPointF pivot = QRectF(QPointF(0, 0), QSizeF(layout.imageSize)).center();
    return QTransform().translate(pivot.x(), pivot.y()).rotate(-layout.tilt).translate(-pivot.x(), -pivot.y());
}

QRect imageRectInPage(const RapidPageLayout &layout)
{
    return QRect(QPoint(layout.margin, layout.margin), layout.imageSize);
}

QRect lineBoxInImage(const RapidPageLayout &layout, const RapidTextLine &line)
{
    return line.box.intersected(imageRectInPage(layout)).translated(-layout.margin, -layout.margin);
}

// The line whose reading box holds the token: tokens span their box's full height.
qsizetype lineOfToken(const RapidPageLayout &layout, const QRectF &token)
{
    qsizetype best = -1;
    double bestOverlap = 0.0;
    for (qsizetype i = 0; i < layout.readingBoxes.size(); ++i) {
        const QRectF box(layout.readingBoxes.at(i));
        if (box.top() != token.top() || box.height() != token.height())
            continue;
        const double overlap = std::min(box.right(), token.right()) - std::max(box.left(), token.left());
        if (best < 0 || overlap > bestOverlap) {
            best = i;
            bestOverlap = overlap;
        }
    }
    return best;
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
    layout->margin = rapidInkNearEdge(argb32, layout->background, kEdgeClearance) ? rapidPageMargin(argb32.size()) : 0;
    layout->page = rapidPaddedPage(argb32, layout->margin, layout->background);

    QList<RapidTextLine> wholeLines;
    double scale = 1.0;
    if (!detectWholePage(detector, *layout, &wholeLines, &scale, error))
        return false;
    layout->lines = wholeLines;
    if (longerSide(argb32.size()) > kDetectionCap) {
        QList<QRect> readBoxes;
        for (const RapidTextLine &line : std::as_const(wholeLines)) {
            if (rapidLineInkHeight(layout->page, layout->background, line.box) >= kReliableTextHeight * scale)
                readBoxes.append(line.box);
        }
        QList<RapidTextLine> tileLines;
        if (!detectTiledLines(detector, *layout, readBoxes, &tileLines, error))
            return false;
        layout->lines = mergeRapidTextLines(tileLines, wholeLines, kLargeLineThickness);
    }
    setRapidReadingBoxes(layout);
    return true;
}

double rapidPageTilt(const QList<RapidTextLine> &lines)
{
    QList<double> angles;
    int candidates = 0;
    for (const RapidTextLine &line : lines) {
        if (line.angle != 0.0)
            angles.append(line.angle);
        if (line.angle != 0.0 || line.size.width() >= kMinElongation * line.size.height())
            ++candidates;
    }
    if (angles.isEmpty() || 2 * angles.size() < candidates)
        return 0.0;
    std::sort(angles.begin(), angles.end());
    return angles.at(angles.size() / 2);
}

void setRapidReadingBoxes(RapidPageLayout *layout)
{
    const QRect image = imageRectInPage(*layout);
    layout->lines.removeIf([&image](const RapidTextLine &line) { return !line.box.intersects(image); });
    layout->tilt = rapidPageTilt(layout->lines);
    layout->readingBoxes.clear();
    const QTransform frame
        = QTransform::fromTranslate(-layout->margin, -layout->margin) * toReadingFrame(*layout);
    for (const RapidTextLine &line : std::as_const(layout->lines)) {
        if (layout->tilt == 0.0)
            layout->readingBoxes.append(lineBoxInImage(*layout, line));
        else
            layout->readingBoxes.append(frame.map(rapidTextLinePolygon(line)).boundingRect().toAlignedRect());
    }
}

QImage rapidLineCrop(const RapidPageLayout &layout, const QRect &readingBox)
{
    const qsizetype index = layout.readingBoxes.indexOf(readingBox);
    if (index < 0)
        return QImage();
    const RapidTextLine &line = layout.lines.at(index);
    const auto cap = layout.dropCaps.constFind(line.box);
    if (cap != layout.dropCaps.cend())
        return rapidCappedLine(layout.page, layout.background, line.box, *cap);
    return rapidUprightLine(layout.page, layout.background, line);
}

void mapRapidTokensToImage(const RapidPageLayout &layout, QList<plugin::OcrToken> *tokens)
{
    if (layout.tilt == 0.0)
        return;
    const QTransform fromFrame = toReadingFrame(layout).inverted();
    for (plugin::OcrToken &token : *tokens) {
        const qsizetype index = lineOfToken(layout, token.boundingBox);
        if (index < 0)
            continue;
        const QRectF lineBox(lineBoxInImage(layout, layout.lines.at(index)));
        const QRectF readingBox(layout.readingBoxes.at(index));
        if (token.boundingBox.left() <= readingBox.left() && token.boundingBox.right() >= readingBox.right())
            token.boundingBox = lineBox;
        else
            token.boundingBox = fromFrame.map(QPolygonF(token.boundingBox)).boundingRect().intersected(lineBox);
    }
}

} // namespace kelopane::ocr_rapid
