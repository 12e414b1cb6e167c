#pragma once

#include "recognize/line_pieces.h"
#include "recognize/rec_result.h"

#include <QImage>

namespace kelopane::ocr_rapid {

// The recogniser reads a slash as l or I now and then (`///` as `Ill`, a
// line-continuing `\` as `l`): a lone stroke as tall as a letter. The ink
// tells them apart: l, I and | stand upright, a slash leans right, a
// backslash left, more than an italic face slants its letters. Needs the
// characters on crop columns (fitRapidCharsToInk).
void readRapidSlashStrokes(const QImage &crop, const RapidLineInk &ink, RapidRecResult *rec);

} // namespace kelopane::ocr_rapid
