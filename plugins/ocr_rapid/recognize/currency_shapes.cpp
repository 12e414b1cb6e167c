#include "recognize/currency_shapes.h"

#include "engine/ink.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// A pound sign's bottom bar runs along at least this share of its ink width
// and of the median ink width of the line's digits, which it is about as
// wide as; an f's foot, a stem or the foot serif around it, is much
// narrower than a digit.
constexpr double kPoundBarShare = 0.8;
// A digit's ink that reaches this many digit widths or more, in two runs of
// columns or more, holds a sign the recogniser read as nothing beside it.
constexpr double kUnreadSignDigits = 1.5;
// Fewer ink rows than this tell no shape.
constexpr int kMinShapeRows = 6;

struct CharInk
{
    int left = 0;   // first and last crop column of the character's ink
    int right = -1;
    int top = -1;   // first and last row holding ink in those columns
    int bottom = -1;
};

CharInk inkOf(const QImage &grey, int medianGrey, int first, int last)
{
    CharInk ink{last + 1, first - 1, -1, -1};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = first; x <= last; ++x) {
            if (!rapidIsCropInk(row[x], medianGrey))
                continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            if (ink.top < 0)
                ink.top = y;
            ink.bottom = y;
        }
    }
    return ink;
}

// The longest run of ink along one of the bottom two rows.
int bottomBar(const QImage &grey, int medianGrey, const CharInk &ink)
{
    int best = 0;
    for (int y = std::max(ink.top, ink.bottom - 1); y <= ink.bottom; ++y) {
        const uchar *row = grey.constScanLine(y);
        int run = 0;
        for (int x = ink.left; x <= ink.right; ++x) {
            run = rapidIsCropInk(row[x], medianGrey) ? run + 1 : 0;
            best = std::max(best, run);
        }
    }
    return best;
}

// A euro sign's two bars reach its first ink column, each in a run of rows
// between its top and bottom; an E's stem reaches it along all its rows, an
// f's bar once, a pound sign's foot at its bottom, the bowl of an e once.
bool hasEuroBars(const QImage &grey, int medianGrey, const CharInk &ink)
{
    int bars = 0;
    bool inBar = false;
    for (int y = ink.top; y <= ink.bottom; ++y) {
        const bool reaches = rapidIsCropInk(grey.constScanLine(y)[ink.left], medianGrey);
        if (reaches && (y == ink.top || y == ink.bottom))
            return false;
        bars += reaches && !inBar;
        inBar = reaches;
    }
    return bars == 2;
}

// The runs of columns holding ink from first to last, as [start, end] pairs.
QList<std::pair<int, int>> inkRuns(const QImage &grey, int medianGrey, int first, int last)
{
    QList<std::pair<int, int>> runs;
    for (int x = first; x <= last; ++x) {
        bool inked = false;
        for (int y = 0; y < grey.height() && !inked; ++y)
            inked = rapidIsCropInk(grey.constScanLine(y)[x], medianGrey);
        if (!inked)
            continue;
        if (!runs.isEmpty() && runs.last().second == x - 1)
            runs.last().second = x;
        else
            runs.append({x, x});
    }
    return runs;
}

bool isDigit(const QList<RapidRecChar> &chars, qsizetype i)
{
    return i >= 0 && i < chars.size() && chars.at(i).text.size() == 1 && chars.at(i).text.at(0).isDigit();
}

bool isWordChar(const QList<RapidRecChar> &chars, qsizetype i)
{
    return i >= 0 && i < chars.size() && !chars.at(i).text.isEmpty() && chars.at(i).text.at(0).isLetterOrNumber();
}

bool isBlankAt(const QList<RapidRecChar> &chars, qsizetype i)
{
    return i < 0 || i >= chars.size() || chars.at(i).text.trimmed().isEmpty();
}

// The median ink width of the line's digits, in crop columns; 0 without one.
double digitInkWidth(const QList<RapidRecChar> &chars)
{
    QList<double> widths;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        if (isDigit(chars, i))
            widths.append(std::abs(chars.at(i).endStep - chars.at(i).startStep) + 1.0);
    }
    return widths.isEmpty() ? 0.0 : rapidMedian(widths);
}

