#pragma once

#include "recognize/line_pieces.h"
#include "recognize/rec_result.h"

namespace kelopane::ocr_rapid {

// The recogniser reads a long dash now and then as a hyphen ("week -
// according", "-TYLER" under a quotation). A hyphen's ink is about a third
// of an em long, an em dash's a whole em, which the line's ink height stands
// for: a hyphen whose ink is at least 0.85 and at most 1.2 times that height
// is an em dash. Longer ink is more than the mark, and a hyphen beside
// another mark ("->", "--") stays. A hyphen set apart by spaces whose ink
// is half an em long, at least 0.4 of the line's ink height and about as
// long as a small letter is wide, is an en dash ("myn - gruck" is "myn –
// gruck"); joining words, a monospaced hyphen can be as long. Needs the
// characters on crop columns (fitRapidCharsToInk).
void readRapidDashesFromInk(const RapidLineInk &ink, RapidRecResult *rec);

} // namespace kelopane::ocr_rapid
