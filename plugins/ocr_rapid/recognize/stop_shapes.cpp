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
// The baseline is read off the columns within this many ink heights of the stop.
constexpr int kBaselineReach = 2;

// The median of the last ink rows of the columns within reach of the column:
// descenders end lower, but on few columns, and a tilted line's baseline
// changes little over the reach.
int baselineNear(const RapidLineInk &ink, int column, int reach)
{
    QList<int> bottoms;
    const int last = std::min(int(ink.bottoms.size()) - 1, column + reach);
    for (int x = std::max(0, column - reach); x <= last; ++x) {
        if (ink.bottoms.at(x) >= 0)
            bottoms.append(ink.bottoms.at(x));
    }
    if (bottoms.isEmpty())
        return -1;
    std::nth_element(bottoms.begin(), bottoms.begin() + bottoms.size() / 2, bottoms.end());
    return bottoms.at(bottoms.size() / 2);
}

} // namespace

void readRapidCommasFromInk(const RapidLineInk &ink, RapidRecResult *rec)
{
    const int columns = int(ink.columns.size());
    if (columns == 0 || rec->timeSteps != columns || ink.bottoms.size() != columns)
        return;
    const int tail = std::max(kMinCommaTail, int(kCommaTailShare * ink.height));
    bool changed = false;
    for (RapidRecChar &c : rec->chars) {
        if (c.text != u"."_s)
            continue;
        int bottom = -1;
        for (int x = std::max(0, c.startStep); x <= std::min(c.endStep, columns - 1); ++x)
            bottom = std::max(bottom, ink.bottoms.at(x));
        const int baseline = baselineNear(ink, (c.startStep + c.endStep) / 2, ink.height * kBaselineReach);
        if (bottom >= 0 && baseline >= 0 && bottom >= baseline + tail) {
            c.text = u","_s;
            changed = true;
        }
    }
    if (!changed)
        return;
    QString text;
    for (const RapidRecChar &c : std::as_const(rec->chars))
        text += c.text;
    rec->text = text.trimmed();
}

} // namespace kelopane::ocr_rapid
