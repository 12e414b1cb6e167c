/*
 * Repairs double quotes in a recognised line in two passes over its characters. The first merges a
 * straight quote with a curly one beside it; the second walks the line from the left, remembering
 * whether a curly quote is open, and closes it with the next straight one. The line's text is
 * rebuilt from the characters only if a pass changed them.
 */
#include "recognize/curly_quotes.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

bool isCurlyDouble(const RapidRecChar &c)
{
    return c.text == u"“"_s || c.text == u"”"_s;
}

// A straight double quote beside a curly one, nothing between them, is the
// same mark read twice; the curly one takes the columns of both.
bool dropMarksReadTwice(QList<RapidRecChar> *chars)
{
    bool changed = false;
    for (qsizetype i = 0; i + 1 < chars->size();) {
        RapidRecChar &a = (*chars)[i];
        RapidRecChar &b = (*chars)[i + 1];
        const bool straightAfter = isCurlyDouble(a) && b.text == u"\""_s;
        const bool straightBefore = a.text == u"\""_s && isCurlyDouble(b);
        if (!straightAfter && !straightBefore) {
            ++i;
            continue;
        }
        RapidRecChar &curly = straightAfter ? a : b;
        const RapidRecChar &straight = straightAfter ? b : a;
        curly.startStep = std::min(curly.startStep, straight.startStep);
        curly.endStep = std::max(curly.endStep, straight.endStep);
        // The index stays put, so the kept mark meets its new neighbour next: “"" loses both
        // straight quotes. The references above are invalid after the removal, so the steps are
        // merged first.
        chars->removeAt(straightAfter ? i + 1 : i);
        changed = true;
    }
    return changed;
}

} // namespace

void closeRapidCurlyQuotes(RapidRecResult *rec)
{
    // Must come first, or the straight half of “" would be taken for the closing quote.
    bool changed = dropMarksReadTwice(&rec->chars);
    bool open = false;
    for (RapidRecChar &c : rec->chars) {
        if (c.text == u"“"_s) {
            open = true;
        } else if (c.text == u"”"_s) {
            open = false;
        } else if (c.text == u"\""_s && open) {
            c.text = u"”"_s;
            open = false;
            changed = true;
        }
    }
    if (!changed)
        return;
    rec->text = rapidRecText(rec->chars);
}

} // namespace kelopane::ocr_rapid
