#include "tokens/word_segmentation.h"

#include <QChar>

#include <algorithm>

namespace kelopane::ocr_rapid {

namespace {

// Narrowest segment box, in image pixels, so that a character read on a
// single narrow time step still has a box. Pinned by
// tst_rapid_word_segmentation segments "narrow step gets minimum width".
constexpr double kMinSegmentWidth = 0.5;

// East Asian wide ranges of the Basic Multilingual Plane, as wcwidth knows
// them: a display width, Hangul included, not the scripts that set no spaces
// (rapidWritesNoSpaces).
bool isWideCodeUnit(char16_t u)
{
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2329 && u <= 0x232A)
        || (u >= 0x2E80 && u <= 0xA4CF && u != 0x303F) || (u >= 0xAC00 && u <= 0xD7A3)
        || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE10 && u <= 0xFE19) || (u >= 0xFE30 && u <= 0xFE6F)
        || (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6);
}

bool isBlankText(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar u) { return u.isSpace(); });
}

bool hasPunctuationOrSymbol(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar u) {
        const QChar::Category category = u.category();
        return category >= QChar::Punctuation_Connector && category <= QChar::Symbol_Other;
    });
}

bool isWideLine(const RapidRecResult &result)
{
    return std::any_of(result.chars.cbegin(), result.chars.cend(), [](const RapidRecChar &c) {
        return std::any_of(c.text.cbegin(), c.text.cend(), [](QChar u) { return isWideCodeUnit(u.unicode()); });
    });
}

double codeUnitWeight(QChar u)
{
    switch (u.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
        return 0.0;
    default:
        return isWideCodeUnit(u.unicode()) ? 2.0 : 1.0;
    }
}

double textWeight(const QString &text)
{
    double weight = 0.0;
    for (QChar u : text)
        weight += codeUnitWeight(u);
    return weight;
}

double atLeastMinWidth(double width)
{
    return width > kMinSegmentWidth ? width : kMinSegmentWidth;
}

// Places the segment by the display weight of its characters; an empty
// rectangle when the line or the segment carries no weight.
QRectF weightBox(const RapidRecResult &result, const QRectF &lineRect, qsizetype first, qsizetype last)
{
    double total = 0.0;
    double before = 0.0;
    double inside = 0.0;
    for (qsizetype k = 0; k < result.chars.size(); ++k) {
        const double weight = textWeight(result.chars.at(k).text);
        total += weight;
        if (k < first)
            before += weight;
        else if (k <= last)
            inside += weight;
    }
    if (total <= 0.0 || inside <= 0.0)
        return {};
    const double x = lineRect.x() + (lineRect.width() * before) / total;
    const double width = atLeastMinWidth((lineRect.width() * inside) / total);
    return QRectF(x, lineRect.y(), width, lineRect.height());
}

// Places the segment on the time steps its characters occupy, each step
// being an equal slice of the line's width.
QRectF timeStepBox(const RapidRecResult &result, const QRectF &lineRect, qsizetype first, qsizetype last)
{
    const int steps = result.timeSteps;
    int lo = steps;
    int hi = -1;
    for (qsizetype k = first; k <= last; ++k) {
        const RapidRecChar &c = result.chars.at(k);
        const int start = std::clamp(std::min(c.startStep, c.endStep), 0, steps - 1);
        const int end = std::clamp(std::max(c.startStep, c.endStep), 0, steps - 1);
        lo = std::min(lo, start);
        hi = std::max(hi, end);
    }
    if (hi < lo)
        return {};
    const double x1 = lineRect.x() + (double(lo) / steps) * lineRect.width();
    const double x2 = lineRect.x() + (double(hi + 1) / steps) * lineRect.width();
    return QRectF(x1, lineRect.y(), atLeastMinWidth(x2 - x1), lineRect.height());
}

void appendRapidOcrWordSegment(const RapidRecResult &result, const QRectF &lineRect, qsizetype first,
                               qsizetype last, QList<RapidOcrWordSegment> *segments)
{
    if (first < 0 || last < first || last >= result.chars.size())
        return;

    QString text;
    double confidenceSum = 0.0;
    for (qsizetype k = first; k <= last; ++k) {
        text += result.chars.at(k).text;
        confidenceSum += result.chars.at(k).confidence;
    }
    text = text.trimmed();

    QRectF box;
    if (isWideLine(result))
        box = weightBox(result, lineRect, first, last);
    if (!(box.width() > 0.0 && box.height() > 0.0))
        box = timeStepBox(result, lineRect, first, last);

    if (text.isEmpty() || !(box.width() > 0.0 && box.height() > 0.0))
        return;
    segments->append({text, box, confidenceSum / double(last - first + 1)});
}

} // namespace

QList<RapidOcrWordSegment> buildRapidOcrWordSegments(const RapidRecResult &result, const QRectF &lineRect)
{
    QList<RapidOcrWordSegment> segments;
    const qsizetype count = result.chars.size();
    if (!(lineRect.width() > 0.0) || !(lineRect.height() > 0.0) || result.timeSteps <= 0 || count == 0)
        return segments;

    qsizetype start = -1;
    for (qsizetype i = 0; i < count; ++i) {
        const QString &text = result.chars.at(i).text;
        if (isBlankText(text)) {
            appendRapidOcrWordSegment(result, lineRect, start, i - 1, &segments);
            start = -1;
        } else if (rapidWritesNoSpaces(text) || (hasPunctuationOrSymbol(text) && !rapidIsJoiningMark(text))) {
            appendRapidOcrWordSegment(result, lineRect, start, i - 1, &segments);
            appendRapidOcrWordSegment(result, lineRect, i, i, &segments);
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    appendRapidOcrWordSegment(result, lineRect, start, count - 1, &segments);
    return segments;
}

} // namespace kelopane::ocr_rapid
