#include "recognize/dash_shapes.h"

#include "engine/ink.h"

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
// An en dash is half an em long: its ink is 0.39 to 0.46 of the line's ink
// height in DejaVu Sans and Serif at 12 to 30 px (0.54 to 0.7 in Sans Mono,
// whose dashes fill the cell), where hyphens read 0.2 to 0.36 (0.39 for one
// of 5 px in 12 px type, which is why 0.40).
constexpr double kMinEnDashShare = 0.40;
// ...and at least as long as most small letters are wide (0.75 to 1.6 of
// their median ink width, hyphens 0.4 to 0.67 in proportional type and up to
// 0.8 in monospaced, the short ones failing the share)...
constexpr double kMinEnDashLetters = 0.75;
// ...and a thin bar, at least this many times as long as its ink is high: a
// paper's heavy hyphen (9 by 3 px) is shorter for its weight, and ink that
// holds a neighbour's columns is taller.
constexpr double kMinEnDashElongation = 4.0;

// What may stand right beside an em dash: a space, a letter or digit, a
// stop or a quotation mark; a hyphen beside other marks is part of a sign.
bool mayAdjoinDash(const RapidRecChar *c)
{
    if (!c || c->text.trimmed().isEmpty())
        return true;
    const QChar u = c->text.at(0);
    return u.isLetterOrNumber() || QStringView(u".,;:!?\"'“”‘’()"_s).contains(u);
}

// The letters whose ink is about as wide as a small letter's advance, of
// one width in most type: a, c, e, n, o, r, s, u, v, x, z.
bool isRoundSmallLetter(const RapidRecChar &c)
{
    return c.text.size() == 1 && QStringView(u"acenorsuvxz"_s).contains(c.text.at(0));
}

// A space or the line's end: a dash set apart by them joins no word, where
// a hyphen's ink in monospaced type can be as long as an en dash's
// (`stable-musl` in Noto Sans Mono).
bool isBlank(const RapidRecChar *c)
{
    return !c || c->text.trimmed().isEmpty();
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

// The rows the ink of the character's columns spans at most, column by column.
int inkThickness(const RapidLineInk &ink, const RapidRecChar &c)
{
    int thickness = 0;
    for (int x = std::max(0, c.startStep); x <= c.endStep && x < ink.columns.size(); ++x) {
        if (ink.columns.at(x))
            thickness = std::max(thickness, ink.bottoms.at(x) - ink.tops.at(x) + 1);
    }
    return thickness;
}

// The median ink width of the line's round small letters; 0 without one.
double smallLetterWidth(const RapidLineInk &ink, const QList<RapidRecChar> &chars)
{
    QList<int> widths;
    for (const RapidRecChar &c : chars) {
        if (isRoundSmallLetter(c))
            widths.append(inkLength(ink.columns, c));
    }
    return widths.isEmpty() ? 0.0 : rapidMedian(widths);
}

bool isEnDash(const RapidLineInk &ink, const RapidRecChar &c, double share, double letterWidth)
{
    const int length = inkLength(ink.columns, c);
    return share >= kMinEnDashShare && letterWidth > 0.0 && length >= kMinEnDashLetters * letterWidth
        && length >= kMinEnDashElongation * inkThickness(ink, c);
}

} // namespace

void readRapidDashesFromInk(const RapidLineInk &ink, RapidRecResult *rec)
{
    if (ink.height <= 0)
        return;
    bool changed = false;
    QList<RapidRecChar> &chars = rec->chars;
    const double letterWidth = smallLetterWidth(ink, chars);
    for (qsizetype i = 0; i < chars.size(); ++i) {
        RapidRecChar &c = chars[i];
        if (c.text != u"-"_s && c.text != u"－"_s)
            continue;
        const RapidRecChar *before = i > 0 ? &chars.at(i - 1) : nullptr;
        const RapidRecChar *after = i + 1 < chars.size() ? &chars.at(i + 1) : nullptr;
        if (!mayAdjoinDash(before) || !mayAdjoinDash(after))
            continue;
        const double share = double(inkLength(ink.columns, c)) / ink.height;
        if (share > kMaxEmDashShare)
            continue;
        if (share >= kMinEmDashShare)
            c.text = u"—"_s;
        else if (isBlank(before) && isBlank(after) && isEnDash(ink, c, share, letterWidth))
            c.text = u"–"_s;
        else
            continue;
        changed = true;
    }
    if (changed)
        rec->text = rapidRecText(chars);
}

} // namespace kelopane::ocr_rapid
