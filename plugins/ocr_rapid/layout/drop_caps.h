#pragma once

#include "detect/detect.h"

namespace kelopane::ocr_rapid {

// Finds the level lines that detection merged from a drop cap and the text
// beside it, and makes each the cap's first line of text, reaching left over
// the cap, with the cap recorded in the layout's drop caps. A merged line is
// at least two of the page's line heights high; from the left it holds a run
// of ink columns much taller than a line of text, the cap, and to the right of
// it rows of ink whose first band is no higher than the page's lines and
// top-aligned with the cap; any further band must lie in another line of the
// page, which reads it. A level line that stands just right of a cap that
// detection left out of every line (its top beside the line, its foot well
// below it) reaches left over that cap in the same way; ink that fills its
// rectangle, runs on beyond the rows searched or stands against other ink is
// no cap. The reading boxes are set again.
void joinRapidDropCaps(RapidPageLayout *layout);

// The line as the recogniser reads it when it opens with the drop cap: its box
// cut from the padded page, with the cap in its columns drawn at the height of
// the line's first letter, just before it, so that the cap reads as part of its word.
QImage rapidCappedLine(const RapidPageLayout &layout, const QRect &lineBox, const QRect &cap);

} // namespace kelopane::ocr_rapid
