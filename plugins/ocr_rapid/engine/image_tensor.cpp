#include "engine/image_tensor.h"

namespace kelopane::ocr_rapid {

RapidChannelTable rapidChannelTable(const RapidChannelNorm &norm)
{
    RapidChannelTable table{};
    for (int v = 0; v < 256; ++v)
        table[v] = (static_cast<float>(v) / 255.0f - norm.mean) / norm.stddev;
    return table;
}

QImage rapidScaledArgb32(const QImage &image, const QSize &size)
{
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
}

QList<float> rapidPlanarTensor(const QImage &argb32, const RapidChannelTable &blue,
                               const RapidChannelTable &green, const RapidChannelTable &red)
{
    const int width = argb32.width();
    const int height = argb32.height();
    const qsizetype plane = qsizetype(width) * height;
    // Every value is written below.
    QList<float> tensor;
    tensor.resizeForOverwrite(3 * plane);
    float *out = tensor.data();
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb32.constScanLine(y));
        float *b = out + qsizetype(y) * width;
        float *g = b + plane;
        float *r = g + plane;
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = line[x];
            b[x] = blue[pixel & 0xff];
            g[x] = green[(pixel >> 8) & 0xff];
            r[x] = red[(pixel >> 16) & 0xff];
        }
    }
    return tensor;
}

} // namespace kelopane::ocr_rapid
