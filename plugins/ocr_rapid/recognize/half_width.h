#pragma once

#include "recognize/rec_result.h"

namespace kelopane::ocr_rapid {

// The recognition dictionary holds full-width forms beside the ASCII ones,
// and the network sometimes picks them inside Latin text. Full-width letters
// and digits become ASCII; other full-width forms (punctuation, signs) become
// ASCII where no CJK character stands next to them and a Latin character or
// sign does. The result's text is rebuilt from its characters.
void narrowRapidLatinForms(RapidRecResult *result);

} // namespace kelopane::ocr_rapid
