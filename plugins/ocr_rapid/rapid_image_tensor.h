#pragma once

#include <QImage>
#include <QList>

#include <array>

namespace kelopane::ocr_rapid {

// The normalised float of each byte value of one colour channel.
using RapidChannelTable = std::array<float, 256>;

RapidChannelTable rapidChannelTable(float mean, float stddev);

// The blue, green and red planes of an ARGB32 image, one after the other, each
// byte mapped through its channel's table.
QList<float> rapidPlanarTensor(const QImage &argb32, const RapidChannelTable &blue,
                               const RapidChannelTable &green, const RapidChannelTable &red);

} // namespace kelopane::ocr_rapid
