#pragma once

#include "recognize/rec_result.h"

namespace kelopane::ocr_rapid {

// The dictionary holds no ligatures, and the recogniser reads the fi and fl
// of set type as a bare f ("fexibility", "fle" for "file"): it still gives
// the missing letter a score over the f's steps. An f that covers as many
// ink columns as the line's median letter or more (a lone f is among the
// narrowest letters), whose rival there is an i or an l scored at least 0.1
// and is not the letter read next, becomes f and that letter, the f's
// columns shared between them. The characters must lie on their ink columns.
void readRapidLigatures(RapidRecResult *rec);

} // namespace kelopane::ocr_rapid
