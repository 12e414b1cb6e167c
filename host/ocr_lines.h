#pragma once

#include "plugin/provider_interfaces.h"

namespace kelopane::host {

// One segment per recognised line, its id the line number. Tokens are joined
// with a space only where their boxes leave a gap, so that CJK characters,
// which come as touching single-character tokens, stay together.
QList<plugin::TranslateSegment> ocrLineSegments(const QList<plugin::OcrToken> &tokens);

} // namespace kelopane::host
