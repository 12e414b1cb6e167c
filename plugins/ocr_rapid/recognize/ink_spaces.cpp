#include "recognize/ink_spaces.h"

#include "engine/engine.h"
#include "recognize/line_pieces.h"
#include "recognize/scripts.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// A word space is also at least this many times the line's median gap
// between letters, so that widely tracked or monospaced text keeps its words
// whole. Pinned by tst_rapid_ink_spaces "widely tracked word stays whole".
constexpr double kLetterGapRatio = 2.5;

// A line is monospaced when at least this share of its letter pairs stand
// their cell pitch apart, centre to centre, within kPitchTolerance of it, and
// the distance between neighbours does not follow their ink: in monospaced
// type an i or a stop sits in a full cell, in proportional type neighbours
// stand about as far apart as their ink is wide (the common lowercase letters
// of a sans alone can look monospaced at some sizes). The share and the
// tolerance in units of the median distance; the slope is that of the
// distance over the pair's mean ink width, near 0 in monospaced type and
// near 1 in proportional type. Pinned by tst_rapid_ink_spaces "monospaced
// stops stay in their cells".
constexpr double kMonospacedShare = 0.8;
constexpr double kPitchTolerance = 0.2;
constexpr double kMonospacedSlope = 0.5;
// Fewer letter pairs than this tell no pitch.
constexpr int kMinPitchPairs = 4;
// In monospaced type a space is one more cell: two neighbours stand one pitch
// apart within a word and two across a space, whatever their ink; half way
// parts the two. In pitches.
constexpr double kMonospacedSpacePitches = 1.5;

// The digits of text type are tabular, each in a cell of one width, so a 1
// leaves wide bearings in its cell (`2023-10-23` at 13 px leaves 3 blank
// columns after its 1, a word gap of the line): between two digits a space
// is also a distance of this many digit cells or more, a space adding half a
// cell. In cells of the line's median distance between two digits. Pinned
// by tst_rapid_ink_spaces "a tabular 1 keeps its number whole".
constexpr double kTabularSpaceCells = 1.25;
// Fewer digit pairs than this tell no cell.
constexpr int kMinDigitPairs = 2;

// Beside a mark drawn as dots (a stop, a colon), which sits in an advance
// much wider than its ink, a space widens the gap on its side over the gap
// on the other by a word space; half of one parts a space from the mark's
// bearings alone. In word spaces of the ink height alone (kRapidWordGapShare).
constexpr double kDotMarkSpaceShare = 0.5;

// Letters and digits of scripts that put spaces between words.
bool isSpacedWordChar(const RapidRecChar &c)
{
    if (c.text.isEmpty())
        return false;
    return std::all_of(c.text.cbegin(), c.text.cend(), rapidIsAlphabetLetterOrDigit);
}

bool isBlank(const RapidRecChar &c)
{
    return std::all_of(c.text.cbegin(), c.text.cend(), [](QChar u) { return u.isSpace(); });
}

// The blanks between two characters hold one the recogniser read.
bool blankReadBetween(const QList<RapidRecChar> &chars, qsizetype left, qsizetype right)
{
    for (qsizetype k = left + 1; k < right; ++k) {
        if (!chars.at(k).atCut)
            return true;
    }
    return false;
}

bool isDigit(const RapidRecChar &c)
{
    return c.text.size() == 1 && c.text.front().isDigit() && rapidIsAlphabetLetterOrDigit(c.text.front());
}

// A comma between two digits groups their thousands (`8,183.86`): a space the
// recogniser reads after it is judged as one beside a stop is.
bool isDigitGroupComma(const QList<RapidRecChar> &chars, qsizetype i)
{
    if (chars.at(i).text != u","_s || i == 0 || !isDigit(chars.at(i - 1)))
        return false;
    const auto next = std::find_if(chars.cbegin() + i + 1, chars.cend(), [](const RapidRecChar &c) { return !isBlank(c); });
    return next != chars.cend() && isDigit(*next);
}

// A character whose gap to its neighbour the ink decides.
bool isSpacedByInk(const QList<RapidRecChar> &chars, qsizetype i)
{
    const RapidRecChar &c = chars.at(i);
    return isSpacedWordChar(c) || rapidIsJoiningMark(c.text) || isDigitGroupComma(chars, i);
}

