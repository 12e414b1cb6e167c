#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QSize>

namespace kelopane::ocr_rapid {

// The colour around the page's content: per channel, the median of the pixels
// of its outer rows and columns, opaque. Ink is measured against it
// (rapidIsInk).
QRgb rapidPageBackground(const QImage &argb32);

// True when no pixel differs from the background by more than a trace of
// noise in any channel: the page holds nothing detection could find.
bool rapidPageIsFlat(const QImage &argb32, QRgb background);

// True when ink lies within distance pixels of an edge of the image.
bool rapidInkNearEdge(const QImage &argb32, QRgb background, int distance);

// Border that gives text touching an edge the context detection needs: half
// the shorter side, within 16 to 64 pixels.
int rapidPageMargin(const QSize &imageSize);

// The page at (margin, margin) on a canvas of the background colour, at least
// margin wider on every side and with sides rounded up to multiples of 32.
QImage rapidPaddedPage(const QImage &argb32, int margin, QRgb background);
QSize rapidPaddedSize(const QSize &imageSize, int margin);

// The part rect of the padded page, as QImage::copy would give it: without
// making the whole, which on a large scan is over a hundred megabytes.
QImage rapidPaddedRegion(const QImage &argb32, int margin, QRgb background, const QRect &rect);

} // namespace kelopane::ocr_rapid
