#include "recognize/stop_shapes.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// A comma's tail reaches this share of the line's ink height below the
// baseline (8 px of 43 in 42 px serif type, a full stop's bottom 0 to 1 px)...
constexpr double kCommaTailShare = 0.12;
// ...and at least these pixels, so that the edge pixels of small type decide nothing.
constexpr int kMinCommaTail = 3;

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
    bool changed = false;
    QList<RapidRecChar> &chars = rec->chars;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        RapidRecChar &c = chars[i];
        if (c.text != u"."_s || betweenDigits(chars, i) || besideLoopedDescender(chars, i))
            continue;
        int bottom = -1;
        for (int x = std::max(0, c.startStep); x <= std::min(c.endStep, columns - 1); ++x)
            bottom = std::max(bottom, ink.bottoms.at(x));
        if (bottom >= baseline + tail) {
            c.text = u","_s;
            changed = true;
        }
    }
    if (!changed)
        return;
    rec->text = rapidRecText(rec->chars);
}

} // namespace kelopane::ocr_rapid
