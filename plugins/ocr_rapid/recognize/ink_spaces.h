#pragma once

#include "recognize/line_pieces.h"
#include "recognize/rec_result.h"

#include <QImage>
#include <QList>

namespace kelopane::ocr_rapid {

// The marks that join letters and digits into one string a user copies
// whole (URLs, domains, e-mail addresses, paths, times, versions,
// identifiers): the ink decides their gaps as it decides those of letters, and
// a mark without a space beside it belongs to its word.
bool rapidIsJoiningMark(const QString &text);

// Adds the word spaces the recogniser left out of a line: between two letters,
// digits or joining marks it read without a blank, a space goes in where the
// crop's ink leaves a gap clearly wider than the letter gaps of the same line,
// or, on a monospaced line, where the two stand a cell farther apart than
// neighbours do. The characters are best fitted to their ink first
// (fitRapidCharsToInk): the decoder places a mark late. Spaces never go
// between characters of scripts written without them.
void insertRapidInkSpaces(const QList<bool> &inkColumns, int inkHeight, RapidRecResult *rec);

// The same for a line's ink, the gaps measured on its body columns (a
// descender that reaches under the space before its letter leaves the space).
void insertRapidInkSpaces(const RapidLineInk &ink, RapidRecResult *rec);

// The same for a line crop, its ink measured as the line pieces measure it.
void insertRapidInkSpaces(const QImage &crop, RapidRecResult *rec);

} // namespace kelopane::ocr_rapid
