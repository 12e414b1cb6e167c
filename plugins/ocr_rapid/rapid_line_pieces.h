#pragma once

#include "rapid_text_lines.h"

#include <QImage>
#include <QList>
#include <QRgb>

namespace kelopane::ocr_rapid {

// The line as the recogniser reads it: its box cut from the page, or for a
// turned line its rectangle turned upright on the background colour.
QImage rapidUprightLine(const QImage &page, QRgb background, const RapidTextLine &line);

// The line, or when it is too long or too dense for one recognition, its
// pieces from left to right, cut in gaps between glyphs where there are any.
// Recognition scales a line to 48 pixels high and at most 1280 wide, that is
// 160 time steps: a line up to 40 times as long as high still reads well when
// squeezed, unless it has more than 0.45 glyphs per step. Pieces are at most
// 26 times as long as high, so none is squeezed.
QList<RapidTextLine> rapidLinePieces(const QImage &page, QRgb background, const RapidTextLine &line);

} // namespace kelopane::ocr_rapid
