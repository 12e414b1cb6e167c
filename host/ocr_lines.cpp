#include "ocr_lines.h"

#include <QMap>

#include <cmath>

namespace kelopane::host {

namespace {

// The gap is measured the way the line runs from one token to the next: a
// line of a turned page or a turned label runs down, up or right to left.
bool gapBetween(const plugin::OcrToken &left, const plugin::OcrToken &right)
{
    const QRectF &a = left.boundingBox;
    const QRectF &b = right.boundingBox;
    const QPointF step = b.center() - a.center();
    if (std::abs(step.y()) > std::abs(step.x())) {
        const qreal gap = step.y() > 0 ? b.top() - a.bottom() : a.top() - b.bottom();
        return gap > 0.4 * std::max(a.width(), b.width());
    }
    const qreal gap = step.x() >= 0 ? b.left() - a.right() : a.left() - b.right();
    return gap > 0.4 * std::max(a.height(), b.height());
}

} // namespace

QList<plugin::TranslateSegment> ocrLineSegments(const QList<plugin::OcrToken> &tokens)
{
    QMap<int, QList<plugin::OcrToken>> lines;
    for (const plugin::OcrToken &token : tokens)
        lines[token.lineIndex].append(token);
    QList<plugin::TranslateSegment> segments;
    for (auto line = lines.cbegin(); line != lines.cend(); ++line) {
        QString text;
        const QList<plugin::OcrToken> &words = line.value();
        for (qsizetype i = 0; i < words.size(); ++i) {
            if (i > 0 && gapBetween(words.at(i - 1), words.at(i)))
                text += u' ';
            text += words.at(i).text;
        }
        segments.append({line.key(), text});
    }
    return segments;
}

} // namespace kelopane::host