QString currencySign(const QImage &grey, int medianGrey, const QList<RapidRecChar> &chars, qsizetype i,
                     double digitWidth)
{
    const RapidRecChar &c = chars.at(i);
    const bool pound = c.text == u"f"_s && isDigit(chars, i + 1);
    const bool euro = (c.text == u"E"_s && isDigit(chars, i + 1))
        || (u"Eef"_s.contains(c.text) && c.text.size() == 1 && isDigit(chars, i - 1) && !isWordChar(chars, i + 1));
    if (!pound && !euro)
        return {};
    const int first = std::clamp(std::min(c.startStep, c.endStep), 0, grey.width() - 1);
    const int last = std::clamp(std::max(c.startStep, c.endStep), 0, grey.width() - 1);
    const CharInk ink = inkOf(grey, medianGrey, first, last);
    const int rows = ink.bottom - ink.top + 1;
    if (ink.right < ink.left || rows < kMinShapeRows)
        return {};
    const int bar = bottomBar(grey, medianGrey, ink);
    if (pound && bar >= kPoundBarShare * (ink.right - ink.left + 1) && bar >= kPoundBarShare * digitWidth)
        return u"£"_s;
    if (euro && hasEuroBars(grey, medianGrey, ink))
        return u"€"_s;
    return {};
}

// A digit that leads or ends its word, its ink wider than a digit's in more
// than one run: the runs before or after its own are a sign the recogniser
// read as nothing, put in beside it when they are a euro sign's. True when
// one was put in.
bool readUnreadEuro(const QImage &grey, int medianGrey, double digitWidth, qsizetype i, QList<RapidRecChar> *chars)
{
    RapidRecChar &digit = (*chars)[i];
    const bool leads = isBlankAt(*chars, i - 1);
    if (!isDigit(*chars, i) || (!leads && !isBlankAt(*chars, i + 1)) || digitWidth <= 0.0)
        return false;
    const int first = std::clamp(std::min(digit.startStep, digit.endStep), 0, grey.width() - 1);
    const int last = std::clamp(std::max(digit.startStep, digit.endStep), 0, grey.width() - 1);
    const QList<std::pair<int, int>> runs = inkRuns(grey, medianGrey, first, last);
    if (runs.size() < 2 || runs.last().second - runs.first().first + 1 < kUnreadSignDigits * digitWidth)
        return false;
    const std::pair<int, int> own = leads ? runs.last() : runs.first();
    const CharInk ink = leads ? inkOf(grey, medianGrey, runs.first().first, runs.at(runs.size() - 2).second)
                              : inkOf(grey, medianGrey, runs.at(1).first, runs.last().second);
    if (ink.bottom - ink.top + 1 < kMinShapeRows || !hasEuroBars(grey, medianGrey, ink))
        return false;
    RapidRecChar sign = digit;
    sign.text = u"€"_s;
    sign.startStep = ink.left;
    sign.endStep = ink.right;
    sign.rival.clear();
    sign.rivalScore = 0.0;
    digit.startStep = own.first;
    digit.endStep = own.second;
    chars->insert(leads ? i : i + 1, sign);
    return true;
}

} // namespace

void readRapidCurrencySigns(const QImage &crop, RapidRecResult *rec)
{
    if (crop.isNull() || rec->timeSteps != crop.width())
        return;
    const QImage grey = crop.convertToFormat(QImage::Format_Grayscale8);
    const int medianGrey = rapidMedianGrey(grey);
    const double digitWidth = digitInkWidth(rec->chars);
    bool changed = false;
    for (qsizetype i = 0; i < rec->chars.size(); ++i) {
        if (readUnreadEuro(grey, medianGrey, digitWidth, i, &rec->chars)) {
            changed = true;
            ++i;
            continue;
        }
        const QString sign = currencySign(grey, medianGrey, rec->chars, i, digitWidth);
        if (sign.isEmpty())
            continue;
        rec->chars[i].text = sign;
        changed = true;
    }
    if (changed)
        rec->text = rapidRecText(rec->chars);
}

} // namespace kelopane::ocr_rapid
