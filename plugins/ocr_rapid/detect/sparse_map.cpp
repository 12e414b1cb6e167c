#include "detect/sparse_map.h"

#include <QtAlgorithms>

#include <algorithm>

namespace kelopane::ocr_rapid {

RapidSparseDetMap::RapidSparseDetMap(int width, int height)
    : mapWidth(std::max(width, 0))
    , mapHeight(std::max(height, 0))
{
    const size_t words = (size_t(mapWidth) * size_t(mapHeight) + 63) / 64;
    above.assign(words, 0);
    keptBefore.assign(words, 0);
}

void RapidSparseDetMap::appendRows(const float *band, int rowCount)
{
    rowCount = std::min(rowCount, mapHeight - filledRows);
    const qsizetype first = qsizetype(filledRows) * mapWidth;
    const qsizetype end = first + qsizetype(rowCount) * mapWidth;
    for (qsizetype i = first; i < end; ++i) {
        // Counted before the first bit of each word is set, so that a word
        // holds the count of the values kept ahead of it.
        if ((i & 63) == 0)
            keptBefore[size_t(i >> 6)] = quint32(values.size());
        const float v = band[i - first];
        if (double(v) >= kRapidDetBinaryThreshold) {
            above[size_t(i >> 6)] |= quint64(1) << (i & 63);
            values.push_back(v);
        }
    }
    filledRows += rowCount;
}

float RapidSparseDetMap::value(qsizetype index) const
{
    const size_t word = size_t(index >> 6);
    const quint64 lower = above[word] & ((quint64(1) << (index & 63)) - 1);
    return values[keptBefore[word] + size_t(qPopulationCount(lower))];
}

} // namespace kelopane::ocr_rapid
