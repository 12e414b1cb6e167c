#pragma once

#include "ocr_monospace.h"
#include "plugin/provider_interfaces.h"

namespace kelopane::host {

// The text of one line's tokens, in their order. Two word tokens (letters or
// digits at the facing ends) take a space, two CJK characters none; no space
// goes before closing punctuation or after an opening bracket or quote, but
// a lone bracket set a space apart from what it encloses keeps it. Where
// the typography leaves it open (after a full stop, around a hyphen, a slash
// or a sign, before a string led by a stop such as `./src` or a ! that
// negates what follows), the gap between the boxes, measured in character
// widths of the line, decides. On a line of a monospaced block (`pitch`, its
// cell advance in pixels, above 0) the cells between two tokens give the
// spaces, as many as they are, wherever the widths fit the characters read.
QString joinOcrLineTokens(const QList<plugin::OcrToken> &tokens, double pitch = 0.0);

// The tokens of one line turned, with their boxes, so that the line runs left
// to right and level: the frame in which the joining measures their gaps.
QList<plugin::OcrToken> ocrLevelLine(const QList<plugin::OcrToken> &line);

// The median width of one character in the word tokens of one line, wide
// characters counting as two; half the line's height without a word.
double ocrCharacterWidth(const QList<plugin::OcrToken> &tokens);

// One segment per recognised line, its id the line number, its text the
// line's tokens joined as above; a line of a monospaced block
// (ocrMonospacedBlocks) starts with a space for each cell of its indentation.
QList<plugin::TranslateSegment> ocrLineSegments(const QList<plugin::OcrToken> &tokens);

// The text of one line as ocrLineSegments gives it, the line of the number
// `id` among the lines of the page's tokens.
QString ocrLineText(const QList<plugin::OcrToken> &line, int id, const QMap<int, OcrMonospacedBlock> &blocks);

} // namespace kelopane::host
