#pragma once

#include "recognize/rec_result.h"

#include <QImage>

namespace kelopane::ocr_rapid {

// The recogniser's alphabet holds no pound or euro sign: it reads `£` as f
// and `€` as E. Before a digit the ink tells them apart: an f stands on its
// stem (or the short foot serif around it), a pound sign on a bar along its
// whole width; an E's left edge is its full-height stem, a euro sign's the
// short ends of its bars or the middle of its round back. A sign after its
// amount (`2.85€`) is left as read: the host's joining takes a currency sign
// for one that leads its number. Needs the characters on crop columns
// (fitRapidCharsToInk).
void readRapidCurrencySigns(const QImage &crop, RapidRecResult *rec);

} // namespace kelopane::ocr_rapid
