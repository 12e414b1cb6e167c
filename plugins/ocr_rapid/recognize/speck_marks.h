#pragma once

#include "recognize/rec_result.h"

namespace kelopane::ocr_rapid {

// A speck's box (a dot, a bullet, a fleck of a scan) is scaled up many times
// to the recogniser's height, and the blob it becomes reads as any letter or
// character ("本" for the last dot of "……"). Its reading keeps only marks:
// punctuation and symbols; letters, digits and CJK characters are dropped.
void keepRapidSpeckMarks(RapidRecResult *rec);

} // namespace kelopane::ocr_rapid
