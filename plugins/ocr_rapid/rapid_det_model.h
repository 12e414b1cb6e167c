#pragma once

#include "rapid_onnx_session.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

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

// Filters a region by size and mean score, expands it and maps it into image
// pixels clipped to imageSize; false when the region is dropped.
bool rapidDetRegionBox(const RapidDetRegion &region, double scaleX, double scaleY,
                       const QSize &imageSize, QRect *box);

class RapidDetModel
{
public:
    bool load(const QString &modelPath, QString *error);
    // Runs on ONNX Runtime's pool for the process; cacheDir as in RapidSessionSettings.
    bool load(const QString &modelPath, const QString &cacheDir, QString *error);
    bool detect(const QImage &image, QList<QRect> *boxes, QString *error);
    qint64 lastInferenceNanoseconds() const { return session.lastInferenceNanoseconds(); }

private:
    RapidOnnxSession session;
};

} // namespace kelopane::ocr_rapid
