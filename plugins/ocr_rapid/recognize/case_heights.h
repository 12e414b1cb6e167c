#pragma once

#include "recognize/line_pieces.h"
#include "recognize/rec_result.h"

namespace kelopane::ocr_rapid {

// A capital V is a small v drawn larger, and a zero a small o drawn larger:
// the recogniser mistakes them now and then (`V1.19.27`, `gatyo.de` for
// `gaty0.de`, `i0` for `io`). Their own ink
// height against the line's x-height tells them apart: a capital or a digit
// stands about a third taller than the small letters without ascenders. An
// o drawn tall is a zero, or a capital O beside a capital; a V drawn at
// x-height is small, and so is a zero between small letters.
// Needs the characters on crop columns (fitRapidCharsToInk).
void readRapidCaseHeights(const RapidLineInk &ink, RapidRecResult *rec);

} // namespace kelopane::ocr_rapid
