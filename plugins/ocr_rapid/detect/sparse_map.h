#pragma once

#include "detect/det_model.h"

#include <QtGlobal>

#include <vector>

namespace kelopane::ocr_rapid {

// A page's probability map keeping only the values detection reads, those of
// at least kRapidDetBinaryThreshold, and one bit a pixel for where they lie:
// the whole map of a 6000 x 6000 scan is 144 MB of floats, of which text
// covers a fraction. Filled from the top, a band of rows at a time.
class RapidSparseDetMap
{
public:
    RapidSparseDetMap(int width, int height);

    int width() const { return mapWidth; }
    int height() const { return mapHeight; }
    // Rows filled so far, from the top.
    int rows() const { return filledRows; }
    // Appends rowCount rows of a dense map as wide as this one, below those filled.
    void appendRows(const float *band, int rowCount);
    // Whether the value at a raster index is kept (reaches the threshold).
    bool holds(qsizetype index) const
    {
        return (above[size_t(index >> 6)] >> (index & 63)) & 1u;
    }
    // The kept value at a raster index; only where holds() is true.
    float value(qsizetype index) const;
    qsizetype keptCount() const { return qsizetype(values.size()); }

private:
    int mapWidth = 0;
    int mapHeight = 0;
    int filledRows = 0;
    std::vector<quint64> above;
    // Kept values before each word of above.
    std::vector<quint32> keptBefore;
    std::vector<float> values;
};

// The regions of the kept values, as extractRapidDetRegions finds them in the full map.
QList<RapidDetRegion> extractRapidDetRegions(const RapidSparseDetMap &map, RapidDetRegionPixels *pixels);

} // namespace kelopane::ocr_rapid
