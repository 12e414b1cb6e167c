/*
 * Finds text areas in an image through a probability map computed by an ONNX model. detect leads
 * the way: probabilityMap scales the image to the size from rapidDetInputSize, normalises it into
 * a planar tensor and runs the session that load sets up. extractRapidDetRegions then flood-fills
 * the map into connected regions, and rapidDetRegionBox drops the tiny and weak ones and turns the
 * rest into boxes in image pixels.
 */
#include "rapid_det_model.h"

#include "rapid_error.h"
#include "rapid_image_tensor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace kelopane::ocr_rapid {

namespace {

constexpr int kMaxSide = 960;
constexpr double kBinaryThreshold = 0.3;
constexpr double kBoxScoreThreshold = 0.5;
constexpr int kMinRegionSide = 3;
// The ratio is a single-precision constant widened to double, as the boxes depend on it.
constexpr double kUnclipRatio = static_cast<double>(1.6f);

int roundToMultipleOf32(double side)
{
    // The factor 0.03125 is 1 / 32, and std::round takes halves upwards: 48 gives 1.5, then 2, so
    // 64. A side under 16 rounds to 0, which the lower bound lifts to 32.
    return std::max(32, 32 * static_cast<int>(std::round(side * 0.03125)));
}

} // namespace

QSize rapidDetInputSize(const QSize &imageSize)
{
    const int longer = std::max(imageSize.width(), imageSize.height());
    const double ratio = longer <= kMaxSide ? 1.0 : double(kMaxSide) / double(longer);
    // A 1920 x 1080 image has ratio 0.5, which gives 960 x 540; 540 / 32 is about 16.9 and rounds
    // to 17, so the result is 960 x 544. Each side is rounded on its own, so the aspect ratio can
    // shift a little.
    return {roundToMultipleOf32(imageSize.width() * ratio), roundToMultipleOf32(imageSize.height() * ratio)};
}

QList<float> rapidDetInputTensor(const QImage &argb32)
{
    static const RapidChannelTable blue = rapidChannelTable(0.485f, 0.229f);
    static const RapidChannelTable green = rapidChannelTable(0.456f, 0.224f);
    static const RapidChannelTable red = rapidChannelTable(0.406f, 0.225f);
    return rapidPlanarTensor(argb32, blue, green, red);
}

QList<RapidDetRegion> extractRapidDetRegions(const float *map, int width, int height)
{
    std::vector<int> labels;
    return extractRapidDetRegions(map, width, height, &labels);
}

QList<RapidDetRegion> extractRapidDetRegions(const float *map, int width, int height, std::vector<int> *labels)
{
    QList<RapidDetRegion> regions;
    labels->clear();
    if (width <= 0 || height <= 0)
        return regions;
    const int count = width * height;
    // -1 marks a pixel that no region has claimed. The labels double as the visited set and, when
    // the fill is done, hold the index of each claimed pixel's region in the returned list.
    labels->assign(size_t(count), -1);
    std::vector<int> &visited = *labels;
    QList<int> stack;
    stack.reserve(1024);
    auto accepts = [&](int index) { return visited[index] < 0 && double(map[index]) >= kBinaryThreshold; };

    for (int seed = 0; seed < count; ++seed) {
        if (!accepts(seed))
            continue;
        const int label = int(regions.size());
        // Pixels are marked when pushed, not when popped, so none enters the stack twice or adds
        // its score twice.
        visited[seed] = label;
        stack.append(seed);
        RapidDetRegion region;
        region.minX = region.maxX = seed % width;
        region.minY = region.maxY = seed / width;
        while (!stack.isEmpty()) {
            const int q = stack.takeLast();
            const int y = q / width;
            const int x = q - y * width;
            // -1 stands for a neighbour off the map; the tests on x keep the fill from wrapping
            // into an adjacent row.
            const int neighbours[4] = {x > 0 ? q - 1 : -1, x < width - 1 ? q + 1 : -1,
                                       y > 0 ? q - width : -1, y < height - 1 ? q + width : -1};
            for (const int n : neighbours) {
                if (n >= 0 && accepts(n)) {
                    visited[n] = label;
                    stack.append(n);
                }
            }
            region.scoreSum += double(map[q]);
            ++region.pixelCount;
            region.minX = std::min(region.minX, x);
            region.maxX = std::max(region.maxX, x);
            region.minY = std::min(region.minY, y);
            region.maxY = std::max(region.maxY, y);
        }
        regions.append(region);
    }
    return regions;
}

