/*
 * Entry point of the ZXing code scan, with the size limit, the reader options and the exception
 * guard around it. An image is turned to gray, scaled down first if a side is too long for the
 * library, and read plainly; the later passes follow only if that finds nothing. Points found in a
 * scaled image are mapped back before they are returned.
 */
#include "code_scan.h"

#include "error_message.h"
#include "scan_passes.h"
#include "scan_preparation.h"

#include <algorithm>
#include <exception>
#include <new>

using namespace Qt::StringLiterals;

namespace kelopane::code_scan_zxing {

namespace {

// Scaled down by more, modules of one or two pixels would blur into their
// neighbours; such an image is refused instead.
constexpr qreal kMinReadScale = 0.5;

// The factors are scaled size over original size. The mapping goes by pixel centres: at factor
// 0.5, coordinate 10 becomes 10.5 / 0.5 - 0.5 = 20.5.
void mapPoints(QList<plugin::CodeScanResult> *results, qreal xFactor, qreal yFactor)
{
    for (plugin::CodeScanResult &result : *results)
        for (QPointF &point : result.points)
            point = unscaledPoint(point, xFactor, yFactor);
}

// The image goes along with its gray copy because some later passes need its colours or
// transparency.
QList<plugin::CodeScanResult> readImage(const QImage &image, const QImage &gray)
{
    const QList<plugin::CodeScanResult> plain = readScanPass(image, gray, ScanPass::Plain);
    if (!plain.isEmpty())
        return plain;
    return readLaterPasses(image, gray);
}

bool scanWithinLimits(const QImage &image, QList<plugin::CodeScanResult> *results, QString *error)
{
    const int longest = std::max(image.width(), image.height());
    if (longest <= kMaxReadSide) {
        const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
        // A null image has sides of 0, so it takes this branch and is turned away here, its
        // conversion being null too.
        if (gray.isNull())
            return fail(error, u"cannot load image for code scan"_s);
        *results = readImage(image, gray);
        return true;
    }

    // A longest side of 100000 gives about 0.66 and is read; 140000 gives about 0.47 and is
    // refused.
    const qreal scale = qreal(kMaxReadSide) / longest;
    if (scale < kMinReadScale)
        return fail(error, u"image too large for code scan: %1x%2"_s.arg(image.width()).arg(image.height()));
    // Rounding down keeps the long side within the limit, and the minimum of 1 keeps a very thin
    // image from losing a side: 100000x1 would otherwise get height 0.
    const QSize size(std::max(1, int(image.width() * scale)), std::max(1, int(image.height() * scale)));
    const QImage smaller = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage gray = smaller.convertToFormat(QImage::Format_Grayscale8);
    if (gray.isNull())
        return fail(error, u"cannot load image for code scan"_s);
    *results = readImage(smaller, gray);
    // The factors come from the rounded size, not from scale, since the axes can differ: for
    // 100000x1 the height factor is 1.
    mapPoints(results, qreal(size.width()) / image.width(), qreal(size.height()) / image.height());
    return true;
}

} // namespace

ZXing::ReaderOptions codeScanReaderOptions()
{
    // validateCode39CheckSum, validateITFCheckSum and returnCodabarStartEnd keep the
    // library's defaults (off, off, on): their setters are deprecated.
    ZXing::ReaderOptions options;
    // An empty format set makes the library look for all the formats it supports.
    options.setFormats(ZXing::BarcodeFormats{})
        .setTryHarder(true)
        .setTryRotate(true)
        .setTryInvert(true)
        .setTryDownscale(true)
        .setIsPure(false)
        .setTryCode39ExtendedMode(true)
        .setReturnErrors(false)
        .setDownscaleFactor(3)
        .setDownscaleThreshold(500)
        .setEanAddOnSymbol(ZXing::EanAddOnSymbol::Ignore)
        .setBinarizer(ZXing::Binarizer::LocalAverage)
        .setTextMode(ZXing::TextMode::HRI)
        .setCharacterSet(ZXing::CharacterSet::Unknown)
        .setMinLineCount(2)
        .setMaxNumberOfSymbols(255);
    return options;
}

bool scanCodes(const QImage &image, QList<plugin::CodeScanResult> *results, QString *error)
{
    if (!results)
        return fail(error, u"code scan output target is missing"_s);
    // Cleared before the scan, so that a failed one leaves no results of an earlier call behind.
    results->clear();
    return guardCodeScan([&] { return scanWithinLimits(image, results, error); }, results, error);
}

bool guardCodeScan(const std::function<bool()> &call, QList<plugin::CodeScanResult> *results, QString *error)
{
    try {
        // bad_alloc derives from std::exception, so its handler has to come first to give its own
        // message.
        return call();
    } catch (const std::bad_alloc &) {
        setError(error, u"out of memory during code scan"_s);
    } catch (const std::exception &e) {
        setError(error, u"code scan failed: %1"_s.arg(QString::fromUtf8(e.what())));
    } catch (...) {
        setError(error, u"code scan failed: unknown exception"_s);
    }
    // The call may have stored results before it threw; a caller without a list may pass null.
    if (results)
        results->clear();
    return false;
}

} // namespace kelopane::code_scan_zxing
