#include "recognize/stroke_slashes.h"

#include "engine/ink.h"
#include "recognize/mark_lean.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// A slash of DejaVu Sans Mono or WenQuanYi Micro Hei Mono leans about 0.3 to
// 0.45 (its ink about half as wide as high); an italic l or I slants about
// 12 degrees, a lean of about 0.15, an upright one 0.
constexpr double kMinSlashLean = 0.25;
// A slash is about as tall as a capital and reaches a little below the
// baseline: at least this share of the line's ink height. Fewer rows than
// kMinSlashRows tell no lean.
constexpr double kMinSlashShare = 0.5;
constexpr int kMinSlashRows = 6;
// A slash is one stroke: on all but a few of its rows (where a neighbouring
// slash's end reaches into its columns) its ink is one run. A letter's ink
// beside an l in its columns (a bowl of `she` before `ll`) is a second run
// on many rows, and leans the l's columns.
constexpr double kMaxSplitRowShare = 0.2;

bool isUprightStroke(const QString &text)
{
    return text == u"l"_s || text == u"I"_s || text == u"|"_s;
}

int splitRows(const QImage &grey, int medianGrey, const RapidMarkInk &mark)
{
    int split = 0;
    for (int y = mark.top; y <= mark.bottom; ++y) {
        const uchar *row = grey.constScanLine(y);
        int runs = 0;
        for (int x = mark.left; x <= mark.right; ++x) {
            const bool ink = rapidIsCropInk(row[x], medianGrey);
            runs += ink && (x == mark.left || !rapidIsCropInk(row[x - 1], medianGrey)) ? 1 : 0;
        }
        split += runs > 1 ? 1 : 0;
    }
    return split;
}

} // namespace

void readRapidSlashStrokes(const QImage &crop, const RapidLineInk &ink, RapidRecResult *rec)
{
    if (crop.isNull() || rec->timeSteps != crop.width() || ink.height <= 0)
        return;
    QImage grey;
    int medianGrey = 0;
    bool changed = false;
    for (RapidRecChar &c : rec->chars) {
        if (!isUprightStroke(c.text))
            continue;
        if (grey.isNull()) {
            grey = crop.convertToFormat(QImage::Format_Grayscale8);
            medianGrey = rapidMedianGrey(grey);
        }
        const int first = std::clamp(std::min(c.startStep, c.endStep), 0, grey.width() - 1);
        const int last = std::clamp(std::max(c.startStep, c.endStep), 0, grey.width() - 1);
        const RapidMarkInk mark = rapidMarkInk(grey, medianGrey, first, last);
        const int rows = mark.bottom - mark.top + 1;
        if (mark.top < 0 || rows < kMinSlashRows || rows < kMinSlashShare * ink.height
            || splitRows(grey, medianGrey, mark) > kMaxSplitRowShare * rows)
            continue;
        const double leaning = rapidMarkLean(grey, medianGrey, mark);
        if (std::abs(leaning) < kMinSlashLean)
            continue;
        c.text = leaning > 0.0 ? u"/"_s : u"\\"_s;
        changed = true;
    }
    if (changed)
        rec->text = rapidRecText(rec->chars);
}

} // namespace kelopane::ocr_rapid
