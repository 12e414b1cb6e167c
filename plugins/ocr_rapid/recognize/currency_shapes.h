#pragma once

#include "recognize/rec_result.h"

#include <QImage>

namespace kelopane::ocr_rapid {

// The recogniser's alphabet holds no pound or euro sign: it reads `£` as f
// and `€` as E, as e or f after its amount, or as nothing. Before a digit
// the ink tells them apart: an f stands on its stem (or the short foot serif
// around it), a pound sign on a bar along its whole width. Beside an amount
// the ends of a euro sign's two bars reach its left edge, between its top
// and bottom rows, where an E's stem, an f's crossbar or an e's bowl reach
// it once. A sign read as nothing leaves its ink to the digit beside it,
// which it makes wider than a digit in more than one run. Needs the
// characters on crop columns (fitRapidCharsToInk).
void readRapidCurrencySigns(const QImage &crop, RapidRecResult *rec);

} // namespace kelopane::ocr_rapid
