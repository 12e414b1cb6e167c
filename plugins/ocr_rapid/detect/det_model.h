#pragma once

#include "engine/engine.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

namespace kelopane::ocr_rapid {

// A 4-connected area of the probability map, in map pixels with inclusive bounds.
struct RapidDetRegion
{
    int minX = 0;
    int minY = 0;
    int maxX = 0;
    int maxY = 0;
    double scoreSum = 0.0;
    int pixelCount = 0;
};

// Network input size: longer side at most 960, both sides multiples of 32, at least 32.
QSize rapidDetInputSize(const QSize &imageSize);

// Planar blue, green, red tensor data of an ARGB32 image, normalised per channel.
QList<float> rapidDetInputTensor(const QImage &argb32);

// Regions of map values of at least 0.3, in raster order of their first pixel.
QList<RapidDetRegion> extractRapidDetRegions(const float *map, int width, int height);

// The map pixels of each region, region after region, as indices into the
// map: those of region i are pixels[starts[i]] up to pixels[starts[i + 1]].
// A list of the region pixels, rather than a map of labels as large as the
// probability map, which on a large scan is over a hundred megabytes.
struct RapidDetRegionPixels
{
    std::vector<int> pixels;
    std::vector<qsizetype> starts;
};

// The same regions, with their pixels.
QList<RapidDetRegion> extractRapidDetRegions(const float *map, int width, int height, RapidDetRegionPixels *pixels);

// Filters a region by size and mean score, expands it and maps it into image
// pixels clipped to imageSize; false when the region is dropped.
bool rapidDetRegionBox(const RapidDetRegion &region, double scaleX, double scaleY,
                       const QSize &imageSize, QRect *box);

// The network's text probability per pixel of its input.
struct RapidDetMap
{
    QList<float> values;
    int width = 0;
    int height = 0;
};

class RapidDetModel
{
public:
    bool load(const QString &modelPath, QString *error);
    // Runs on ONNX Runtime's pool for the process; cacheDir as in RapidSessionSettings.
    bool load(const QString &modelPath, const QString &cacheDir, QString *error);
    // Both take an image of any format; an ARGB32 one is read without a conversion.
    bool detect(const QImage &image, QList<QRect> *boxes, QString *error);
    // The map of the image scaled to inputSize, whose sides are multiples of 32.
    bool probabilityMap(const QImage &image, const QSize &inputSize, RapidDetMap *map, QString *error);
    // The map of an input that rapidDetInputTensor made of an image scaled to inputSize.
    bool probabilityMap(const QList<float> &input, const QSize &inputSize, RapidDetMap *map, QString *error);

private:
    RapidOnnxSession session;
};

} // namespace kelopane::ocr_rapid
