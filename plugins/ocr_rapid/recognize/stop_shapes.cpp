#include "recognize/stop_shapes.h"

#include "engine/ink.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// A comma's tail reaches this share of the line's ink height below the
// baseline (8 px of 43 in 42 px serif type, a full stop's bottom 0 to 1 px)...
constexpr double kCommaTailShare = 0.12;
// ...and at least these pixels, so that the edge pixels of small type decide nothing.
constexpr int kMinCommaTail = 3;

// What each mark reads as where its ink reaches a tail's depth below the
// baseline: a comma for a stop, a semicolon for a colon. A colon after a
// word (`offers:`) stays: the baseline of a line a little askew lies lower
// there, and a semicolon after a word is read as one.
QString withTail(const QString &read)
{
    if (read == u"."_s)
        return u","_s;
    if (read == u":"_s)
        return u";"_s;
    if (read == u"："_s)
        return u"；"_s;
    return {};
}

bool isDigit(const RapidRecChar &c)
{
    return c.text.size() == 1 && c.text.at(0).isDigit();
}

// A decimal point: on a tilted line the baseline the stop is measured against
// lies higher or lower than the line at the stop, and a decimal comma read as
// a point costs less than a point turned comma.
bool betweenDigits(const QList<RapidRecChar> &chars, qsizetype i)
{
    return i > 0 && i + 1 < chars.size() && isDigit(chars.at(i - 1)) && isDigit(chars.at(i + 1));
}

// The descender of g, j, p or q reaches under a stop beside it ("e.g.").
bool besideLoopedDescender(const QList<RapidRecChar> &chars, qsizetype i)
{
    const auto looped = [&chars](qsizetype k) {
        return k >= 0 && k < chars.size() && chars.at(k).text.size() == 1 && u"gjpq"_s.contains(chars.at(k).text);
    };
    return looped(i - 1) || looped(i + 1);
}

// The upright strokes a bar is read as: I and l stand on the baseline, and
// `|` reaches as low as a descender.
bool readAsBar(const QString &read)
{
    return read.size() == 1 && u"Il∣｜"_s.contains(read.front());
}

bool isLetter(const QList<RapidRecChar> &chars, qsizetype k)
{
    return k >= 0 && k < chars.size() && chars.at(k).text.size() == 1 && chars.at(k).text.front().isLetter();
}

// A letter beside the run of strokes read as I or l that i stands in (`II`
// for `||`, `ll` of `install`).
bool besideLetter(const QList<RapidRecChar> &chars, qsizetype i)
{
    qsizetype first = i;
    while (first > 0 && readAsBar(chars.at(first - 1).text))
        --first;
    qsizetype last = i;
    while (last + 1 < chars.size() && readAsBar(chars.at(last + 1).text))
        ++last;
    return isLetter(chars, first - 1) || isLetter(chars, last + 1);
}

// Letters and digits that stand on the baseline, whatever marks stand beside them.
bool onBaseline(const RapidRecChar &c)
{
    return c.text.size() == 1 && c.text.front().isLetterOrNumber() && !u"gjpqyQIl"_s.contains(c.text.front());
}

// The row the letters of the line stand on: the median of the last ink rows
// of their columns; -1 without such letters. A short line of code holds more
// marks than letters, and `=`, `+`, `-` end above the baseline.
int letterBaseline(const RapidLineInk &ink, const QList<RapidRecChar> &chars)
{
    QList<int> bottoms;
    for (const RapidRecChar &c : chars) {
        if (!onBaseline(c))
            continue;
        for (int x = std::max(0, c.startStep); x <= std::min(c.endStep, int(ink.bottoms.size()) - 1); ++x) {
            if (ink.bottoms.at(x) >= 0)
                bottoms.append(ink.bottoms.at(x));
        }
    }
    return bottoms.isEmpty() ? -1 : rapidMedian(bottoms);
}

int inkBottom(const RapidLineInk &ink, const RapidRecChar &c)
{
    int bottom = -1;
    for (int x = std::max(0, c.startStep); x <= std::min(c.endStep, int(ink.bottoms.size()) - 1); ++x)
        bottom = std::max(bottom, ink.bottoms.at(x));
    return bottom;
}

// A bar read as a letter stands apart from letters (`a II b`): beside one
// (`html`, `boolean`) the letter is read surely, and a bar there
// (`string|number`) is read as one.
bool readRapidBars(const RapidLineInk &ink, int tail, QList<RapidRecChar> *chars)
{
    const int baseline = letterBaseline(ink, *chars);
    if (baseline < 0)
        return false;
    bool changed = false;
    for (qsizetype i = 0; i < chars->size(); ++i) {
        RapidRecChar &c = (*chars)[i];
        if (!readAsBar(c.text) || besideLetter(*chars, i) || inkBottom(ink, c) < baseline + tail)
            continue;
        c.text = u"|"_s;
        changed = true;
    }
    return changed;
}

} // namespace

void readRapidCommasFromInk(const RapidLineInk &ink, RapidRecResult *rec)
{
    const int columns = int(ink.columns.size());
    if (columns == 0 || rec->timeSteps != columns || ink.bottoms.size() != columns)
        return;
    const int baseline = rapidInkBaseline(ink);
    const int tail = std::max(kMinCommaTail, int(kCommaTailShare * ink.height));
    if (baseline < 0)
        return;
    bool changed = readRapidBars(ink, tail, &rec->chars);
    QList<RapidRecChar> &chars = rec->chars;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        RapidRecChar &c = chars[i];
        const QString tailed = withTail(c.text);
        if (tailed.isEmpty() || betweenDigits(chars, i) || besideLoopedDescender(chars, i)
            || (c.text != u"."_s && isLetter(chars, i - 1)))
            continue;
        if (inkBottom(ink, c) >= baseline + tail) {
            c.text = tailed;
            changed = true;
        }
    }
    if (!changed)
        return;
    rec->text = rapidRecText(rec->chars);
}

} // namespace kelopane::ocr_rapid
