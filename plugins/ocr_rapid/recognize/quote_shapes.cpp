#include "recognize/quote_shapes.h"

#include "engine/ink.h"
#include "recognize/mark_lean.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// The lean of a mark's ink: how far the weighted middle of its top third
// stands right of its bottom third's, over its ink rows. Straight quotes of
// DejaVu Sans, Serif and Sans Mono at 12 to 30 px lean -0.02 to 0.01, curly
// ones 0.07 to 0.3 (a few of a scanned serif paper's -0.06 to 0.04).
constexpr double kMinCurlyLean = 0.06;
constexpr double kMaxStraightLean = 0.02;
// Fewer ink rows than this tell no lean.
constexpr int kMinMarkRows = 3;
// A quote's ink is at most this share of the line's ink height (about 0.3 of
// an em in a line of about 1.2 ems); a taller column holds more than the mark.
constexpr double kMaxMarkShare = 0.45;

// The two strokes of a double quote stand at most this share of the line's
// ink height apart, middle to middle (0.15 to 0.25 in DejaVu Sans Mono and
// WenQuanYi Micro Hei Mono at 12 to 16 px); single quotes side by side in a
// monospaced face stand a cell apart, 0.4 of it and more (`'''`).
constexpr double kMaxDoubleStrokeSpacing = 0.3;
// More strokes in a row than this are no run of quotes.
constexpr qsizetype kMaxRunStrokes = 8;

// A double quote is at most this share of the line's ink height wide (about
// a quarter in DejaVu and WenQuanYi faces); two quotes side by side, `""`,
// are wider, whatever their strokes.
constexpr double kMaxDoubleQuoteWidth = 0.4;

bool isQuote(const QString &text)
{
    return text.size() == 1 && u"'\"‘’“”"_s.contains(text.front());
}

// Whether the first character from i on in the direction step, past other
// quotes (a mark read twice, `“‘`), is a letter or digit.
bool wordPast(const QList<RapidRecChar> &chars, qsizetype i, qsizetype step)
{
    while (i >= 0 && i < chars.size() && isQuote(chars.at(i).text))
        i += step;
    return i >= 0 && i < chars.size() && !chars.at(i).text.isEmpty() && chars.at(i).text.front().isLetterOrNumber();
}

// A curly quote opens before a word it does not follow; otherwise it closes
// (or is an apostrophe, drawn as the closing single quote).
bool opens(const QList<RapidRecChar> &chars, qsizetype i)
{
    return wordPast(chars, i + 1, 1) && !wordPast(chars, i - 1, -1);
}

// Between two words' letters with no space read (`trit‘quyrair` of two
// words the ink parts later), a quote the recogniser read curly keeps the
// way it turned it; read straight there it is an apostrophe.
QString quoteAsDrawn(const QList<RapidRecChar> &chars, qsizetype i, bool curly, bool single)
{
    if (!curly)
        return single ? u"'"_s : u"\""_s;
    const QString &read = chars.at(i).text;
    if (read != u"'"_s && read != u"\""_s && wordPast(chars, i + 1, 1) && wordPast(chars, i - 1, -1))
        return read;
    if (opens(chars, i))
        return single ? u"‘"_s : u"“"_s;
    return single ? u"’"_s : u"”"_s;
}

// The row halfway between the top of the line's tallest ink and the row its
// letters stand on: a quote's ink stands above it, a comma's below.
int lineMiddleRow(const RapidLineInk &ink)
{
    int top = -1;
    for (const int t : ink.tops) {
        if (t >= 0 && (top < 0 || t < top))
            top = t;
    }
    const int baseline = rapidInkBaseline(ink);
    return top < 0 || baseline < 0 ? -1 : (top + baseline) / 2;
}

bool isSingle(const QString &quote)
{
    return quote == u"'"_s || quote == u"‘"_s || quote == u"’"_s;
}

int inkRuns(const QList<bool> &columns, int first, int last)
{
    int runs = 0;
    for (int x = std::max(0, first); x <= last && x < columns.size(); ++x)
        runs += columns.at(x) && (x == first || x == 0 || !columns.at(x - 1)) ? 1 : 0;
    return runs;
}

