#pragma once

#include "recognize/line_pieces.h"
#include "recognize/rec_result.h"

namespace kelopane::ocr_rapid {

class RapidWordList;

// A capital V is a small v drawn larger, and a zero a small o drawn larger:
// the recogniser mistakes them now and then (`V1.19.27`, `gatyo.de` for
// `gaty0.de`, `i0` for `io`). Their own ink
// height against the line's x-height tells them apart: a capital or a digit
// stands about a third taller than the small letters without ascenders. An
// o drawn tall in a string a user copies whole (another digit in it, or a
// mark of a path or an address), in no word of the word list, is a zero, or a
// capital O beside a capital; a V drawn at x-height before a digit is small,
// and so is a zero at x-height between small letters. Needs the characters
// on crop columns (fitRapidCharsToInk).
void readRapidCaseHeights(const RapidLineInk &ink, const RapidWordList &words, RapidRecResult *rec);

} // namespace kelopane::ocr_rapid
