#pragma once

#include "engine/ppocr_input.h"

#include <QImage>
#include <QList>
#include <QSize>

#include <array>

namespace kelopane::ocr_rapid {

// The normalised float of each byte value of one colour channel.
using RapidChannelTable = std::array<float, 256>;

RapidChannelTable rapidChannelTable(const RapidChannelNorm &norm);

// The image smoothly scaled to size, in ARGB32. Qt scales an ARGB32 image
// into ARGB32, not into its premultiplied form, and hands an image of the
// same size back as it is, so an ARGB32 image costs no conversion; an image
// of another format needs one, as the tensors read ARGB32 pixels.
QImage rapidScaledArgb32(const QImage &image, const QSize &size);

// The blue, green and red planes of an ARGB32 image, one after the other, each
// byte mapped through its channel's table.
QList<float> rapidPlanarTensor(const QImage &argb32, const RapidChannelTable &blue,
                               const RapidChannelTable &green, const RapidChannelTable &red);

} // namespace kelopane::ocr_rapid
