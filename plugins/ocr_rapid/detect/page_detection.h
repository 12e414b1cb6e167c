#pragma once

#include "detect/det_model.h"
#include "detect/text_lines.h"
#include "detect/tiles.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRgb>

namespace kelopane::ocr_rapid {

// The text lines of one image and what reading them needs. Lines are in
// pixels of the padded page, where the image starts at (margin, margin).
// Reading boxes, one per line, are the lines turned back by the page's tilt
// and enclosed in axis-aligned rectangles of image pixels: the layout orders
// them as it orders the boxes of a level page. A page without
// tilt has the lines' boxes, clipped to the image, as reading boxes.
struct RapidPageLayout
{
    // The ARGB32 image; the padded page, of pageSize, holds it at (margin,
    // margin) on its background. Only parts of the padded page are made
    // (rapidPageRegion): on a large scan the whole is over a hundred megabytes.
    QImage image;
    QSize pageSize;
    QRgb background = 0;
    int margin = 0;
    QSize imageSize;
    double tilt = 0.0;
    QList<RapidTextLine> lines;
    QList<QRect> readingBoxes;
    // For a line that opens with a drop cap, keyed by the line's box: the
    // rectangle of the cap's ink, both in pixels of the padded page.
    QHash<QRect, QRect> dropCaps;
};

// Detects the lines of an ARGB32 image: on the page as a whole, padded by a
// margin when ink comes near an edge (and only rounded up otherwise), and,
// when the image's longer side is over the detection cap, also in tiles at
// full resolution, with the lines of both passes merged; lines of one text
// line whose boxes overlap at their ends are parted. Tilt and reading boxes
// are left to the reading frame.
bool detectRapidPageLayout(RapidDetModel *detector, const QImage &argb32, RapidPageLayout *layout, QString *error);

// The margin detection pads an ARGB32 image with: a border where its ink comes
// near an edge, none otherwise.
int rapidDetectionMargin(const QImage &argb32, QRgb background);

// The full-resolution tiles in which a padded page of pageSize is detected
// when it is over the detection cap.
QList<RapidDetTile> rapidPageTiles(const QSize &pageSize);

// The part rect of the layout's padded page, as QImage::copy of it would give.
QImage rapidPageRegion(const RapidPageLayout &layout, const QRect &rect);

} // namespace kelopane::ocr_rapid
