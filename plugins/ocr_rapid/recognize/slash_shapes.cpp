#include "recognize/slash_shapes.h"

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

bool isUprightStroke(const QString &text)
{
    return text == u"l"_s || text == u"I"_s || text == u"|"_s;
}

} // namespace

void readRapidSlashesFromInk(const QImage &crop, const RapidLineInk &ink, RapidRecResult *rec)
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
        if (mark.top < 0 || rows < kMinSlashRows || rows < kMinSlashShare * ink.height)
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
