#pragma once

#include <QImage>
#include <QPointF>

namespace kelopane::code_scan_zxing {

// Brightens dark areas (gamma 0.5) and then sets each pixel black or white
// against the mean of the square window around it, in place. A large window
// keeps a code's modules together under shading that a smaller one splits.
void gammaLocalThreshold(QImage *gray, int window);

// Maps a point found on an image scaled by factor (both axes) back into the
// image it was made from, pixel centre to pixel centre.
QPointF unscaledPoint(QPointF point, qreal xFactor, qreal yFactor);

} // namespace kelopane::code_scan_zxing