// The decoder emits a double quote at a line's end twice now and then, each
// fitted to one of its strokes: two double quotes whose ink is two strokes,
// no wider than one quote, are one.
bool mergeQuoteReadTwice(const RapidLineInk &ink, QList<RapidRecChar> *chars)
{
    bool merged = false;
    for (qsizetype i = 0; i + 1 < chars->size(); ++i) {
        RapidRecChar &first = (*chars)[i];
        const RapidRecChar &second = chars->at(i + 1);
        if (!isQuote(first.text) || !isQuote(second.text) || isSingle(first.text) || isSingle(second.text))
            continue;
        const int left = std::min(first.startStep, first.endStep);
        const int right = std::max(second.startStep, second.endStep);
        // Ink that runs on from before the first quote is the letter's it
        // follows; the quotes' ink starts at the next ink after it.
        const auto inkAt = [&](int x) { return x >= 0 && x < ink.columns.size() && ink.columns.at(x); };
        int from = std::max(0, left);
        while (from <= right && inkAt(from) && inkAt(from - 1))
            ++from;
        while (from <= right && !inkAt(from))
            ++from;
        int to = right;
        while (to > from && !inkAt(to))
            --to;
        if (from > right || inkRuns(ink.columns, from, to) > 2 || to - from + 1 > kMaxDoubleQuoteWidth * ink.height)
            continue;
        first.startStep = from;
        first.endStep = to;
        first.confidence = std::max(first.confidence, second.confidence);
        chars->removeAt(i + 1);
        merged = true;
    }
    return merged;
}

struct ColumnRun
{
    int first = 0;
    int last = 0;
    int top = -1;
};

// The runs of ink columns from first to last, each with its highest ink row.
QList<ColumnRun> columnRuns(const RapidLineInk &ink, int first, int last)
{
    QList<ColumnRun> runs;
    for (int x = std::max(0, first); x <= last && x < ink.columns.size(); ++x) {
        if (!ink.columns.at(x))
            continue;
        if (runs.isEmpty() || runs.last().last != x - 1)
            runs.append({x, x, ink.tops.at(x)});
        runs.last().last = x;
        runs.last().top = std::min(runs.last().top, ink.tops.at(x));
    }
    return runs;
}

// A quote and the comma after it (`",` closing a string in code) read as one
// quote, its ink the quote's strokes high and the comma's low after them;
// or read as two quotes, the second over one stroke low in the line. The low
// ink is a stop, which stop_shapes reads as a comma by its tail; two low
// strokes are a low quote („), and a lone quote over low ink is left as read.
bool readLowMarksOfQuotes(const RapidLineInk &ink, int middleRow, QList<RapidRecChar> *chars)
{
    bool changed = false;
    for (qsizetype i = 0; i < chars->size(); ++i) {
        RapidRecChar &c = (*chars)[i];
        if (!isQuote(c.text))
            continue;
        const QList<ColumnRun> runs = columnRuns(ink, std::min(c.startStep, c.endStep), std::max(c.startStep, c.endStep));
        const auto low = [middleRow](const ColumnRun &run) { return run.top >= middleRow; };
        if (runs.isEmpty() || !low(runs.last()))
            continue;
        if (runs.size() == 1 && i > 0 && isQuote(chars->at(i - 1).text)) {
            c.text = u"."_s;
            changed = true;
            continue;
        }
        if (runs.size() == 1 || std::any_of(runs.cbegin(), runs.cend() - 1, low))
            continue;
        RapidRecChar stop = c;
        stop.text = u"."_s;
        stop.startStep = runs.last().first;
        stop.endStep = runs.last().last;
        c.startStep = runs.first().first;
        c.endStep = runs.at(runs.size() - 2).last;
        chars->insert(i + 1, stop);
        changed = true;
    }
    return changed;
}

// A stroke of a straight quote: above the line's middle row, no taller
// than a mark, upright.
bool straightQuoteStroke(const QImage &grey, int medianGrey, const RapidLineInk &ink, int middleRow,
                         const ColumnRun &stroke)
{
    const RapidMarkInk mark = rapidMarkInk(grey, medianGrey, stroke.first, stroke.last);
    const int rows = mark.bottom - mark.top + 1;
    return mark.top >= 0 && mark.bottom < middleRow && rows >= kMinMarkRows && rows <= kMaxMarkShare * ink.height
        && std::abs(rapidMarkLean(grey, medianGrey, mark)) <= kMaxStraightLean;
}