// Crop column of the middle of a character's time steps.
double centreColumn(const RapidRecChar &c, int timeSteps, int columns)
{
    return (c.startStep + c.endStep + 1) / 2.0 * columns / timeSteps;
}

// Crop columns a character's steps cover: its ink, once fitted to it.
double inkWidth(const RapidRecChar &c, int timeSteps, int columns)
{
    return (std::abs(c.endStep - c.startStep) + 1.0) * columns / timeSteps;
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

// The runs of ink in a character's columns: one for a letter, two where it
// holds the ink of two glyphs. A run cut off at the character's end, which
// goes on into the next one's columns, is counted apart (ownRuns), as it is
// a piece of the next glyph.
struct CharInk
{
    int runs = 0;
    int ownRuns = 0;
};

CharInk charInk(const QList<bool> &inkColumns, const RapidRecChar &c, int timeSteps)
{
    const int columns = int(inkColumns.size());
    const int first = std::max(0, c.startStep * columns / timeSteps);
    const int end = std::min(columns, (c.endStep + 1) * columns / timeSteps);
    CharInk ink;
    for (int x = first; x < end; ++x)
        ink.runs += inkColumns.at(x) && (x == first || !inkColumns.at(x - 1));
    const bool cutAtEnd = end > first && end < columns && inkColumns.at(end - 1) && inkColumns.at(end);
    ink.ownRuns = ink.runs - (cutAtEnd ? 1 : 0);
    return ink;
}

// The second of two equal letters inside a line (`stillopen`): CTC's blank
// step between the two can push the second past the word space, and the
// first then holds the ink of both while the second holds no glyph of its
// own (nothing, or the start of the next letter); the space is read between
// them, where it belongs after the second (`still open`, not `stil lopen`).
// Where the second holds a glyph of its own, the recogniser dropped a letter
// (`wil likely`), and a run of three is left alone.
void moveSpacesAfterLateRepeats(const QList<bool> &inkColumns, const RapidRecResult &rec, QList<bool> *spaceAfter)
{
    const QList<RapidRecChar> &chars = rec.chars;
    for (qsizetype i = 0; i + 2 < chars.size(); ++i) {
        if (!spaceAfter->at(i) || spaceAfter->at(i + 1) || chars.at(i).text != chars.at(i + 1).text
            || (i > 0 && chars.at(i - 1).text == chars.at(i).text) || !isSpacedWordChar(chars.at(i + 2))
            || charInk(inkColumns, chars.at(i), rec.timeSteps).ownRuns < 2
            || charInk(inkColumns, chars.at(i + 1), rec.timeSteps).ownRuns > 0)
            continue;
        (*spaceAfter)[i] = false;
        (*spaceAfter)[i + 1] = true;
    }
}

// Two neighbouring characters the ink decides on, with nothing or only the
// recogniser's blanks between them.
struct InkPair
{
    qsizetype left = 0;
    qsizetype right = 0;
    int gap = 0;            // widest ink-free run between their centres, in columns
    double distance = 0.0;  // from centre to centre, in columns
    double width = 0.0;     // the mean ink width of the two, in columns
    bool letters = false;   // both letters or digits
    bool digits = false;    // both digits
    bool blankRead = false; // the recogniser read a space between them, not only a cut put one in
};

QList<InkPair> inkPairs(const QList<bool> &inkColumns, const RapidRecResult &rec)
{
    const int columns = int(inkColumns.size());
    QList<InkPair> pairs;
    qsizetype left = -1;
    for (qsizetype i = 0; i < rec.chars.size(); ++i) {
        const RapidRecChar &c = rec.chars.at(i);
        if (isBlank(c))
            continue;
        if (left >= 0 && isSpacedByInk(rec.chars, left) && isSpacedByInk(rec.chars, i)
            && !(left + 1 == i && lateRepeat(rec.chars, left))) {
            const double from = centreColumn(rec.chars.at(left), rec.timeSteps, columns);
            const double to = centreColumn(c, rec.timeSteps, columns);
            const double width = (inkWidth(rec.chars.at(left), rec.timeSteps, columns)
                                  + inkWidth(c, rec.timeSteps, columns)) / 2.0;
            pairs.append({left, i, widestGap(inkColumns, from, to), to - from, width,
                          isSpacedWordChar(rec.chars.at(left)) && isSpacedWordChar(c),
                          isDigit(rec.chars.at(left)) && isDigit(c), blankReadBetween(rec.chars, left, i)});
        }
        left = i;
    }
    return pairs;
}

// The cell pitch of a monospaced line, in columns; 0 for proportional type.
double monospacedPitch(const QList<InkPair> &pairs, double minGap)
{
    QList<double> distances;
    for (const InkPair &p : pairs) {
        if (p.letters && !p.blankRead)
            distances.append(p.distance);
    }
    if (distances.size() < kMinPitchPairs)
        return 0.0;
    const double pitch = rapidMedian(distances);
    const auto onPitch = std::count_if(distances.cbegin(), distances.cend(), [pitch](double d) {
        return std::abs(d - pitch) <= kPitchTolerance * pitch;
    });
    if (onPitch < kMonospacedShare * distances.size())
        return 0.0;
    // Over the pairs whose ink stands letter-tight in either type: a word
    // gap, or the wide bearings of a stop in its cell, would weigh as much as
    // the many letters of a short line.
    double n = 0.0, sumW = 0.0, sumD = 0.0, sumWW = 0.0, sumWD = 0.0;
    for (const InkPair &p : pairs) {
        if (p.blankRead || p.gap >= minGap)
            continue;
        n += 1.0;
        sumW += p.width;
        sumD += p.distance;
        sumWW += p.width * p.width;
        sumWD += p.width * p.distance;
    }
    const double spread = n * sumWW - sumW * sumW;
    if (spread <= 0.0)
        return 0.0;
    const double slope = (n * sumWD - sumW * sumD) / spread;
    return slope < kMonospacedSlope ? pitch : 0.0;
}

// The gap that parts words on this line: in monospaced type by the cell
// pitch, in proportional type by the ink-free columns, at least a share of
// the ink height and well over the gaps between letters.
struct WordGap
{
    double pitch = 0.0;
    double minGap = 0.0;
    double digitCell = 0.0;
    double heightGap = 0.0; // the share of the ink height alone

    bool parts(const InkPair &p) const { return partsBeyond(p, minGap); }

    // A cut went into the widest gap of its span, as wide as the ink height
    // asks of a word space: the letter gaps of a loosely set line do not undo
    // it, the cells of a monospaced line and the tabular digits do.
    bool partsAtCut(const InkPair &p) const { return partsBeyond(p, heightGap); }

    // On a monospaced line a space is a cell of its own, so a mark and its
    // neighbour one cell apart hold none, whatever the recogniser read
    // between them (the wide bearings of `::` or `. ` in a cell look like a
    // space). Between two letters or digits the reading stands: tabular
    // digits make a line of proportional type look monospaced.
    bool joinsAcrossBlank(const InkPair &p) const
    {
        return pitch > 0.0 && !p.letters && p.distance < kMonospacedSpacePitches * pitch;
    }

private:
    bool partsBeyond(const InkPair &p, double gap) const
    {
        if (pitch > 0.0)
            return p.distance >= kMonospacedSpacePitches * pitch;
        const bool farApart = !p.digits || digitCell <= 0.0 || p.distance >= kTabularSpaceCells * digitCell;
        return p.gap >= gap && farApart;
    }
};

// The median distance between two digits of the line, 0 with too few.
double digitCell(const QList<InkPair> &pairs)
{
    QList<double> distances;
    for (const InkPair &p : pairs) {
        if (p.digits && !p.blankRead)
            distances.append(p.distance);
    }
    return distances.size() < kMinDigitPairs ? 0.0 : rapidMedian(distances);
}

bool isDotMark(const RapidRecChar &c)
{
    return c.text == u"."_s || c.text == u":"_s || c.text == u","_s;
}

// Whether the gap of a pair beside a stop or a colon is as much wider than
// the gap on the mark's other side as a space makes it: in `word ./src` or
// `end. Next` it is, in `README .md`, `::` or `v2. 3` read off a line whose
// marks stand in wide cells it is not. A mark at the line's end, or with no
// gap the ink decides on its other side, gives nothing to compare.
bool spacedBesideDotMarks(const QList<InkPair> &pairs, qsizetype at, const RapidRecResult &rec, double margin)
{
    const InkPair &p = pairs.at(at);
    if (isDotMark(rec.chars.at(p.left)) && at > 0 && pairs.at(at - 1).right == p.left
        && p.gap < pairs.at(at - 1).gap + margin)
        return false;
    return !(isDotMark(rec.chars.at(p.right)) && at + 1 < pairs.size() && pairs.at(at + 1).left == p.right
             && p.gap < pairs.at(at + 1).gap + margin);
}

// Two equal joining marks read side by side, such as the `--` of an option,
// are one mark typed twice: their bearings, in monospaced cells of code set
// among proportional text, leave as many blank columns as a word space.
bool repeatsMark(const InkPair &p, const RapidRecResult &rec)
{
    const QString &left = rec.chars.at(p.left).text;
    return p.left + 1 == p.right && rapidIsJoiningMark(left) && left == rec.chars.at(p.right).text;
}

bool lineWordGap(const QList<InkPair> &pairs, int inkHeight, WordGap *wordGap)
{
    QList<int> letterGaps;
    for (const InkPair &p : pairs) {
        if (p.letters && !p.blankRead)
            letterGaps.append(p.gap);
    }
    if (letterGaps.isEmpty())
        return false;
    const int typicalLetterGap = std::max(rapidMedian(letterGaps), 1);
    wordGap->heightGap = kRapidWordGapShare * inkHeight;
    wordGap->minGap = std::max(wordGap->heightGap, kLetterGapRatio * typicalLetterGap);
    wordGap->pitch = monospacedPitch(pairs, wordGap->minGap);
    wordGap->digitCell = digitCell(pairs);
    return true;
}

} // namespace

