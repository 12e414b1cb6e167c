#include "scan_preparation.h"

#include <QPainter>

#include <array>
#include <cmath>
#include <vector>

namespace kelopane::code_scan_zxing {

namespace {

// Below the window mean by this many gray levels counts as dark, so that flat
// areas stay white rather than turning into noise.
constexpr int kThresholdMargin = 4;

std::array<uchar, 256> gammaTable(qreal gamma)
{
    std::array<uchar, 256> table{};
    for (int v = 0; v < 256; ++v)
        table[size_t(v)] = uchar(std::lround(255.0 * std::pow(v / 255.0, gamma)));
    return table;
}

// Sums of the horizontal window around each pixel of one row; the window is
// cut at the image edges, so the count varies there.
void rowWindowSums(const uchar *row, int width, int radius, quint32 *sums)
{
    quint32 sum = 0;
    for (int x = 0; x < std::min(radius, width); ++x)
        sum += row[x];
    for (int x = 0; x < width; ++x) {
        if (x + radius < width)
            sum += row[x + radius];
        if (x - radius - 1 >= 0)
            sum -= row[x - radius - 1];
        sums[x] = sum;
    }
}

} // namespace

void gammaLocalThreshold(QImage *gray, int window, qreal gamma)
{
    const std::array<uchar, 256> table = gammaTable(gamma);
    const int width = gray->width();
    const int height = gray->height();
    const int radius = window / 2;
    for (int y = 0; y < height; ++y) {
        uchar *row = gray->scanLine(y);
        for (int x = 0; x < width; ++x)
            row[x] = table[row[x]];
    }

    // A ring of row sums for the rows inside the vertical window and their
    // running column totals: each output row is written over its own input
    // once every row sum that needs it has been taken.
    const int ringRows = 2 * radius + 1;
    std::vector<quint32> ring(size_t(ringRows) * size_t(width));
    std::vector<quint32> columns(size_t(width), 0);
    const auto ringRow = [&](int y) { return ring.data() + size_t(y % ringRows) * size_t(width); };
    const auto addRow = [&](int y) {
        quint32 *sums = ringRow(y);
        rowWindowSums(gray->constScanLine(y), width, radius, sums);
        for (int x = 0; x < width; ++x)
            columns[size_t(x)] += sums[x];
    };
    const auto dropRow = [&](int y) {
        const quint32 *sums = ringRow(y);
        for (int x = 0; x < width; ++x)
            columns[size_t(x)] -= sums[x];
    };

    for (int y = 0; y < std::min(radius, height); ++y)
        addRow(y);
    for (int y = 0; y < height; ++y) {
        if (y - radius - 1 >= 0)
            dropRow(y - radius - 1);
        if (y + radius < height)
            addRow(y + radius);
        const int rowsIn = std::min(y + radius, height - 1) - std::max(y - radius, 0) + 1;
        uchar *row = gray->scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int colsIn = std::min(x + radius, width - 1) - std::max(x - radius, 0) + 1;
            const quint32 count = quint32(rowsIn * colsIn);
            const bool dark = (quint32(row[x]) + kThresholdMargin) * count < columns[size_t(x)];
            row[x] = dark ? 0 : 255;
        }
    }
}

bool hasTransparentArea(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return false;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(row[x]) < 128)
                return true;
    }
    return false;
}

QImage grayOverWhite(const QImage &image)
{
    QImage canvas(image.size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, image);
    painter.end();
    return canvas.convertToFormat(QImage::Format_Grayscale8);
}

QPointF unscaledPoint(QPointF point, qreal xFactor, qreal yFactor)
{
    return QPointF((point.x() + 0.5) / xFactor - 0.5, (point.y() + 0.5) / yFactor - 0.5);
}

} // namespace kelopane::code_scan_zxing