bool rapidDetRegionBox(const RapidDetRegion &region, double scaleX, double scaleY,
                       const QSize &imageSize, QRect *box)
{
    const int bw = region.maxX - region.minX + 1;
    const int bh = region.maxY - region.minY + 1;
    if (bw < kMinRegionSide || bh < kMinRegionSide)
        return false;
    if (region.pixelCount <= 0 || region.scoreSum / region.pixelCount < kBoxScoreThreshold)
        return false;

    // The margin is the area of the bounds times the ratio, divided by their perimeter: 100 x 20
    // map pixels give 2000 * 1.6 / 240, about 13.3 on each side, so the box grows to about 126.7 x
    // 46.7 before scaling.
    const double d = double(bw) * bh * kUnclipRatio / (2.0 * (bw + bh));
    const int x1 = static_cast<int>(std::floor((region.minX - d) * scaleX));
    const int y1 = static_cast<int>(std::floor((region.minY - d) * scaleY));
    const int wr = static_cast<int>(std::ceil((bw + 2.0 * d) * scaleX));
    const int hr = static_cast<int>(std::ceil((bh + 2.0 * d) * scaleY));
    const QRect clipped = QRect(x1, y1, wr, hr).intersected(QRect(QPoint(0, 0), imageSize));
    if (clipped.isEmpty())
        return false;
    *box = clipped;
    return true;
}

bool RapidDetModel::load(const QString &modelPath, QString *error)
{
    return session.load(modelPath, error);
}

bool RapidDetModel::detect(const QImage &image, QList<QRect> *boxes, QString *error)
{
    boxes->clear();
    RapidDetMap map;
    if (!probabilityMap(image, rapidDetInputSize(image.size()), &map, error))
        return false;

    // Both sides were rounded separately to multiples of 32, so each axis needs its own factor,
    // taken from the size of the map the model returned.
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
    if (image.isNull()) {
        setRapidError(error, QStringLiteral("detection input image is empty"));
        return false;
    }
    const QImage scaled = image.scaled(inputSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32);
    const QList<float> input = rapidDetInputTensor(scaled);
    const TensorShape inputShape{{1, 3, inputSize.height(), inputSize.width()}};

    QList<float> output;
    TensorShape outputShape;
    if (!session.run(input, inputShape, &output, &outputShape, error))
        return false;

    const size_t rank = outputShape.dims.size();
    if (rank < 2) {
        setRapidError(error, QStringLiteral("unexpected detection output shape"));
        return false;
    }
    const int mapHeight = static_cast<int>(outputShape.dims[rank - 2]);
    const int mapWidth = static_cast<int>(outputShape.dims[rank - 1]);
    // The product is taken in 64 bits so that it cannot overflow, and is capped at INT_MAX because
    // extractRapidDetRegions counts pixels in an int.
    const qint64 mapSize = qint64(mapHeight) * mapWidth;
    if (mapHeight <= 0 || mapWidth <= 0 || output.size() < mapSize || mapSize > INT_MAX) {
        setRapidError(error, QStringLiteral("detection output size mismatch"));
        return false;
    }

    output.resize(mapSize);
    map->values = std::move(output);
    map->width = mapWidth;
    map->height = mapHeight;
    return true;
}

} // namespace kelopane::ocr_rapid
