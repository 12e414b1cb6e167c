#include "recognize/dash_shapes.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// An em dash's ink over the line's ink height: 0.85 to 1.06 on the pages
// measured (serif papers, sans web pages, a book cover), where hyphens read
// 0.17 to 0.55.
constexpr double kMinEmDashShare = 0.85;
// Beyond this the ink holds more than one mark.
constexpr double kMaxEmDashShare = 1.2;

// What may stand right beside an em dash: a space, a letter or digit, a
// stop or a quotation mark; a hyphen beside other marks is part of a sign.
bool mayAdjoinDash(const RapidRecChar *c)
{
    if (!c || c->text.trimmed().isEmpty())
        return true;
    const QChar u = c->text.at(0);
    return u.isLetterOrNumber() || QStringView(u".,;:!?\"'“”‘’()"_s).contains(u);
}

int inkLength(const QList<bool> &columns, const RapidRecChar &c)
{
    int first = -1;
    int last = -1;
    for (int x = std::max(0, c.startStep); x <= c.endStep && x < columns.size(); ++x) {
        if (!columns.at(x))
            continue;
        if (first < 0)
            first = x;
        last = x;
    }
    return first < 0 ? 0 : last - first + 1;
}

} // namespace

void readRapidDashesFromInk(const RapidLineInk &ink, RapidRecResult *rec)
{
    if (ink.height <= 0)
        return;
    bool changed = false;
    QList<RapidRecChar> &chars = rec->chars;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        RapidRecChar &c = chars[i];
        if (c.text != u"-"_s)
            continue;
        const RapidRecChar *before = i > 0 ? &chars.at(i - 1) : nullptr;
        const RapidRecChar *after = i + 1 < chars.size() ? &chars.at(i + 1) : nullptr;
        if (!mayAdjoinDash(before) || !mayAdjoinDash(after))
            continue;
        const double share = double(inkLength(ink.columns, c)) / ink.height;
        if (share < kMinEmDashShare || share > kMaxEmDashShare)
            continue;
        c.text = u"—"_s;
        changed = true;
    }
    if (changed)
        rec->text = rapidRecText(chars);
}

} // namespace kelopane::ocr_rapid
