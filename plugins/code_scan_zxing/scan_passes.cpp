#include "scan_passes.h"

#include "code_scan.h"
#include "scan_preparation.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>

namespace kelopane::code_scan_zxing {

namespace {

// A window of about 61 px suits codes in photos of up to a few megapixels;
// the small one keeps the modules of small codes apart.
constexpr int kThresholdWindow = 61;
constexpr int kSmallThresholdWindow = 31;
// The upscale quadruples the pixels to read; beyond VGA size it costs more
// than an image without a code may.
constexpr qsizetype kUpscaleMaxPixels = 350'000;

ZXing::ReaderOptions quickOptions()
{
    ZXing::ReaderOptions options = codeScanReaderOptions();
    options.setTryHarder(false);
    return options;
}

QList<QPointF> cornerPoints(const ZXing::Position &position, qreal factor)
{
    QList<QPointF> points;
    points.reserve(4);
    for (const ZXing::PointI &corner : {position.topLeft(), position.topRight(),
                                        position.bottomRight(), position.bottomLeft()}) {
        const QPointF point(corner.x, corner.y);
        points.append(factor == 1.0 ? point : unscaledPoint(point, factor, factor));
    }
    return points;
}

QList<plugin::CodeScanResult> toResults(const ZXing::Barcodes &symbols, qreal factor)
{
    QList<plugin::CodeScanResult> results;
    for (const ZXing::Barcode &symbol : symbols) {
        plugin::CodeScanResult result;
        result.text = QString::fromStdString(symbol.text());
        if (result.text.trimmed().isEmpty())
            continue;
        result.format = QString::fromStdString(ZXing::ToString(symbol.format()));
        result.points = cornerPoints(symbol.position(), factor);
        results.append(result);
    }
    return results;
}

QList<plugin::CodeScanResult> readGray(const QImage &gray, qreal factor,
                                       const ZXing::ReaderOptions &options = codeScanReaderOptions())
{
    // The view points into the gray image, which stays alive until reading ends.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()), 1);
    return toResults(ZXing::ReadBarcodes(view, options), factor);
}

QList<plugin::CodeScanResult> readColourLuminance(const QImage &image)
{
    if (image.isGrayscale())
        return {};
    // RGB32 and ARGB32 hold B, G, R, A bytes on a little-endian machine.
    const QImage colour = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                        : QImage::Format_RGB32);
    const ZXing::ImageFormat format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ZXing::ImageFormat::BGRA
                                                                                  : ZXing::ImageFormat::ARGB;
    const ZXing::ImageView view(colour.constBits(), colour.width(), colour.height(), format,
                                int(colour.bytesPerLine()), 4);
    return toResults(ZXing::ReadBarcodes(view, quickOptions()), 1.0);
}

QList<plugin::CodeScanResult> readGammaThreshold(const QImage &gray, int window,
                                                 const ZXing::ReaderOptions &options)
{
    // The one working buffer: gamma and threshold are applied to it in place.
    QImage work = gray.copy();
    gammaLocalThreshold(&work, window);
    return readGray(work, 1.0, options);
}

QList<plugin::CodeScanResult> readUpscaled(const QImage &gray)
{
    if (qsizetype(gray.width()) * gray.height() > kUpscaleMaxPixels
        || 2 * std::max(gray.width(), gray.height()) > kMaxReadSide)
        return {};
    QImage large = gray.scaled(gray.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (large.format() != QImage::Format_Grayscale8)
        large = large.convertToFormat(QImage::Format_Grayscale8);
    return readGray(large, 2.0);
}

} // namespace

QList<ScanPass> laterScanPasses()
{
    return {ScanPass::ColourLuminance, ScanPass::GammaThreshold, ScanPass::GammaThresholdSmall,
            ScanPass::Upscale};
}

QList<plugin::CodeScanResult> readScanPass(const QImage &image, const QImage &gray, ScanPass pass)
{
    switch (pass) {
    case ScanPass::Plain:
        return readGray(gray, 1.0);
    case ScanPass::ColourLuminance:
        return readColourLuminance(image);
    case ScanPass::GammaThreshold:
        return readGammaThreshold(gray, kThresholdWindow, codeScanReaderOptions());
    case ScanPass::GammaThresholdSmall:
        return readGammaThreshold(gray, kSmallThresholdWindow, quickOptions());
    case ScanPass::Upscale:
        return readUpscaled(gray);
    }
    return {};
}

bool isErrorCorrectedFormat(const QString &format)
{
    const ZXing::BarcodeFormat parsed = ZXing::BarcodeFormatFromString(format.toStdString());
    return parsed != ZXing::BarcodeFormat::None
        && ZXing::BarcodeFormats(ZXing::BarcodeFormat::MatrixCodes).testFlag(parsed);
}

QList<plugin::CodeScanResult> acceptedLaterReads(const QList<QList<plugin::CodeScanResult>> &earlierPasses,
                                                 const QList<plugin::CodeScanResult> &current)
{
    const auto seenBefore = [&earlierPasses](const plugin::CodeScanResult &read) {
        for (const QList<plugin::CodeScanResult> &pass : earlierPasses)
            for (const plugin::CodeScanResult &earlier : pass)
                if (earlier.format == read.format && earlier.text == read.text)
                    return true;
        return false;
    };
    QList<plugin::CodeScanResult> accepted;
    for (const plugin::CodeScanResult &read : current)
        if (isErrorCorrectedFormat(read.format) || seenBefore(read))
            accepted.append(read);
    return accepted;
}

QList<plugin::CodeScanResult> readLaterPasses(const QImage &image, const QImage &gray)
{
    QList<QList<plugin::CodeScanResult>> earlier;
    for (const ScanPass pass : laterScanPasses()) {
        const QList<plugin::CodeScanResult> reads = readScanPass(image, gray, pass);
        const QList<plugin::CodeScanResult> accepted = acceptedLaterReads(earlier, reads);
        if (!accepted.isEmpty())
            return accepted;
        earlier.append(reads);
    }
    return {};
}

} // namespace kelopane::code_scan_zxing
