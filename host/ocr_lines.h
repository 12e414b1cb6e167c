#pragma once

#include "plugin/provider_interfaces.h"

namespace kelopane::host {

// One segment per recognised line, its id the line number. Tokens are joined
// with a space only where their boxes leave a gap wider than a narrow glyph,
// so that CJK characters and punctuation, which come as separate tokens close
// to their neighbours, stay attached.
QList<plugin::TranslateSegment> ocrLineSegments(const QList<plugin::OcrToken> &tokens);

} // namespace kelopane::host
