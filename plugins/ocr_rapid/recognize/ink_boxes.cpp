#include "recognize/ink_boxes.h"

#include <algorithm>
#include <cmath>

namespace kelopane::ocr_rapid {

namespace {

bool isBlank(const RapidRecChar &c)
{
    return std::all_of(c.text.cbegin(), c.text.cend(), [](QChar u) { return u.isSpace(); });
}

// A character's steps as crop columns, first and last inclusive.
struct ColumnSpan
{
    int first = 0;
    int last = 0;
    double centre() const { return (first + last + 1) / 2.0; }
};

// The widest run of ink-free columns whose middle lies strictly between the
// two columns, as [first, end); an empty run where there is none. A run to
// the crop's edge parts no ink: a sign the decoder placed late at a line's
// end ("display.") would find no ink beyond it and leave its own to the
// letter before.
std::pair<int, int> widestGapBetween(const QList<bool> &ink, double from, double to)
{
    const int count = int(ink.size());
    std::pair<int, int> best{0, 0};
    for (int x = std::max(0, int(from)); x < count && x < to;) {
        if (ink.at(x)) {
            ++x;
            continue;
        }
        int first = x;
        while (first > 0 && !ink.at(first - 1))
            --first;
        int end = x;
        while (end < count && !ink.at(end))
            ++end;
        const double middle = (first + end) / 2.0;
        if (middle > from && middle < to && first > 0 && end < count && end - first > best.second - best.first)
            best = {first, end};
        x = end;
    }
    return best;
}

// The first and last ink column in [from, to]; false without ink there.
bool inkExtent(const QList<bool> &ink, int from, int to, ColumnSpan *span)
{
    int first = -1;
    int last = -1;
    for (int x = std::max(0, from); x <= to && x < ink.size(); ++x) {
        if (!ink.at(x))
            continue;
        if (first < 0)
            first = x;
        last = x;
    }
    if (first < 0)
        return false;
    *span = {first, last};
    return true;
}

} // namespace

void fitRapidCharsToInk(const QList<bool> &inkColumns, int inkHeight, RapidRecResult *rec)
{
    const int columns = int(inkColumns.size());
    const int steps = rec->timeSteps;
    if (steps <= 0 || columns == 0 || rec->chars.isEmpty())
        return;

    QList<ColumnSpan> spans;
    QList<qsizetype> inked;
    for (qsizetype i = 0; i < rec->chars.size(); ++i) {
        const RapidRecChar &c = rec->chars.at(i);
        const int first = std::clamp(int(std::floor(double(std::min(c.startStep, c.endStep)) * columns / steps)), 0,
                                     columns - 1);
        const int last = std::clamp(int(std::ceil(double(std::max(c.startStep, c.endStep) + 1) * columns / steps)) - 1,
                                    first, columns - 1);
        spans.append({first, last});
        if (!isBlank(c))
            inked.append(i);
    }

    // The cell of each character that is not blank: from the cut before it to the cut after it.
    const int reach = std::max(inkHeight, 1);
    QList<ColumnSpan> cells;
    for (const qsizetype i : std::as_const(inked))
        cells.append({std::max(0, spans.at(i).first - reach), std::min(columns - 1, spans.at(i).last + reach)});
    for (qsizetype k = 0; k + 1 < inked.size(); ++k) {
        const double from = spans.at(inked.at(k)).centre();
        const double to = spans.at(inked.at(k + 1)).centre();
        const auto [gapFirst, gapEnd] = widestGapBetween(inkColumns, from, to);
        if (gapEnd > gapFirst) {
            cells[k].last = std::min(cells.at(k).last, gapFirst - 1);
            cells[k + 1].first = std::max(cells.at(k + 1).first, gapEnd);
        } else {
            const int cut = int(std::floor((from + to) / 2.0));
            cells[k].last = std::min(cells.at(k).last, cut - 1);
            cells[k + 1].first = std::max(cells.at(k + 1).first, cut);
        }
    }

    for (qsizetype k = 0; k < inked.size(); ++k) {
        ColumnSpan fitted;
        if (inkExtent(inkColumns, cells.at(k).first, cells.at(k).last, &fitted))
            spans[inked.at(k)] = fitted;
    }
    for (qsizetype i = 0; i < rec->chars.size(); ++i) {
        rec->chars[i].startStep = spans.at(i).first;
        rec->chars[i].endStep = spans.at(i).last;
    }
    rec->timeSteps = columns;
}

} // namespace kelopane::ocr_rapid
