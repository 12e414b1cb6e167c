#include "recognize/ink_spaces.h"

#include "engine/engine.h"
#include "recognize/line_pieces.h"
#include "recognize/scripts.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// A word space is also at least this many times the line's median gap
// between letters, so that widely tracked or monospaced text keeps its words
// whole. Pinned by tst_rapid_ink_spaces "widely tracked word stays whole".
constexpr double kLetterGapRatio = 2.5;

// Letters and digits of scripts that put spaces between words.
bool isSpacedWordChar(const RapidRecChar &c)
{
    if (c.text.isEmpty())
        return false;
    return std::all_of(c.text.cbegin(), c.text.cend(), rapidIsAlphabetLetterOrDigit);
}

// Crop column of the middle of a character's time steps.
double centreColumn(const RapidRecChar &c, int timeSteps, int columns)
{
    return (c.startStep + c.endStep + 1) / 2.0 * columns / timeSteps;
}

// Widest run of ink-free columns whose middle lies between the two columns.
int widestGap(const QList<bool> &ink, double from, double to)
{
    const int count = int(ink.size());
    int best = 0;
    for (int x = std::max(0, int(from)); x < count && x < to;) {
        if (ink[x]) {
            ++x;
            continue;
        }
        int first = x;
        while (first > 0 && !ink[first - 1])
            --first;
        int end = x;
        while (end < count && !ink[end])
            ++end;
        const double middle = (first + end) / 2.0;
        if (middle > from && middle < to && first > 0 && end < count)
            best = std::max(best, end - first);
        x = end;
    }
    return best;
}

// The second of two equal characters at a word's end ("install 4698"). CTC
// needs a blank step between the two, which can push the second one's step
// past the ink that follows, over the word space.
bool lateRepeat(const QList<RapidRecChar> &chars, qsizetype i)
{
    if (chars.at(i).text != chars.at(i + 1).text)
        return false;
    return i + 2 == chars.size() || !isSpacedWordChar(chars.at(i + 2));
}

} // namespace

void insertRapidInkSpaces(const QList<bool> &inkColumns, int inkHeight, RapidRecResult *rec)
{
    const int columns = int(inkColumns.size());
    const qsizetype count = rec->chars.size();
    if (rec->timeSteps <= 0 || columns == 0 || inkHeight <= 0 || count < 2)
        return;

    // The gap after each character that is followed, without a blank, by
    // another letter or digit of a spaced script; -1 elsewhere.
    QList<int> gaps(count, -1);
    QList<int> letterGaps;
    for (qsizetype i = 0; i + 1 < count; ++i) {
        const RapidRecChar &a = rec->chars.at(i);
        const RapidRecChar &b = rec->chars.at(i + 1);
        if (!isSpacedWordChar(a) || !isSpacedWordChar(b) || lateRepeat(rec->chars, i))
            continue;
        gaps[i] = widestGap(inkColumns, centreColumn(a, rec->timeSteps, columns),
                            centreColumn(b, rec->timeSteps, columns));
        letterGaps.append(gaps.at(i));
    }
    if (letterGaps.isEmpty())
        return;
    const int typicalLetterGap = std::max(rapidMedian(letterGaps), 1);
    const double minGap = std::max(kRapidWordGapShare * inkHeight, kLetterGapRatio * typicalLetterGap);

    RapidRecResult spaced = *rec;
    spaced.chars.clear();
    for (qsizetype i = 0; i < count; ++i) {
        const RapidRecChar &c = rec->chars.at(i);
        spaced.chars.append(c);
        if (gaps.at(i) >= minGap) {
            const RapidRecChar &next = rec->chars.at(i + 1);
            spaced.chars.append({u" "_s, c.endStep, c.endStep, std::min(c.confidence, next.confidence)});
        }
    }
    if (spaced.chars.size() == count)
        return;
    spaced.text = rapidRecText(spaced.chars);
    *rec = spaced;
}

void insertRapidInkSpaces(const RapidLineInk &ink, RapidRecResult *rec)
{
    insertRapidInkSpaces(rapidBodyInkColumns(ink), ink.height, rec);
}

void insertRapidInkSpaces(const QImage &crop, RapidRecResult *rec)
{
    insertRapidInkSpaces(rapidLineInk(crop), rec);
}

} // namespace kelopane::ocr_rapid
