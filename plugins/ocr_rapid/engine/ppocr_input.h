#pragma once

// What the PP-OCR models take at their inputs and how detection's map is read
// back into boxes: the values the models were trained with, each kept here once.

#include <algorithm>
#include <cmath>

namespace kelopane::ocr_rapid {

// The scale and offset one colour channel's byte values are normalised with.
struct RapidChannelNorm
{
    float mean = 0.0f;   // subtracted from the value scaled to 0..1
    float stddev = 1.0f; // the difference is divided by this
};

// Detection

// Longest side, in pixels, detection is trained to read; a larger image is
// scaled down to it, or read in tiles of at most this size. Pinned by
// tst_rapid_det_model inputSize "1920x1080 halved".
inline constexpr int kRapidDetMaxSide = 960;
// Detection's network halves its input five times, so each input side is a
// multiple of 2^5 pixels. Pinned by tst_rapid_det_model inputSize "100x50"
// and "20x20 raised to 32".
inline constexpr int kRapidDetStride = 1 << 5;
// Probability, 0..1, from which on a map pixel belongs to text.
inline constexpr double kRapidDetBinaryThreshold = 0.3;
// Mean probability, 0..1, below which a region of text pixels is dropped.
// Pinned by tst_rapid_det_model "mean 0.49 dropped" and "mean 0.5 kept".
inline constexpr double kRapidDetBoxScoreThreshold = 0.5;
// Smallest region side, in map pixels, that can be a line of text. Pinned by
// tst_rapid_det_model "two map pixels high dropped".
inline constexpr int kRapidDetMinRegionSide = 3;
// How far a region is grown back to its text's box, as a share of its area
// per perimeter: the model marks only the shrunk core of each line. The ratio
// is a single-precision constant widened to double, as the boxes depend on
// it. Pinned by tst_rapid_det_model "expanded by area over perimeter".
inline constexpr double kRapidUnclipRatio = static_cast<double>(1.6f);
// The ImageNet means and deviations, applied to the blue, green and red
// planes in that order, as the model was trained on images in that order.
// Pinned by tst_rapid_det_model inputTensorPlanes.
inline constexpr RapidChannelNorm kRapidDetBlueNorm{0.485f, 0.229f};
inline constexpr RapidChannelNorm kRapidDetGreenNorm{0.456f, 0.224f};
inline constexpr RapidChannelNorm kRapidDetRedNorm{0.406f, 0.225f};

// The distance, in the units of its sides, by which a region of length by
// thickness is grown on every side.
inline double rapidUnclipDistance(double length, double thickness)
{
    return length * thickness * kRapidUnclipRatio / (2.0 * (length + thickness));
}

// The factor that brings an image with this longer side, in pixels, within
// kRapidDetMaxSide; 1 for an image within it.
inline double rapidDetScale(int longerSide)
{
    return std::min(1.0, double(kRapidDetMaxSide) / longerSide);
}

// A side, in pixels, rounded to the nearest multiple of kRapidDetStride, at
// least one stride.
inline int rapidRoundedToDetStride(double side)
{
    return std::max(kRapidDetStride, kRapidDetStride * int(std::round(side / kRapidDetStride)));
}

// A side, in pixels, rounded up to a multiple of kRapidDetStride.
inline int rapidRoundedUpToDetStride(int side)
{
    return (side + kRapidDetStride - 1) / kRapidDetStride * kRapidDetStride;
}

// Recognition and direction

// Height, in pixels, recognition scales a line crop to.
inline constexpr int kRapidRecInputHeight = 48;
// Narrowest and widest input, in pixels, recognition reads a crop at; a wider
// line is read in pieces. Pinned by tst_rapid_rec_model "10x100 raised to 16"
// and "10000x10 limited to 1280".
inline constexpr int kRapidRecMinInputWidth = 16;
inline constexpr int kRapidRecMaxInputWidth = 1280;
// The input the direction classifier is trained on, in pixels.
inline constexpr int kRapidClsInputHeight = 48;
inline constexpr int kRapidClsInputWidth = 192;
// Recognition and direction map every channel's 0..1 onto -1..1. Pinned by
// tst_rapid_rec_model inputTensorPlanes.
inline constexpr RapidChannelNorm kRapidRecNorm{0.5f, 0.5f};

} // namespace kelopane::ocr_rapid
