#include "ocr_lines.h"

#include <QMap>

namespace kelopane::host {

namespace {

bool gapBetween(const plugin::OcrToken &left, const plugin::OcrToken &right)
{
    const qreal gap = right.boundingBox.left() - left.boundingBox.right();
    return gap > 0.4 * std::max(left.boundingBox.height(), right.boundingBox.height());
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