// The quotes a row of straight quote strokes makes: two strokes close
// together a double quote, a stroke apart a single one; empty where a stroke
// is no straight quote's.
QList<RapidRecChar> quotesOfStrokes(const QImage &grey, int medianGrey, const RapidLineInk &ink, int middleRow,
                                    const QList<ColumnRun> &strokes, double confidence)
{
    QList<RapidRecChar> quotes;
    for (qsizetype k = 0; k < strokes.size(); ++k) {
        const ColumnRun &stroke = strokes.at(k);
        if (!straightQuoteStroke(grey, medianGrey, ink, middleRow, stroke))
            return {};
        const double spacing =
            k > 0 ? (stroke.first + stroke.last - strokes.at(k - 1).first - strokes.at(k - 1).last) / 2.0 : 0.0;
        if (k > 0 && quotes.last().text == u"'"_s && spacing <= kMaxDoubleStrokeSpacing * ink.height) {
            quotes.last().text = u"\""_s;
            quotes.last().endStep = stroke.last;
            continue;
        }
        quotes.append(RapidRecChar{u"'"_s, stroke.first, stroke.last, confidence});
    }
    return quotes;
}

// The decoder reads a row of quotes now and then over more or fewer strokes
// than it holds (`'''` as `""'` or `"`): the quotes of such a run are those
// its strokes make. A run read over as many strokes as it holds keeps its
// reading, as two strokes of some faces stand wider apart than others'.
bool regroupQuoteStrokes(const QImage &grey, int medianGrey, const RapidLineInk &ink, int middleRow,
                         QList<RapidRecChar> *chars)
{
    bool changed = false;
    for (qsizetype i = 0; i < chars->size(); ++i) {
        qsizetype end = i;
        QString read;
        while (end < chars->size() && isQuote(chars->at(end).text))
            read += chars->at(end++).text;
        if (end == i)
            continue;
        const qsizetype readStrokes = read.size() + read.count(u'"') + read.count(u'“') + read.count(u'”');
        const QList<ColumnRun> strokes = columnRuns(ink, chars->at(i).startStep, chars->at(end - 1).endStep);
        const QList<RapidRecChar> quotes =
            strokes.size() < 2 || strokes.size() > kMaxRunStrokes || strokes.size() == readStrokes
            ? QList<RapidRecChar>()
            : quotesOfStrokes(grey, medianGrey, ink, middleRow, strokes, rapidRecConfidence(chars->mid(i, end - i)));
        if (quotes.isEmpty() || rapidRecText(quotes) == read) {
            i = end - 1;
            continue;
        }
        chars->remove(i, end - i);
        for (qsizetype k = 0; k < quotes.size(); ++k)
            chars->insert(i + k, quotes.at(k));
        i += quotes.size() - 1;
        changed = true;
    }
    return changed;
}

} // namespace

void readRapidQuotesFromInk(const QImage &crop, const RapidLineInk &ink, RapidRecResult *rec)
{
    if (crop.isNull() || rec->timeSteps != crop.width() || ink.height <= 0)
        return;
    const QImage grey = crop.convertToFormat(QImage::Format_Grayscale8);
    const int medianGrey = rapidMedianGrey(grey);
    const int middleRow = lineMiddleRow(ink);
    QList<RapidRecChar> &chars = rec->chars;
    bool changed = mergeQuoteReadTwice(ink, &chars);
    // A quote with its comma closes a string, on a line of words: marks
    // alone, as a speck reads, are left as read.
    if (middleRow >= 0) {
        if (!rapidRecMarksOnly(chars))
            changed = readLowMarksOfQuotes(ink, middleRow, &chars) || changed;
        changed = regroupQuoteStrokes(grey, medianGrey, ink, middleRow, &chars) || changed;
    }
    for (qsizetype i = 0; i < chars.size(); ++i) {
        RapidRecChar &c = chars[i];
        if (!isQuote(c.text))
            continue;
        const int first = std::clamp(std::min(c.startStep, c.endStep), 0, grey.width() - 1);
        const int last = std::clamp(std::max(c.startStep, c.endStep), 0, grey.width() - 1);
        const RapidMarkInk mark = rapidMarkInk(grey, medianGrey, first, last);
        const int rows = mark.bottom - mark.top + 1;
        if (mark.top < 0 || rows < kMinMarkRows || rows > kMaxMarkShare * ink.height)
            continue;
        // Ink low in the line is a comma or a stop read as a quote: its lean
        // tells nothing of a quote's.
        if (middleRow >= 0 && (mark.top + mark.bottom) / 2 >= middleRow)
            continue;
        const double leaning = rapidMarkLean(grey, medianGrey, mark);
        const bool curly = leaning >= kMinCurlyLean;
        if (!curly && std::abs(leaning) > kMaxStraightLean)
            continue;
        const QString drawn = quoteAsDrawn(chars, i, curly, isSingle(c.text));
        if (drawn == c.text)
            continue;
        c.text = drawn;
        changed = true;
    }
    if (changed)
        rec->text = rapidRecText(chars);
}

} // namespace kelopane::ocr_rapid
