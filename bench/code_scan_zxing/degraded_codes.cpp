/*
 * Draws a clean code and turns it into something like a photo of it. renderCode gives sharp
 * modules with a quiet zone; degrade places them on a canvas and then applies blur, light, noise,
 * gamma and JPEG in that order, each working on the result of the one before. Randomness comes
 * from the caller's generator, so the same generator state and settings give the same image.
 */
#include "degraded_codes.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelopane::scan_bench {

namespace {

bool isLinear(ZXing::BarcodeFormat format)
{
    return ZXing::BarcodeFormats(ZXing::BarcodeFormat::LinearCodes).testFlag(format);
}

// Replaces each pixel by the mean of those up to radius to its left and right.
void boxBlurRows(QImage *image, int radius)
{
    const int width = image->width();
    // A copy of the row, since the means overwrite it while later pixels still need the old
    // values.
    std::vector<int> line(size_t(width) * 4);
    for (int y = 0; y < image->height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image->scanLine(y));
        for (int x = 0; x < width; ++x) {
            line[size_t(x) * 4] = qRed(row[x]);
            line[size_t(x) * 4 + 1] = qGreen(row[x]);
            line[size_t(x) * 4 + 2] = qBlue(row[x]);
        }
        for (int x = 0; x < width; ++x) {
            int sum[3] = {0, 0, 0};
            // The window is cut off at the borders and the divisor follows: at x = 0 with radius 2
            // it covers three pixels, so borders do not darken.
            const int lo = std::max(0, x - radius), hi = std::min(width - 1, x + radius);
            for (int i = lo; i <= hi; ++i)
                for (int c = 0; c < 3; ++c)
                    sum[c] += line[size_t(i) * 4 + size_t(c)];
            const int n = hi - lo + 1;
            row[x] = qRgb(sum[0] / n, sum[1] / n, sum[2] / n);
        }
    }
}

// Three box blurs in a row come close to a Gaussian one. Columns are blurred by turning the image
// a quarter, blurring its rows and turning it back.
void blur(QImage *image, qreal radius)
{
    // A radius of 5 gives boxes of radius 3. The minimum of 1 means that any call blurs at least a
    // little.
    const int r = std::max(1, int(std::lround(radius / 1.7)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurRows(image, r);
        QTransform turn;
        *image = image->transformed(turn.rotate(90));
        boxBlurRows(image, r);
        *image = image->transformed(QTransform().rotate(-90));
    }
}

int clampLevel(double v)
{
    return std::clamp(int(std::lround(v)), 0, 255);
}

} // namespace

