/*
 * Turns an image into axis-aligned text boxes by running a detection network and grouping the
 * likely text pixels of its output. An image is scaled, made into a planar tensor and run through
 * the session; the resulting probability map is split into connected regions, and each region is
 * filtered, expanded and scaled back to image pixels. Dense and sparse maps share one flood fill,
 * which sees them only through two callables. A model must be loaded before it detects; the region
 * and box functions keep no state and work on a map from elsewhere too.
 */
#include "detect/det_model.h"

#include "detect/sparse_map.h"

#include "engine/engine.h"
#include "error_message.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// Clips [start, start + length) to [0, limit) while still in double: in a
// very wide or tall image the scaled box can lie beyond int's range.
bool clippedSpan(double start, double length, int limit, int *from, int *size)
{
    // The end is taken from the unclipped start, so clipping the left does not shift the right:
    // start -5, length 12 and limit 100 give from 0 and size 7.
    const double first = std::max(0.0, start);
    const double end = std::min(double(limit), start + length);
    // A span wholly outside the limits, or of no length, leaves the outputs untouched.
    if (!(end > first))
        return false;
    *from = static_cast<int>(first);
    *size = static_cast<int>(end - first);
    return true;
}

} // namespace

QSize rapidDetInputSize(const QSize &imageSize)
{
    // One ratio serves both sides, but each is then rounded to the stride separately, so the
    // proportions can change a little.
    const double ratio = rapidDetScale(std::max(imageSize.width(), imageSize.height()));
    return {rapidRoundedToDetStride(imageSize.width() * ratio), rapidRoundedToDetStride(imageSize.height() * ratio)};
}

QList<float> rapidDetInputTensor(const QImage &argb32)
{
    // The tables are built on the first call and reused by later ones.
    static const RapidChannelTable blue = rapidChannelTable(kRapidDetBlueNorm);
    static const RapidChannelTable green = rapidChannelTable(kRapidDetGreenNorm);
    static const RapidChannelTable red = rapidChannelTable(kRapidDetRedNorm);
    return rapidPlanarTensor(argb32, blue, green, red);
}

QList<RapidDetRegion> extractRapidDetRegions(const float *map, int width, int height)
{
    RapidDetRegionPixels pixels;
    return extractRapidDetRegions(map, width, height, &pixels);
}

namespace {

// 4-connected regions of the pixels a map keeps (holds) with their values
// (value), seeded in raster order.
template <typename Holds, typename Value>
QList<RapidDetRegion> fillRegions(int width, int height, qsizetype regionPixels, const Holds &holds,
                                  const Value &value, RapidDetRegionPixels *pixels)
{
    QList<RapidDetRegion> regions;
    pixels->pixels.clear();
    // The leading 0 gives starts one entry more than there are regions, even for an empty map:
    // regions of 5 and 3 pixels give 0, 5, 8.
    pixels->starts.assign(1, 0);
    if (width <= 0 || height <= 0)
        return regions;
    // Pixel indices are ints, so the product must fit one; probabilityMap refuses a larger map.
    const int count = width * height;
    // Every kept pixel lies in exactly one region.
    pixels->pixels.reserve(size_t(regionPixels));
    std::vector<bool> visited(size_t(count), false);
    // An explicit stack rather than recursion, as one region can cover a large part of the map.
    QList<int> stack;
    stack.reserve(1024);
    auto accepts = [&](int index) { return !visited[size_t(index)] && holds(index); };

    for (int seed = 0; seed < count; ++seed) {
        if (!accepts(seed))
            continue;
        // Pixels are marked when pushed, not when popped: otherwise one reached from two
        // neighbours would be stacked, listed and scored twice.
        visited[size_t(seed)] = true;
        stack.append(seed);
        RapidDetRegion region;
        region.minX = region.maxX = seed % width;
        region.minY = region.maxY = seed / width;
        while (!stack.isEmpty()) {
            const int q = stack.takeLast();
            const int y = q / width;
            const int x = q - y * width;
            // -1 stands for a neighbour beyond the edge. In a map 10 wide, pixel 19 ends row 1;
            // without the check its right neighbour would be 20, the start of row 2, and regions
            // would join across the edges.
            const int neighbours[4] = {x > 0 ? q - 1 : -1, x < width - 1 ? q + 1 : -1,
                                       y > 0 ? q - width : -1, y < height - 1 ? q + width : -1};
            for (const int n : neighbours) {
                if (n >= 0 && accepts(n)) {
                    visited[size_t(n)] = true;
                    stack.append(n);
                }
            }
            pixels->pixels.push_back(q);
            region.scoreSum += double(value(q));
            ++region.pixelCount;
            region.minX = std::min(region.minX, x);
            region.maxX = std::max(region.maxX, x);
            region.minY = std::min(region.minY, y);
            region.maxY = std::max(region.maxY, y);
        }
        regions.append(region);
        pixels->starts.push_back(qsizetype(pixels->pixels.size()));
    }
    return regions;
}

} // namespace

