#pragma once

#include "recognize/rec_result.h"

namespace kelopane::ocr_rapid {

class RapidWordList;

// Letters and digits of one shape, told apart by the word they stand in.
//
// Among capitals: a run of letters whose small letters are all an l (a small
// l and a capital I are one stroke) or a letter the recogniser itself scored
// its capital beside ("JsoN", "PRoTiP"), with at least two capitals or a
// capital and an l alone ("Al"), is a word of capitals: "API", "AI", "JSON".
//
// Among digits: an o or O in a number ("4,ooo", "2.0.o", "vo.40") is 0, when
// the run of digits, stops and commas holding it has a digit and no letter
// joins it but a v before a version.
//
// By a word list: a word that is not in it, while the same word spelled with
// some of its characters' runners-up is ("extermal", "igoo"), is read so; a
// runner-up in the other case is not tried, and a word of two characters
// is only read as a number ("2l" is 21).
void readRapidWordShapes(RapidRecResult *rec, const RapidWordList &words);

} // namespace kelopane::ocr_rapid