// Encodes at one pixel per module, adds the quiet zone and enlarges at the end. Text the format
// cannot hold gives a null image, which the caller has to check.
QImage renderCode(ZXing::BarcodeFormat format, const QString &text, int modulePx, int barHeight)
{
    try {
        ZXing::MultiFormatWriter writer(format);
        // The quiet zone is added below, so the writer must not add its own.
        writer.setMargin(0);
        const ZXing::BitMatrix bits = writer.encode(text.toStdWString(), 1, isLinear(format) ? barHeight : 1);
        const int quiet = isLinear(format) ? 10 : 4;
        // Linear codes get 10 modules at the sides and 2 above and below, others 4 all round: an
        // EAN-13 of 95 modules becomes 115 wide.
        QImage code(QSize(bits.width() + 2 * quiet, bits.height() + 2 * (isLinear(format) ? 2 : quiet)),
                    QImage::Format_Grayscale8);
        code.fill(255);
        const int top = isLinear(format) ? 2 : quiet;
        for (int y = 0; y < bits.height(); ++y)
            for (int x = 0; x < bits.width(); ++x)
                if (bits.get(x, y))
                    code.scanLine(top + y)[quiet + x] = 0;
        // Enlarging without smoothing keeps the module edges sharp.
        return code.scaled(code.size() * modulePx, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } catch (const std::exception &) {
        return {};
    }
}

QImage degrade(const QImage &code, const Degradation &how, std::mt19937 *rng, QPolygonF *corners)
{
    const QRgb ink = how.colour ? qRgb(30, 40, 120) : qRgb(0, 0, 0);
    const QRgb paperColour = how.colour ? qRgb(250, 238, 170) : qRgb(255, 255, 255);
    const auto mix = [&](int paperLevel, int inkLevel, qreal paperShare) {
        return paperLevel * how.paper * paperShare + inkLevel * (1 - paperShare);
    };

    QImage canvas(how.canvas, QImage::Format_RGB32);
    // The surroundings keep the full paper colour, while the code's own paper is scaled by
    // how.paper; below 1 the code lies on a darker patch.
    canvas.fill(paperColour);

    // The code as drawn: ink and paper at the given contrast.
    QImage tinted = code.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < tinted.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(tinted.scanLine(y));
        for (int x = 0; x < tinted.width(); ++x) {
            const qreal light = qGray(row[x]) / 255.0;
            // Contrast lifts the ink toward the paper: at 0.4 a black module gets share 0.6, level
            // 153 on full white paper, and white stays as it is.
            const qreal share = 1 - (1 - light) * how.contrast;
            row[x] = qRgb(clampLevel(mix(qRed(paperColour), qRed(ink), share)),
                          clampLevel(mix(qGreen(paperColour), qGreen(ink), share)),
                          clampLevel(mix(qBlue(paperColour), qBlue(ink), share)));
        }
    }

    const qreal width = how.canvas.width() * how.codeShare;
    const qreal height = width * code.height() / code.width();
    const QPointF centre(how.canvas.width() / 2.0, how.canvas.height() / 2.0);
    // Taken off the right edge at top and bottom: a width of 400 and a perspective of 0.2 make it
    // 80 pixels shorter.
    const qreal shrink = width * how.perspective / 2;
    // Centred on the origin, so that the rotation below turns the code about its middle. The
    // corners go clockwise from the top left, the order of the rectangle they are mapped from.
    QPolygonF target{QPointF(-width / 2, -height / 2), QPointF(width / 2, -height / 2 + shrink),
                     QPointF(width / 2, height / 2 - shrink), QPointF(-width / 2, height / 2)};
    QTransform place = QTransform().rotate(how.rotation);
    for (QPointF &point : target)
        point = place.map(point) + centre;
    QTransform mapping;
    QTransform::quadToQuad(QPolygonF(QRectF(tinted.rect())), target, mapping);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setTransform(mapping);
        painter.drawImage(0, 0, tinted);
    }
    if (corners) {
        // The symbol inside its quiet zone; close enough for a containment check.
        *corners = target;
    }

    // Before the noise, which would otherwise be smoothed away with the bars.
    if (how.blurRadius > 0)
        blur(&canvas, how.blurRadius);

    // The distribution needs a positive deviation even when the noise is off and nothing is drawn
    // from it.
    std::normal_distribution<double> noise(0.0, std::max(how.noiseSigma, 1e-9));
    const qreal diagonal = std::hypot(how.canvas.width(), how.canvas.height());
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Drawn even without a shadow, so that switching it off does not shift the later draws.
    const qreal shadowAngle = unit(*rng) * 6.2832;
    const QPointF shadowDir(std::cos(shadowAngle), std::sin(shadowAngle));
    for (int y = 0; y < canvas.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(canvas.scanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            // Full light at the top left corner, falling to 1 - lightFalloff at the opposite one.
            qreal light = 1 - how.lightFalloff * std::hypot(x, y) / diagonal;
            if (how.shadow > 0) {
                const qreal along = (x - centre.x()) * shadowDir.x() + (y - centre.y()) * shadowDir.y();
                // A soft edge through the centre: with a shadow of 0.6 the factor is 0.7 on the
                // edge, near 1 on one side and near 0.4 on the other.
                light *= 1 - how.shadow / (1 + std::exp(-along / (width * 0.08)));
            }
            int rgb[3] = {qRed(row[x]), qGreen(row[x]), qBlue(row[x])};
            const double n = how.noiseSigma > 0 ? noise(*rng) : 0.0;
            for (int &c : rgb) {
                double v = c * light + n;
                // Has to come before the gamma, as a fractional power of a negative level is not a
                // number.
                v = std::clamp(v, 0.0, 255.0);
                if (how.gamma != 1.0)
                    v = 255.0 * std::pow(v / 255.0, how.gamma);
                c = clampLevel(v);
            }
            row[x] = qRgb(rgb[0], rgb[1], rgb[2]);
        }
    }

    // Comes after the noise, so that compression works on the noisy pixels, as in a camera.
    if (how.jpegQuality > 0) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        canvas.save(&buffer, "JPG", how.jpegQuality);
        canvas = QImage::fromData(bytes, "JPG").convertToFormat(QImage::Format_RGB32);
    }
    // One gray channel, which readWithDefaults hands to the library unconverted.
    if (!how.colour)
        canvas = canvas.convertToFormat(QImage::Format_Grayscale8);
    // Attaches the colour space without changing pixel values.
    if (how.srgbTagged)
        canvas.setColorSpace(QColorSpace::SRgb);
    return canvas;
}

} // namespace kelopane::scan_bench
