#pragma once

#include "recognize/rec_result.h"

namespace kelopane::ocr_rapid {

// The recogniser reads a closing curly quote now and then as a straight one
// (“services"). A straight double quote that follows an opening curly quote
// of the same line, with no closing one between, closes it: it becomes ”.
// It also reads one curly quote now and then as two marks, the curly one and
// a straight one beside it (“"services"): the straight one is dropped.
void closeRapidCurlyQuotes(RapidRecResult *rec);

} // namespace kelopane::ocr_rapid
