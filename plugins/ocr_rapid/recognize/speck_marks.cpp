/*
 * Removes non-mark characters from a reading and, if some went, rebuilds its text and confidence
 * to match.
 */
#include "recognize/speck_marks.h"

#include <algorithm>

namespace kelopane::ocr_rapid {

namespace {

bool isMark(const RapidRecChar &c)
{
    // Without the empty check, all_of would pass empty text.
    return !c.text.isEmpty() && std::all_of(c.text.cbegin(), c.text.cend(), [](QChar u) {
        return u.isPunct() || u.isSymbol() || u.isSpace();
    });
}

} // namespace

void keepRapidSpeckMarks(RapidRecResult *rec)
{
    if (rec->chars.removeIf([](const RapidRecChar &c) { return !isMark(c); }) == 0)
        return;
    rec->text = rapidRecText(rec->chars);
    rec->confidence = rapidRecConfidence(rec->chars);
}

} // namespace kelopane::ocr_rapid
