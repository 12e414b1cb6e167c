#include "scan_passes.h"

#include "code_scan.h"
#include "scan_preparation.h"
#include "scan_workers.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <vector>

namespace kelopane::code_scan_zxing {

namespace {

// A window of about 61 px suits codes in photos of up to a few megapixels;
// the small one keeps the modules of small codes apart.
constexpr int kThresholdWindow = 61;
constexpr int kSmallThresholdWindow = 31;
// Gamma 0.5 lifts codes out of shade; gamma 2 keeps apart bars that glare
// has lightened (measured on photos of codes on shiny curved packaging).
constexpr qreal kLiftingGamma = 0.5;
constexpr qreal kDarkeningGamma = 2.0;
// The passes for few pixels per module (the upscales, which multiply the
// pixels to read, and the extra binarizers) run up to about VGA size: beyond
// it they cost more than an image without a code may, and modules are larger.
constexpr qsizetype kSmallImageMaxPixels = 350'000;
// Measured on real photos: the global binarizer reads EAN codes of modules
// just over a pixel wide at a quarter more that it misses as they are.
constexpr qreal kSlightUpscale = 1.25;
constexpr qreal kUpscale = 2.0;

ZXing::ReaderOptions quickOptions()
{
    ZXing::ReaderOptions options = codeScanReaderOptions();
    options.setTryHarder(false);
    return options;
}

bool isSmallImage(const QImage &gray)
{
    return qsizetype(gray.width()) * gray.height() <= kSmallImageMaxPixels;
}

ZXing::ReaderOptions binarizerOptions(ZXing::Binarizer binarizer)
{
    ZXing::ReaderOptions options = codeScanReaderOptions();
    options.setBinarizer(binarizer);
    return options;
}

// The factors by which the image read was scaled from the given one, per axis.
struct ReadScale
{
    qreal x = 1.0;
    qreal y = 1.0;
};

QList<QPointF> cornerPoints(const ZXing::Position &position, ReadScale scale)
{
    QList<QPointF> points;
    points.reserve(4);
    for (const ZXing::PointI &corner : {position.topLeft(), position.topRight(),
                                        position.bottomRight(), position.bottomLeft()}) {
        const QPointF point(corner.x, corner.y);
        points.append(scale.x == 1.0 && scale.y == 1.0 ? point : unscaledPoint(point, scale.x, scale.y));
    }
    return points;
}

QList<plugin::CodeScanResult> toResults(const ZXing::Barcodes &symbols, ReadScale scale)
{
    QList<plugin::CodeScanResult> results;
    for (const ZXing::Barcode &symbol : symbols) {
        plugin::CodeScanResult result;
        result.text = QString::fromStdString(symbol.text());
        if (result.text.trimmed().isEmpty())
            continue;
        result.format = QString::fromStdString(ZXing::ToString(symbol.format()));
        result.points = cornerPoints(symbol.position(), scale);
        results.append(result);
    }
    return results;
}

QList<plugin::CodeScanResult> readGray(const QImage &gray, ReadScale scale,
                                       const ZXing::ReaderOptions &options = codeScanReaderOptions())
{
    // The view points into the gray image, which stays alive until reading ends.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()), 1);
    return toResults(ZXing::ReadBarcodes(view, options), scale);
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
    return toResults(ZXing::ReadBarcodes(view, quickOptions()), {});
}

QList<plugin::CodeScanResult> readGammaThreshold(const QImage &gray, int window, qreal gamma,
                                                 const ZXing::ReaderOptions &options)
{
    // The one working buffer: gamma and threshold are applied to it in place.
    QImage work = gray.copy();
    gammaLocalThreshold(&work, window, gamma);
    return readGray(work, {}, options);
}

QList<plugin::CodeScanResult> readOverWhite(const QImage &image)
{
    if (!hasTransparentArea(image))
        return {};
    return readGray(grayOverWhite(image), {});
}

QList<plugin::CodeScanResult> readUpscaled(const QImage &gray, qreal factor,
                                           const ZXing::ReaderOptions &options = codeScanReaderOptions())
{
    const QSize size(qRound(gray.width() * factor), qRound(gray.height() * factor));
    if (!isSmallImage(gray) || std::max(size.width(), size.height()) > kMaxReadSide)
        return {};
    QImage large = gray.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (large.format() != QImage::Format_Grayscale8)
        large = large.convertToFormat(QImage::Format_Grayscale8);
    // The library's own downscaled reads of an upscaled image repeat what the
    // other passes read at the given size.
    ZXing::ReaderOptions upscaled = options;
    upscaled.setTryDownscale(false);
    return readGray(large, {qreal(size.width()) / gray.width(), qreal(size.height()) / gray.height()}, upscaled);
}

} // namespace

QList<ScanPass> laterScanPasses()
{
    return {ScanPass::OverWhite,          ScanPass::ColourLuminance,     ScanPass::FixedThreshold,
            ScanPass::GammaThreshold,     ScanPass::GammaThresholdSmall, ScanPass::DarkGammaThreshold,
            ScanPass::SlightUpscale,      ScanPass::Upscale,             ScanPass::UpscaleFixedThreshold};
}

QList<plugin::CodeScanResult> readScanPass(const QImage &image, const QImage &gray, ScanPass pass)
{
    switch (pass) {
    case ScanPass::Plain:
        return readGray(gray, {});
    case ScanPass::OverWhite:
        return readOverWhite(image);
    case ScanPass::ColourLuminance:
        return readColourLuminance(image);
    case ScanPass::FixedThreshold:
        if (!isSmallImage(gray))
            return {};
        return readGray(gray, {}, binarizerOptions(ZXing::Binarizer::FixedThreshold));
    case ScanPass::GammaThreshold:
        return readGammaThreshold(gray, kThresholdWindow, kLiftingGamma, codeScanReaderOptions());
    case ScanPass::GammaThresholdSmall:
        return readGammaThreshold(gray, kSmallThresholdWindow, kLiftingGamma, quickOptions());
    case ScanPass::DarkGammaThreshold:
        if (!isSmallImage(gray))
            return {};
        return readGammaThreshold(gray, kSmallThresholdWindow, kDarkeningGamma, codeScanReaderOptions());
    case ScanPass::SlightUpscale:
        return readUpscaled(gray, kSlightUpscale, binarizerOptions(ZXing::Binarizer::GlobalHistogram));
    case ScanPass::Upscale:
        return readUpscaled(gray, kUpscale);
    case ScanPass::UpscaleFixedThreshold:
        return readUpscaled(gray, kUpscale, binarizerOptions(ZXing::Binarizer::FixedThreshold));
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
    // Every pass is read, at once where threads are idle; the reads are then
    // taken in order as if read one after another.
    const QList<ScanPass> passes = laterScanPasses();
    std::vector<QList<plugin::CodeScanResult>> reads(size_t(passes.size()));
    forEachIndexOnIdleThreads(passes.size(),
                              [&](qsizetype i) { reads[size_t(i)] = readScanPass(image, gray, passes.at(i)); });
    QList<QList<plugin::CodeScanResult>> earlier;
    for (const QList<plugin::CodeScanResult> &passReads : reads) {
        const QList<plugin::CodeScanResult> accepted = acceptedLaterReads(earlier, passReads);
        if (!accepted.isEmpty())
            return accepted;
        earlier.append(passReads);
    }
    return {};
}

} // namespace kelopane::code_scan_zxing