QList<RapidDetRegion> extractRapidDetRegions(const float *map, int width, int height, RapidDetRegionPixels *pixels)
{
    const auto holds = [map](int index) { return double(map[index]) >= kRapidDetBinaryThreshold; };
    // Tests each side, since two negative ones would give a positive product.
    const int count = width > 0 && height > 0 ? width * height : 0;
    // Counted beforehand so that the pixel list is reserved once at its exact size.
    qsizetype regionPixels = 0;
    for (int i = 0; i < count; ++i)
        regionPixels += holds(i);
    return fillRegions(width, height, regionPixels, holds, [map](int index) { return map[index]; }, pixels);
}

QList<RapidDetRegion> extractRapidDetRegions(const RapidSparseDetMap &map, RapidDetRegionPixels *pixels)
{
    // The sparse map already knows its count and which pixels it keeps, so no threshold is applied
    // here.
    return fillRegions(
        map.width(), map.height(), map.keptCount(), [&map](int index) { return map.holds(index); },
        [&map](int index) { return map.value(index); }, pixels);
}

bool rapidDetRegionBox(const RapidDetRegion &region, double scaleX, double scaleY,
                       const QSize &imageSize, QRect *box)
{
    // Bounds are inclusive: columns 10 to 19 are 10 wide.
    const int bw = region.maxX - region.minX + 1;
    const int bh = region.maxY - region.minY + 1;
    if (bw < kRapidDetMinRegionSide || bh < kRapidDetMinRegionSide)
        return false;
    // The mean is over the region's own pixels, not its bounding rectangle; the count is tested
    // first to keep the division valid.
    if (region.pixelCount <= 0 || region.scoreSum / region.pixelCount < kRapidDetBoxScoreThreshold)
        return false;

    // The distance is in map pixels and is added on all four sides before scaling. With minX 10,
    // bw 40, d 3 and scaleX 2.5, the left is floor(17.5) = 17 and the width ceil(115) = 115.
    const double d = rapidUnclipDistance(bw, bh);
    // Locals, so that box stays unchanged when either axis is clipped away.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    if (!clippedSpan(std::floor((region.minX - d) * scaleX), std::ceil((bw + 2.0 * d) * scaleX), imageSize.width(),
                     &x, &width)
        || !clippedSpan(std::floor((region.minY - d) * scaleY), std::ceil((bh + 2.0 * d) * scaleY),
                        imageSize.height(), &y, &height))
        return false;
    *box = QRect(x, y, width, height);
    return true;
}

bool RapidDetModel::load(const QString &modelPath, QString *error)
{
    return load(modelPath, QString(), error);
}

bool RapidDetModel::load(const QString &modelPath, const QString &cacheDir, QString *error)
{
    return session.load(modelPath, RapidSessionSettings{0, cacheDir}, error);
}

bool RapidDetModel::detect(const QImage &image, QList<QRect> *boxes, QString *error)
{
    // Cleared first, so a failure leaves no boxes from an earlier call.
    boxes->clear();
    RapidDetMap map;
    if (!probabilityMap(image, rapidDetInputSize(image.size()), &map, error))
        return false;

    // Taken from the size of the map returned, per axis because the sides were rounded separately:
    // an image 1500 wide with a map 960 wide gives 1.5625.
    const double scaleX = double(image.width()) / map.width;
    const double scaleY = double(image.height()) / map.height;
    const QList<RapidDetRegion> regions = extractRapidDetRegions(map.values.constData(), map.width, map.height);
    for (const RapidDetRegion &region : regions) {
        QRect box;
        if (rapidDetRegionBox(region, scaleX, scaleY, image.size(), &box))
            boxes->append(box);
    }
    return true;
}

bool RapidDetModel::probabilityMap(const QImage &image, const QSize &inputSize, RapidDetMap *map, QString *error)
{
    *map = RapidDetMap();
    if (image.isNull())
        return fail(error, u"detection input image is empty"_s);
    return probabilityMap(rapidDetInputTensor(rapidScaledArgb32(image, inputSize)), inputSize, map, error);
}

bool RapidDetModel::probabilityMap(const QList<float> &input, const QSize &inputSize, RapidDetMap *map,
                                   QString *error)
{
    *map = RapidDetMap();
    // Batch, channels, height, width: height comes before width, unlike in QSize.
    const TensorShape inputShape{{1, 3, inputSize.height(), inputSize.width()}};

    QList<float> output;
    TensorShape outputShape;
    if (!session.run(input, inputShape, &output, &outputShape, error))
        return false;

    // Only the last two dimensions are read, as height and width, so any number of leading ones is
    // accepted.
    const size_t rank = outputShape.dims.size();
    if (rank < 2)
        return fail(error, u"unexpected detection output shape"_s);
    const int mapHeight = static_cast<int>(outputShape.dims[rank - 2]);
    const int mapWidth = static_cast<int>(outputShape.dims[rank - 1]);
    // Multiplied in 64 bits so that the comparison with INT_MAX sees the true product.
    const qint64 mapSize = qint64(mapHeight) * mapWidth;
    if (mapHeight <= 0 || mapWidth <= 0 || output.size() < mapSize || mapSize > INT_MAX)
        return fail(error, u"detection output size mismatch"_s);

    // Values past the first plane are dropped: a 1x2x32x32 output holds 2048 and keeps 1024. The
    // map is filled only after every check, so it stays empty on failure.
    output.resize(mapSize);
    map->values = std::move(output);
    map->width = mapWidth;
    map->height = mapHeight;
    return true;
}

} // namespace kelopane::ocr_rapid
