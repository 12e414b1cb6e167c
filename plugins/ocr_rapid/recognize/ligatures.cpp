#include "recognize/ligatures.h"

#include "engine/engine.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// Scores of i or l seen over the f of a ligature on the pages measured:
// 0.106 to 0.372; over a lone f that the letter does not follow, at most
// 0.05 but once (0.264 in "shift", where the f is narrower than a letter).
constexpr double kMinRivalScore = 0.1;
// The share of a ligature's columns that its f keeps: the f of fi and fl
// is about as wide as the letter joined to it.
constexpr double kFShare = 0.5;

int columnsOf(const RapidRecChar &c)
{
    return c.endStep - c.startStep + 1;
}

bool isLetter(const RapidRecChar &c)
{
    return c.text.size() == 1 && c.text.at(0).isLetter();
}

int medianLetterColumns(const QList<RapidRecChar> &chars)
{
    QList<int> widths;
    for (const RapidRecChar &c : chars) {
        if (isLetter(c))
            widths.append(columnsOf(c));
    }
    return widths.isEmpty() ? 0 : rapidMedian(widths);
}

bool readsAsLigature(const QList<RapidRecChar> &chars, qsizetype i, int letterColumns)
{
    const RapidRecChar &c = chars.at(i);
    if (c.text != u"f"_s || (c.rival != u"i"_s && c.rival != u"l"_s) || c.rivalScore < kMinRivalScore)
        return false;
    if (i + 1 < chars.size() && chars.at(i + 1).text == c.rival)
        return false;
    return columnsOf(c) >= 2 && columnsOf(c) >= letterColumns;
}

} // namespace

void readRapidLigatures(RapidRecResult *rec)
{
    const int letterColumns = medianLetterColumns(rec->chars);
    if (letterColumns <= 0)
        return;
    QList<RapidRecChar> &chars = rec->chars;
    bool changed = false;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        if (!readsAsLigature(chars, i, letterColumns))
            continue;
        RapidRecChar &f = chars[i];
        RapidRecChar joined{f.rival, 0, f.endStep, f.rivalScore};
        f.endStep = f.startStep + std::max(1, int(columnsOf(f) * kFShare)) - 1;
        f.rival.clear();
        f.rivalScore = 0.0;
        joined.startStep = f.endStep + 1;
        chars.insert(i + 1, joined);
        changed = true;
    }
    if (changed)
        rec->text = rapidRecText(chars);
}

} // namespace kelopane::ocr_rapid
