#pragma once

#include "recognize/rec_result.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QRgb>

namespace kelopane::ocr_rapid {

// A glyph alone in its box (a brace on a line of its own in code) often
// reads as nothing: scaled to the recogniser's height with no neighbours, its
// shape tells it too little. Drawn after a line of the same page, at that
// line's height and a word space apart, it reads as in running text.

// The box among boxes to read a lone glyph after: of the text lines (boxes
// several times as long as high) of about the glyph's box's height (within a
// few times higher or lower), the one whose middle lies nearest the glyph's
// rows; a null rect when there is none.
QRect rapidGlyphContextBox(const QList<QRect> &boxes, const QRect &glyph);

// The line's crop with glyphColumn (the page's columns of the glyph's box, at
// least as high as the line crop) drawn after it on the background; glyphLeft is
// where the glyph's columns start.
QImage rapidGlyphAfterLine(const QImage &lineCrop, const QImage &glyphColumn, QRgb background, int *glyphLeft);

// What the glyph's own crop, glyphWidth columns wide, reads as by a reading
// of rapidGlyphAfterLine whose time steps are crop columns: its characters
// that stand in the glyph's columns, moved to them, when the recogniser is
// sure of them on average; an empty reading otherwise. Ink found on the grid
// of the lines as marks (marksFound) is taken when it reads as marks at a
// lower confidence.
// Whether a box's own reading is an unsure guess at a lone glyph: one
// character, read less surely than a glyph after a line must be (`}` alone
// reads `1` or `f` at 0.2 to 0.4, after a line `}` at 0.84 to 1).
bool rapidUnsureGlyph(const RapidRecResult &alone);

RapidRecResult rapidGlyphReading(const RapidRecResult &inContext, int glyphLeft, int glyphWidth,
                                 bool marksFound);

} // namespace kelopane::ocr_rapid
