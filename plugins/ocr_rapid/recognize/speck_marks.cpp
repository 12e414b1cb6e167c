#include "recognize/speck_marks.h"

#include <algorithm>

namespace kelopane::ocr_rapid {

namespace {

bool isMark(const RapidRecChar &c)
{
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
    double sum = 0.0;
    for (const RapidRecChar &c : std::as_const(rec->chars))
        sum += c.confidence;
    rec->confidence = rec->chars.isEmpty() ? 0.0 : sum / rec->chars.size();
}

} // namespace kelopane::ocr_rapid
