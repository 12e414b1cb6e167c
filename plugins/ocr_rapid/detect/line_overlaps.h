#pragma once

#include "detect/text_lines.h"

#include <QImage>
#include <QList>
#include <QRgb>

namespace kelopane::ocr_rapid {

// Parts the lines of one text line, level or tilted by a degree or two, whose
// boxes detection's expansion made overlap at their ends, so that no crop
// holds a sliver of the letter at the other's end: read, that sliver becomes
// a letter of its own (the last ">" of a ">>>" prompt read again before
// "r = ...", the end of "@param"'s "m" as "n" before "j", the "n" of a tilted
// line's "common" as "1" before the level box of "bus so"). Each such pair is
// cut back to the widest run of ink-free columns of their overlap, which both
// keep as margin, or meets in the overlap's middle when ink runs through it;
// a tilted line is shortened along its axis. The page is image at (margin,
// margin) on its background, as the lines' boxes see it. A box lying mostly
// within another or far lower than it, and lines of different text lines,
// are left as they are.
void partRapidOverlappingLines(const QImage &image, int margin, QRgb background, QList<RapidTextLine> *lines);

} // namespace kelopane::ocr_rapid
