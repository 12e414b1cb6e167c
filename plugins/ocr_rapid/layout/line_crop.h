#pragma once

#include "detect/text_lines.h"

#include <QImage>
#include <QRgb>

namespace kelopane::ocr_rapid {

// The line as the recogniser reads it, in ARGB32 like the page: its box cut
// from the ARGB32 page, or for a turned line its rectangle turned upright on
// the background colour.
QImage rapidUprightLine(const QImage &page, QRgb background, const RapidTextLine &line);

} // namespace kelopane::ocr_rapid
