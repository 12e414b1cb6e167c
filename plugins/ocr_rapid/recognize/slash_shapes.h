#pragma once

#include "recognize/line_pieces.h"
#include "recognize/rec_result.h"

#include <QImage>

namespace kelopane::ocr_rapid {

// The recogniser reads the marks of a path or a URL by their ink as one
// glyph now and then: `//` as one slash (`https:/`), `./` as a slash alone or
// as `-/`, `../` as `./`. Each mark's own connected ink tells them apart: a
// slash is a stroke about as tall as the line's letters with ascenders,
// leaning right; a stop is a small blob on the baseline with no ink above it.
// A slash whose columns hold two such strokes, or stops before its stroke, is
// read as all of them; a hyphen or a stop whose ink is stops alone is read as
// those stops. Needs the characters on crop columns (fitRapidCharsToInk).
void readRapidSlashesFromInk(const QImage &crop, const RapidLineInk &ink, RapidRecResult *rec);

} // namespace kelopane::ocr_rapid
