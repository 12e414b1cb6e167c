#pragma once

#include "plugin/provider_interfaces.h"

#include <QImage>
#include <QList>

namespace kelopane::code_scan_zxing {

// The reads tried, in order, after the plain read of the Qt gray image found nothing.
// Measured on generated photographed-like codes: the two gamma 0.5 thresholds
// find most, and their agreement lets linear codes through; tryHarder on the
// small-window and colour reads added cost and misread-like phantoms but no reads.
// Measured on real photos: transparent areas over white read codes drawn on
// nothing; the fixed and global-histogram binarizers, the dark-gamma threshold
// and the scaled reads each read EAN, UPC-E or DataBar photos that no other
// pass reads, but only in pairs that agree, and alone give no wrong read there.
enum class ScanPass {
    Plain,                 // the Qt gray conversion, as every scan reads first
    OverWhite,             // the pixels drawn over white; images with transparent areas only
    ColourLuminance,       // the library's own luminance from the 32-bit pixels, tryHarder off
    FixedThreshold,        // the library's fixed mid-gray binarizer; small images only
    GammaThreshold,        // gamma 0.5, then a 61 px local threshold
    GammaThresholdSmall,   // gamma 0.5, then a 31 px local threshold, tryHarder off
    DarkGammaThreshold,    // gamma 2, then a 31 px local threshold; small images only
    SlightUpscale,         // 1.25 times the size, the library's global histogram binarizer; small images only
    Upscale,               // the gray image at twice the size, smoothly scaled; small images only
    UpscaleFixedThreshold, // twice the size, the fixed binarizer; small images only
};

// The further passes in the order they are tried.
QList<ScanPass> laterScanPasses();

// One read of the image as the pass prepares it, points in the image's own
// coordinates; blank texts are left out. Empty when the pass does not apply
// (colour luminance of a gray image, a small-image pass beyond its size
// limit, an opaque image over white).
QList<plugin::CodeScanResult> readScanPass(const QImage &image, const QImage &gray, ScanPass pass);

// True for codes whose text the library returns only after error correction
// (QR, Data Matrix, Aztec, PDF417, MaxiCode and kin).
bool isErrorCorrectedFormat(const QString &format);

// What a later pass may return given the later passes before it: its
// error-corrected codes at once, any other code only when one of the earlier
// later passes gave the same format and text, so any two agreeing passes
// count. A check digit alone lets too many misreads of a degraded linear code
// through.
QList<plugin::CodeScanResult> acceptedLaterReads(const QList<QList<plugin::CodeScanResult>> &earlierPasses,
                                                 const QList<plugin::CodeScanResult> &current);

// The accepted reads of the first further pass that has any, the passes taken
// in order. They are all read, side by side on idle threads of Qt's global pool.
QList<plugin::CodeScanResult> readLaterPasses(const QImage &image, const QImage &gray);

} // namespace kelopane::code_scan_zxing
