#pragma once

// Ink and medians, as every stage measures them.

#include <QImage>
#include <QRgb>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace kelopane::ocr_rapid {

// Counts of the values of one 8-bit channel, by value.
using RapidLevelHistogram = std::array<qint64, 256>;

// The value at index size / 2 of values sorted: the median, for an even count
// the upper of the two middle values; a value-initialised one for no values.
template<typename Values>
typename Values::value_type rapidMedian(Values values)
{
    if (values.empty())
        return {};
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The median, as rapidMedian takes it, of the count values a histogram holds;
// 255 for none.
int rapidMedianLevel(const RapidLevelHistogram &histogram, qint64 count);

// The median grey level of a Grayscale8 image.
int rapidMedianGrey(const QImage &grey);

// Ink on a page stands out from the page's background colour by more than
// this in red, green or blue, in 8-bit levels. Each channel apart, so that
// coloured text on a background of about its lightness counts too.
// Pinned by tst_rapid_margin "faint, not ink" and tst_rapid_tiles tilesWithInk.
inline constexpr int kRapidPageInkContrast = 48;

// A pixel far enough from the page's background colour to be part of the content.
bool rapidIsInk(QRgb pixel, QRgb background);

// Ink in a line crop stands out from the crop's median grey by more than
// this, in 8-bit grey levels: within a crop the median is the colour around
// the letters, and the anti-aliased edges between two letters stay below it,
// so that the gap between them stays clear. Pinned by tst_rapid_line_pieces
// inkColumns.
inline constexpr int kRapidCropInkContrast = 64;

// A grey level of a line crop that is ink against the crop's median grey.
inline bool rapidIsCropInk(int grey, int medianGrey)
{
    return std::abs(grey - medianGrey) > kRapidCropInkContrast;
}

} // namespace kelopane::ocr_rapid
