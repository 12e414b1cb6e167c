#pragma once

#include "plugin/provider_interfaces.h"

#include <QImage>
#include <QList>

namespace kelopane::code_scan_zxing {

// The reads tried, in order, after the plain read of the Qt gray image found nothing.
// Measured on generated photographed-like codes: the two thresholds find
// most, and their agreement lets linear codes through; tryHarder on the
// small-window and colour reads added cost and misread-like phantoms but no reads.
enum class ScanPass {
    Plain,                 // the Qt gray conversion, as every scan reads first
    ColourLuminance,       // the library's own luminance from the 32-bit pixels, tryHarder off
    GammaThreshold,        // gamma 0.5, then a 61 px local threshold
    GammaThresholdSmall,   // gamma 0.5, then a 31 px local threshold, tryHarder off
    Upscale,               // the gray image at twice the size, smoothly scaled; small images only
};

// The further passes in the order they are tried.
QList<ScanPass> laterScanPasses();

// One read of the image as the pass prepares it, points in the image's own
// coordinates; blank texts are left out. Empty when the pass does not apply
// (colour luminance of a gray image, an upscale beyond its size limit).
QList<plugin::CodeScanResult> readScanPass(const QImage &image, const QImage &gray, ScanPass pass);

// True for codes whose text the library returns only after error correction
// (QR, Data Matrix, Aztec, PDF417, MaxiCode and kin).
bool isErrorCorrectedFormat(const QString &format);

// What a later pass may return given the later passes before it: its
// error-corrected codes at once, any other code only when one of the earlier
// later passes gave the same format and text. A check digit alone lets too
// many misreads of a degraded linear code through.
QList<plugin::CodeScanResult> acceptedLaterReads(const QList<QList<plugin::CodeScanResult>> &earlierPasses,
                                                 const QList<plugin::CodeScanResult> &current);

// The further passes in order, stopping at the first with accepted reads.
QList<plugin::CodeScanResult> readLaterPasses(const QImage &image, const QImage &gray);

} // namespace kelopane::code_scan_zxing
