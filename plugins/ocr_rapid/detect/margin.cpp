/*
 * Finds the background colour of a page, tells whether anything stands out from it or lies near an
 * edge, and lays the page on a larger canvas of that colour. The background comes first, since the
 * tests and the canvas are given it; page detection then stops at a flat page and otherwise adds a
 * margin only when ink is near an edge. Rows are read directly as QRgb, so the images passed in
 * must be ARGB32.
 */
#include "detect/margin.h"

#include "engine/engine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kelopane::ocr_rapid {

namespace {

// Border, in pixels, around a page with ink near an edge: half its shorter
// side, within these. Pinned by tst_rapid_margin margin "tight small line"
// and "screen".
constexpr int kMinMargin = 16;
constexpr int kMaxMargin = 64;
// What lossy compression leaves on a flat colour; the faintest text that
// detection finds stands out by far more; in 8-bit levels of any channel.
// Pinned by tst_rapid_margin flatPage "compression noise" and "one channel
// past the noise".
constexpr int kNoiseContrast = 8;

} // namespace

bool rapidPageIsFlat(const QImage &argb32, QRgb background)
{
    // Alpha is not compared. The limit itself still counts as flat: against 255, a level of 247
    // passes and 246 does not.
    const auto differs = [background](QRgb pixel) {
        return std::abs(qRed(pixel) - qRed(background)) > kNoiseContrast
            || std::abs(qGreen(pixel) - qGreen(background)) > kNoiseContrast
            || std::abs(qBlue(pixel) - qBlue(background)) > kNoiseContrast;
    };
    for (int y = 0; y < argb32.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(argb32.constScanLine(y));
        if (std::any_of(row, row + argb32.width(), differs))
            return false;
    }
    return true;
}

bool rapidInkNearEdge(const QImage &argb32, QRgb background, int distance)
{
    const int w = argb32.width();
    const int h = argb32.height();
    const auto isInk = [background](QRgb pixel) { return rapidIsInk(pixel, background); };
    for (int y = 0; y < h; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(argb32.constScanLine(y));
        if (y < distance || y >= h - distance) {
            if (std::any_of(row, row + w, isInk))
                return true;
            continue;
        }
        const int side = std::min(distance, w);
        if (std::any_of(row, row + side, isInk) || std::any_of(row + w - side, row + w, isInk))
            return true;
    }
    return false;
}

QRgb rapidPageBackground(const QImage &argb32)
{
    const int w = argb32.width();
    const int h = argb32.height();
    if (w <= 0 || h <= 0)
        return qRgb(255, 255, 255);

    RapidLevelHistogram red{}, green{}, blue{};
    qint64 count = 0;
    const auto add = [&](int x, int y) {
        const QRgb pixel = reinterpret_cast<const QRgb *>(argb32.constScanLine(y))[x];
        ++red[qRed(pixel)];
        ++green[qGreen(pixel)];
        ++blue[qBlue(pixel)];
        ++count;
    };
    for (int x = 0; x < w; ++x) {
        add(x, 0);
        if (h > 1)
            add(x, h - 1);
    }
    // The corners were counted with the rows above, so the columns skip them, and the guards keep
    // a single row or column from counting twice: 4 x 3 pixels give 10.
    for (int y = 1; y < h - 1; ++y) {
        add(0, y);
        if (w > 1)
            add(w - 1, y);
    }
    return qRgb(rapidMedianLevel(red, count), rapidMedianLevel(green, count), rapidMedianLevel(blue, count));
}

int rapidPageMargin(const QSize &imageSize)
{
    // A shorter side of 20 gives 10, raised to 16; 100 gives 50; 1000 gives 500, cut to 64.
    return std::clamp(std::min(imageSize.width(), imageSize.height()) / 2, kMinMargin, kMaxMargin);
}

QSize rapidPaddedSize(const QSize &imageSize, int margin)
{
    // The page stays at (margin, margin), so what the rounding adds lies on the right and at the
    // bottom: 100 wide with margin 50 is 200, rounded up to 224.
    return {rapidRoundedUpToDetStride(imageSize.width() + 2 * margin),
            rapidRoundedUpToDetStride(imageSize.height() + 2 * margin)};
}

QImage rapidPaddedPage(const QImage &argb32, int margin, QRgb background)
{
    return rapidPaddedRegion(argb32, margin, background, QRect(QPoint(0, 0), rapidPaddedSize(argb32.size(), margin)));
}

QImage rapidPaddedRegion(const QImage &argb32, int margin, QRgb background, const QRect &rect)
{
    QImage region(rect.size(), QImage::Format_ARGB32);
    if (region.isNull())
        return region;
    // Beyond the padded page, QImage::copy gives transparent black.
    region.fill(0);
    const QRect page(QPoint(0, 0), rapidPaddedSize(argb32.size(), margin));
    // Both intersections are in pixels of the padded page. They keep each write inside region, and
    // an empty one makes its loop run zero times.
    const QRect canvas = page.intersected(rect);
    const QRect image = QRect(QPoint(margin, margin), argb32.size()).intersected(rect);
    const QPoint origin = rect.topLeft();
    for (int y = canvas.top(); y <= canvas.bottom(); ++y)
        std::fill_n(reinterpret_cast<QRgb *>(region.scanLine(y - origin.y())) + (canvas.left() - origin.x()),
                    canvas.width(), background);
    const size_t rowBytes = size_t(image.width()) * sizeof(QRgb);
    // One row has three numbers: with margin 50 and a rect starting at y 40, page row 60 is row 20
    // of region and row 10 of the image.
    for (int y = image.top(); y <= image.bottom(); ++y) {
        std::memcpy(reinterpret_cast<QRgb *>(region.scanLine(y - origin.y())) + (image.left() - origin.x()),
                    reinterpret_cast<const QRgb *>(argb32.constScanLine(y - margin)) + (image.left() - margin),
                    rowBytes);
    }
    return region;
}

} // namespace kelopane::ocr_rapid
