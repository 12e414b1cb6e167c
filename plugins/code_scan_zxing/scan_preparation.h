#pragma once

#include <QImage>
#include <QPointF>

namespace kelopane::code_scan_zxing {

// Applies the gamma (0.5 brightens dark areas, 2 darkens light ones) and then
// sets each pixel black or white against the mean of the square window around
// it, in place. A large window keeps a code's modules together under shading
// that a smaller one splits.
void gammaLocalThreshold(QImage *gray, int window, qreal gamma = 0.5);

// True when some pixel is more than half transparent: such an image is meant
// to be seen over a background, where the gray conversion turns it black.
bool hasTransparentArea(const QImage &image);

// The image drawn over white, as 8-bit gray.
QImage grayOverWhite(const QImage &image);

// Maps a point found on an image scaled by factor (both axes) back into the
// image it was made from, pixel centre to pixel centre.
QPointF unscaledPoint(QPointF point, qreal xFactor, qreal yFactor);

} // namespace kelopane::code_scan_zxing
