#pragma once

#include "recognize/line_pieces.h"
#include "recognize/rec_result.h"

#include <QImage>
#include <QList>

namespace kelopane::ocr_rapid {

// Adds the word spaces the recogniser left out of a line: between two letters
// or digits it read without a blank, a space goes in where the crop's ink
// leaves a gap clearly wider than the letter gaps of the same line. Spaces
// never go between characters of scripts written without them.
void insertRapidInkSpaces(const QList<bool> &inkColumns, int inkHeight, RapidRecResult *rec);

// The same for a line's ink, the gaps measured on its body columns (a
// descender that reaches under the space before its letter leaves the space).
void insertRapidInkSpaces(const RapidLineInk &ink, RapidRecResult *rec);

// The same for a line crop, its ink measured as the line pieces measure it.
void insertRapidInkSpaces(const QImage &crop, RapidRecResult *rec);

} // namespace kelopane::ocr_rapid
