#pragma once

#include "detect/detect.h"
#include "plugin/provider_interfaces.h"

#include <QList>

namespace kelopane::ocr_rapid {

// Turns the token boxes, made within reading boxes, into boxes of image pixels
// that enclose the tokens' part of their line, clipped to the line's box.
void mapRapidTokensToImage(const RapidPageLayout &layout, QList<plugin::OcrToken> *tokens);

} // namespace kelopane::ocr_rapid
