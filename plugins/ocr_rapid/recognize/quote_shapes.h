#pragma once

#include "recognize/line_pieces.h"
#include "recognize/rec_result.h"

#include <QImage>

namespace kelopane::ocr_rapid {

// The recogniser reads curly quotes as straight ones now and then, and
// straight ones as curly (“gry” as "gry", 'hyck' as ‘hyck'), and a single
// quote as a double one. The ink tells them apart: a straight quote is drawn
// upright, symmetric about its middle, while a curly one is a raised comma
// whose tail leans, its bottom rows standing left of its top rows; a double
// quote is two strokes side by side, a single one one (and two double quotes
// read over two strokes are one). Whether a curly quote
// opens or closes follows from what stands beside it. Needs the characters
// on crop columns (fitRapidCharsToInk).
void readRapidQuotesFromInk(const QImage &crop, const RapidLineInk &ink, RapidRecResult *rec);

} // namespace kelopane::ocr_rapid
