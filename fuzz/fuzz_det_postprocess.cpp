#include "detect/det_model.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace kelopane::ocr_rapid;

namespace {

// Input: a flags byte (bit 0: the map holds raw floats, else one byte per value
// scaled to 0..1), the map's width and height (16 bits each, at most 64:
// larger maps only make each run slower), the image's width and height (32
// bits each, any positive int), then the values, repeated to fill the map.
constexpr size_t kHeaderSize = 13;
constexpr int kMaxMapSide = 64;

quint32 readLittleEndian(const uint8_t *bytes, int count)
{
    quint32 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

std::vector<float> probabilityMap(const uint8_t *values, size_t size, bool rawFloats, int count)
{
    std::vector<float> map(size_t(count), 0.0f);
    if (rawFloats && size >= sizeof(float)) {
        const size_t floats = size / sizeof(float);
        for (int i = 0; i < count; ++i)
            std::memcpy(&map[size_t(i)], values + (size_t(i) % floats) * sizeof(float), sizeof(float));
    } else if (!rawFloats && size > 0) {
        for (int i = 0; i < count; ++i)
            map[size_t(i)] = float(values[size_t(i) % size]) / 255.0f;
    }
    return map;
}

void checkRegion(const RapidDetRegion &region, int width, int height)
{
    const qint64 boundingArea = qint64(region.maxX - region.minX + 1) * (region.maxY - region.minY + 1);
    if (region.minX < 0 || region.minX > region.maxX || region.maxX >= width || region.minY < 0
        || region.minY > region.maxY || region.maxY >= height || region.pixelCount < 1
        || region.pixelCount > boundingArea)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < kHeaderSize)
        return 0;
    const bool rawFloats = data[0] & 1;
    const int mapWidth = int(readLittleEndian(data + 1, 2) % kMaxMapSide) + 1;
    const int mapHeight = int(readLittleEndian(data + 3, 2) % kMaxMapSide) + 1;
    const QSize imageSize(int(readLittleEndian(data + 5, 4) % INT_MAX) + 1,
                          int(readLittleEndian(data + 9, 4) % INT_MAX) + 1);
    const std::vector<float> map =
        probabilityMap(data + kHeaderSize, size - kHeaderSize, rawFloats, mapWidth * mapHeight);

    // The same steps as the detection after inference.
    const double scaleX = double(imageSize.width()) / mapWidth;
    const double scaleY = double(imageSize.height()) / mapHeight;
    const QList<RapidDetRegion> regions = extractRapidDetRegions(map.data(), mapWidth, mapHeight);
    qint64 pixels = 0;
    for (const RapidDetRegion &region : regions) {
        checkRegion(region, mapWidth, mapHeight);
        pixels += region.pixelCount;
        QRect box;
        if (rapidDetRegionBox(region, scaleX, scaleY, imageSize, &box)
            && (box.isEmpty() || !QRect(QPoint(0, 0), imageSize).contains(box)))
            std::abort();
    }
    if (pixels > qint64(mapWidth) * mapHeight)
        std::abort();
    return 0;
}
