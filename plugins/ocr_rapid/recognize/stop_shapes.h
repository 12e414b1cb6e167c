#pragma once

#include "recognize/line_pieces.h"
#include "recognize/rec_result.h"

namespace kelopane::ocr_rapid {

// The recogniser reads a comma of large type now and then as a full stop
// ("Friday." for "Friday,"), a semicolon of small type as a colon, and a bar
// as I or l (`II` for `||`). A full stop, a colon and the letters sit on the
// baseline; a comma's and a semicolon's tail and a bar reach clearly below
// it. The line's baseline is the row most of its ink columns end on. A mark
// between two digits stays, and so does one beside g, j, p or q, whose
// descenders reach under it, a colon after a letter, and I or l in a word. Needs the characters on crop columns
// (fitRapidCharsToInk).
void readRapidCommasFromInk(const RapidLineInk &ink, RapidRecResult *rec);

} // namespace kelopane::ocr_rapid
