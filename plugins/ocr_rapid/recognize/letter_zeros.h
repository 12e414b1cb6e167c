#pragma once

#include "recognize/rec_result.h"

namespace kelopane::ocr_rapid {

// The recogniser reads a capital O at the start of a word, or any O between
// letters, as the digit 0 now and then ("0ctober", "B0X"). In a word made of
// letters and such zeros alone, each zero becomes O: at the start when at
// least three letters of one case follow, elsewhere only between two capital
// letters or two small letters (small o there). Words with other digits,
// number prefixes ("0x1f", "0b10") and short unit words ("0px") keep it.
void readRapidZerosAsLetters(RapidRecResult *rec);

} // namespace kelopane::ocr_rapid
