#include "recognize/case_heights.h"

#include "engine/ink.h"
#include "recognize/word_list.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// Capitals and digits stand 1.33 x-heights tall in DejaVu Sans, Serif and
// Sans Mono (1.3 to 1.5 in common text faces), a small round letter 1.0 to
// 1.05 with its overshoot: a character at least this many x-heights tall is
// drawn as a capital or a digit...
constexpr double kMinTallShare = 1.18;
// ...and one at most this many as a small letter.
constexpr double kMaxSmallShare = 1.1;
// Fewer small letters than this tell no x-height.
constexpr int kMinSmallLetters = 3;

QChar charOf(const RapidRecChar &c)
{
    return c.text.size() == 1 ? c.text.at(0) : QChar();
}

// Small letters whose middle columns reach from their top to their bottom
// (not n, whose middle holds its arch alone, nor v), the x-height's measure;
// not o, which may be a zero read small.
bool isXHeightLetter(QChar u)
{
    return u"acesz"_s.contains(u);
}

// A capital V is a small v drawn larger, and the one the recogniser takes
// for the other before a version's number (`V1.19.27`). Of the other such pairs (C O S W X Z) the
// capitals measured at x-height on the token pages were drawn as capitals.
bool hasCapitalShape(QChar u)
{
    return u == u'V';
}

bool isRound(QChar u)
{
    return u"aceosz0"_s.contains(u);
}

// Ink rows of a character's columns, 0 without ink. A round letter is
// measured on the middle third of its columns: their ends hold its
// neighbours' overhangs (the arm of a K over an o, the top of a slash, a
// serif's foot) where the letters stand tight, and the middle of a round
// letter reaches its top and bottom. The others are measured on all of
// theirs, which makes them no shorter than drawn.
int inkHeightOf(const RapidLineInk &ink, const RapidRecChar &c)
{
    const int columns = int(ink.columns.size());
    const int first = std::max(0, std::min(c.startStep, c.endStep));
    const int last = std::min(columns - 1, std::max(c.startStep, c.endStep));
    const int third = isRound(charOf(c)) ? (last - first + 1) / 3 : 0;
    int top = -1;
    int bottom = -1;
    for (int x = first + third; x <= last - third; ++x) {
        if (ink.tops.at(x) < 0)
            continue;
        top = top < 0 ? ink.tops.at(x) : std::min(top, ink.tops.at(x));
        bottom = std::max(bottom, ink.bottoms.at(x));
    }
    return top < 0 ? 0 : bottom - top + 1;
}

bool isCapital(const QList<RapidRecChar> &chars, qsizetype i)
{
    if (i < 0 || i >= chars.size())
        return false;
    const QChar u = charOf(chars.at(i));
    return u.isUpper();
}

bool isSmallLetter(const QList<RapidRecChar> &chars, qsizetype i)
{
    if (i < 0 || i >= chars.size())
        return false;
    const QChar u = charOf(chars.at(i));
    return u.isLower();
}

bool isBlank(const RapidRecChar &c)
{
    return std::all_of(c.text.cbegin(), c.text.cend(), [](QChar u) { return u.isSpace(); });
}

bool isDigitAt(const QList<RapidRecChar> &chars, qsizetype i)
{
    return i >= 0 && i < chars.size() && charOf(chars.at(i)).isDigit();
}

// Whether the string around a character, up to the blanks, is one a user
// copies whole (`gaty0.de`, `rolplo00@host`, `lesy08`): it holds another
// digit, or a mark of a path, an address or an identifier within it (a
// stop that ends a sentence is not within). In prose a word's o measured
// tall is the measure's fault (a neighbour's overhang), not a zero.
bool inToken(const QList<RapidRecChar> &chars, qsizetype i)
{
    qsizetype begin = i;
    while (begin > 0 && !isBlank(chars.at(begin - 1)))
        --begin;
    qsizetype end = i + 1;
    while (end < chars.size() && !isBlank(chars.at(end)))
        ++end;
    while (end > i + 1 && !charOf(chars.at(end - 1)).isLetterOrNumber())
        --end;
    for (qsizetype k = begin; k < end; ++k) {
        const QChar u = charOf(chars.at(k));
        if ((k != i && u.isDigit()) || u"./@_:=&#%~"_s.contains(u))
            return true;
    }
    return false;
}

// The letters around a character, as read.
QString wordAround(const QList<RapidRecChar> &chars, qsizetype i)
{
    qsizetype begin = i;
    while (begin > 0 && charOf(chars.at(begin - 1)).isLetter())
        --begin;
    QString word;
    for (qsizetype k = begin; k < chars.size() && (k == i || charOf(chars.at(k)).isLetter()); ++k)
        word += chars.at(k).text;
    return word;
}

// What a character reads as at its own height; itself where the height
// tells nothing.
QString asDrawn(const QList<RapidRecChar> &chars, qsizetype i, double height, double xHeight,
                const RapidWordList &words)
{
    const QChar u = charOf(chars.at(i));
    const bool tall = height >= kMinTallShare * xHeight;
    const bool small = height <= kMaxSmallShare * xHeight;
    if (u == u'o' && tall && inToken(chars, i) && !words.contains(wordAround(chars, i)))
        return isCapital(chars, i - 1) || isCapital(chars, i + 1) ? u"O"_s : u"0"_s;
    if (u == u'0' && small && isSmallLetter(chars, i - 1) && isSmallLetter(chars, i + 1))
        return u"o"_s;
    if (u.isUpper() && hasCapitalShape(u) && small && isDigitAt(chars, i + 1))
        return QString(u.toLower());
    return chars.at(i).text;
}

} // namespace

void readRapidCaseHeights(const RapidLineInk &ink, const RapidWordList &words, RapidRecResult *rec)
{
    const int columns = int(ink.columns.size());
    if (columns == 0 || rec->timeSteps != columns || ink.tops.size() != columns || ink.bottoms.size() != columns)
        return;
    QList<RapidRecChar> &chars = rec->chars;
    QList<int> heights(chars.size(), 0);
    QList<int> small;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        heights[i] = inkHeightOf(ink, chars.at(i));
        if (isXHeightLetter(charOf(chars.at(i))) && heights.at(i) > 0)
            small.append(heights.at(i));
    }
    if (small.size() < kMinSmallLetters)
        return;
    const double xHeight = rapidMedian(small);
    bool changed = false;
    QList<QString> drawn(chars.size());
    for (qsizetype i = 0; i < chars.size(); ++i)
        drawn[i] = heights.at(i) > 0 ? asDrawn(chars, i, heights.at(i), xHeight, words) : chars.at(i).text;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        if (drawn.at(i) == chars.at(i).text)
            continue;
        chars[i].text = drawn.at(i);
        chars[i].rival.clear();
        chars[i].rivalScore = 0.0;
        changed = true;
    }
    if (changed)
        rec->text = rapidRecText(chars);
}

} // namespace kelopane::ocr_rapid
