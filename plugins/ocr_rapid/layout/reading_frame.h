#pragma once

#include "detect/detect.h"

#include <QList>
#include <QRect>
#include <QTransform>

namespace kelopane::ocr_rapid {

// The page's tilt from its lines: the median angle of the turned lines when
// they are at least half of the lines, 0 otherwise.
double rapidPageTilt(const QList<RapidTextLine> &lines);

// Fills tilt and the reading boxes from the lines; lines that lie wholly in
// the margin are dropped.
void setRapidReadingBoxes(RapidPageLayout *layout);

// Maps image pixels into the frame in which the page's lines are level.
QTransform rapidReadingFrame(const RapidPageLayout &layout);

// The line's box clipped to the image, in image pixels.
QRect rapidLineBoxInImage(const RapidPageLayout &layout, const RapidTextLine &line);

} // namespace kelopane::ocr_rapid
