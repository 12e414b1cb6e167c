#include "code_scan.h"

#include <ZXing/ReadBarcode.h>

namespace kelopane::code_scan_zxing {

namespace {

void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

QList<QPointF> cornerPoints(const ZXing::Position &position)
{
    QList<QPointF> points;
    points.reserve(4);
    for (const ZXing::PointI &corner : {position.topLeft(), position.topRight(),
                                        position.bottomRight(), position.bottomLeft()})
        points.append(QPointF(corner.x, corner.y));
    return points;
}

} // namespace

ZXing::ReaderOptions codeScanReaderOptions()
{
    // validateCode39CheckSum, validateITFCheckSum and returnCodabarStartEnd keep the
    // library's defaults (off, off, on): their setters are deprecated.
    ZXing::ReaderOptions options;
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
    if (!results) {
        setError(error, QStringLiteral("code scan output target is missing"));
        return false;
    }
    results->clear();

    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    if (gray.isNull()) {
        setError(error, QStringLiteral("cannot load image for code scan"));
        return false;
    }

    // The view points into the gray image, which stays alive until reading ends.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, int(gray.bytesPerLine()), 1);
    const ZXing::Barcodes symbols = ZXing::ReadBarcodes(view, codeScanReaderOptions());
    for (const ZXing::Barcode &symbol : symbols) {
        plugin::CodeScanResult result;
        result.text = QString::fromStdString(symbol.text());
        if (result.text.trimmed().isEmpty())
            continue;
        result.format = QString::fromStdString(ZXing::ToString(symbol.format()));
        result.points = cornerPoints(symbol.position());
        results->append(result);
    }
    return true;
}

} // namespace kelopane::code_scan_zxing
