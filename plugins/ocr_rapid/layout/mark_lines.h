#pragma once

#include "detect/page_detection.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QRgb>

namespace kelopane::ocr_rapid {

// Lines of code that hold only a mark or two (`}`, `);`, `*/`, `*`) are too
// small for detection, which finds the words around them and leaves them
// out. The box of line height of each run of such ink on an ARGB32 page,
// given the boxes found: ink on rows no box near it covers, as tall as a
// mark of the text's size and no wider than a few marks, one to three line
// steps below a box and the box above that (the step their centres stand
// apart), and at the left edge of a box up to 40 line heights above it, as
// a closing bracket stands at the indent of the line that opened it, or a
// few line heights left of every box up there, closing a level opened above
// them all. Ink
// that touches a box, a rule, a picture, a speck off the grid of the lines
// is none.
QList<QRect> findRapidMarkLines(const QImage &argb32, QRgb background, const QList<QRect> &boxes);

// The boxes, among a level page's boxes, that stand as such a line of marks
// does (no wider than a few marks, alone on its rows, on the grid of the
// lines above, at an indent): a box detection found there that reads as
// nothing alone is a line of marks as much as one found in the ink; a list
// bullet stands beside its item's words.
QList<QRect> rapidMarkLineBoxes(const QList<QRect> &boxes);

// The same lines added to the lines and reading boxes of a level page's
// layout, whose reading boxes are those of its image (argb32).
void addRapidMarkLines(const QImage &argb32, RapidPageLayout *layout);

} // namespace kelopane::ocr_rapid
