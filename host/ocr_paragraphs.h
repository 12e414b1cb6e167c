#pragma once

#include "plugin/provider_interfaces.h"

namespace kelopane::host {

// One segment per paragraph, its id the number of its first line. The lines
// of a block (lines one below the other, overlapping across) form one
// paragraph until the spacing between lines grows, a line is indented, or a
// line ends well short of the block's right edge. Lines are joined with a
// space, CJK lines without one, and a word hyphenated at a line end is put
// back together.
QList<plugin::TranslateSegment> ocrParagraphSegments(const QList<plugin::OcrToken> &tokens);

} // namespace kelopane::host
