#pragma once

#include "recognize/line_pieces.h"
#include "recognize/rec_result.h"

namespace kelopane::ocr_rapid {

// The recogniser reads a long dash now and then as a hyphen ("week -
// according", "-TYLER" under a quotation). A hyphen's ink is about a third
// of an em long, an em dash's a whole em, which the line's ink height stands
// for: a hyphen whose ink is at least 0.85 and at most 1.2 times that height
// is an em dash. Longer ink is more than the mark, and a hyphen beside
// another mark ("->", "--") stays. Needs the characters on crop columns
// (fitRapidCharsToInk).
void readRapidDashesFromInk(const RapidLineInk &ink, RapidRecResult *rec);

} // namespace kelopane::ocr_rapid
