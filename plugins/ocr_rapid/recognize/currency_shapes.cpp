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
// An E's stem is ink along at least this share of the rows its ink spans; a
// euro sign's left edge along well under half.
constexpr double kStemShare = 0.8;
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

// The rows with ink in the character's first ink column.
int leftEdgeRows(const QImage &grey, int medianGrey, const CharInk &ink)
{
    int rows = 0;
    for (int y = ink.top; y <= ink.bottom; ++y)
        rows += rapidIsCropInk(grey.constScanLine(y)[ink.left], medianGrey);
    return rows;
}

bool isDigit(const QList<RapidRecChar> &chars, qsizetype i)
{
    return i >= 0 && i < chars.size() && chars.at(i).text.size() == 1 && chars.at(i).text.at(0).isDigit();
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
    const bool euro = c.text == u"E"_s && isDigit(chars, i + 1);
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
    if (euro && leftEdgeRows(grey, medianGrey, ink) < kStemShare * rows)
        return u"€"_s;
    return {};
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
