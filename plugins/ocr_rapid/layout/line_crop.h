#pragma once

#include "detect/detect.h"

#include <QImage>
#include <QRgb>

namespace kelopane::ocr_rapid {

// The line as the recogniser reads it, in ARGB32 like the page: its box cut
// from the ARGB32 page, or for a turned line its rectangle turned upright on
// the background colour.
QImage rapidUprightLine(const QImage &page, QRgb background, const RapidTextLine &line);

// The ARGB32 image the recogniser reads for a reading box: the line's box cut
// from the padded page with its drop cap drawn in, or for a turned line its
// rectangle turned upright.
QImage rapidLineCrop(const RapidPageLayout &layout, const QRect &readingBox);

// The same crop with one more row of the page above and below it, so that a
// stroke at the crop's edge shows whether it runs on past it; rows past the
// padded page are transparent. Null for a line with a drop cap drawn in.
QImage rapidLineCropWithRowsAround(const RapidPageLayout &layout, const QRect &readingBox);

} // namespace kelopane::ocr_rapid