bool rapidIsJoiningMark(const QString &text)
{
    return text.size() == 1 && u".:/-_@?=&#%~"_s.contains(text.front());
}

void insertRapidInkSpaces(const QList<bool> &inkColumns, int inkHeight, RapidRecResult *rec)
{
    if (rec->timeSteps <= 0 || inkColumns.isEmpty() || inkHeight <= 0 || rec->chars.size() < 2)
        return;
    const QList<InkPair> pairs = inkPairs(inkColumns, *rec);
    WordGap wordGap;
    if (!lineWordGap(pairs, inkHeight, &wordGap))
        return;

    // Each character followed by a pair's gap that parts words takes a space;
    // the spaces cuts put between the two give way to it.
    // A space beside a stop or a colon, read or not, needs the ink to show it.
    QList<bool> spaceAfter(rec->chars.size(), false);
    QList<bool> judgedCut(rec->chars.size(), false);
    const double dotMargin = kDotMarkSpaceShare * wordGap.heightGap;
    for (qsizetype at = 0; at < pairs.size(); ++at) {
        const InkPair &p = pairs.at(at);
        const bool besideMarks = spacedBesideDotMarks(pairs, at, *rec, dotMargin);
        if (p.blankRead) {
            const bool joins = wordGap.joinsAcrossBlank(p) || !besideMarks;
            for (qsizetype k = p.left + 1; k < p.right && joins; ++k)
                judgedCut[k] = true;
            continue;
        }
        const bool cut = p.left + 1 < p.right;
        spaceAfter[p.left] = (cut ? wordGap.partsAtCut(p) : wordGap.parts(p)) && besideMarks && !repeatsMark(p, *rec);
        for (qsizetype k = p.left + 1; k < p.right; ++k)
            judgedCut[k] = true;
    }
    if (!spaceAfter.contains(true) && !judgedCut.contains(true))
        return;
    moveSpacesAfterLateRepeats(inkColumns, *rec, &spaceAfter);
    RapidRecResult spaced = *rec;
    spaced.chars.clear();
    for (qsizetype i = 0; i < rec->chars.size(); ++i) {
        const RapidRecChar &c = rec->chars.at(i);
        if (!judgedCut.at(i))
            spaced.chars.append(c);
        if (spaceAfter.at(i)) {
            const RapidRecChar &next = rec->chars.at(i + 1);
            spaced.chars.append({u" "_s, c.endStep, c.endStep, std::min(c.confidence, next.confidence)});
        }
    }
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
