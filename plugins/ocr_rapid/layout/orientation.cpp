#include "layout/orientation.h"

#include "engine/engine.h"

#include <algorithm>
#include <cmath>

namespace kelopane::ocr_rapid {

namespace {

// Height over width from which a box counts as text running down. Detection
// widens a box by about its thickness, so a turned word of five letters is
// only about twice as tall as wide.
constexpr double kTallRatio = 1.5;
// A turned label runs down at least this many of the page's line heights (a
// turned word of five letters is about twice a line high); an upright word of
// a character or two, a table's one-digit cell, is tall for its width but
// about one line high. Pinned by tst_rapid_orientation turnedLabels.
constexpr double kLabelLines = 1.5;
// The classifier's probability from which a line counts as turned; below it
// the line is read as it stands.
constexpr double kTurnedConfidence = 0.9;

int quarterTurnsOf(int quarterTurns)
{
    return ((quarterTurns % 4) + 4) % 4;
}

} // namespace

bool rapidBoxIsTall(const QRect &box)
{
    return box.height() >= kTallRatio * box.width();
}

void splitRapidTurnedLabels(const QList<QRect> &boxes, QList<QRect> *body, QList<QRect> *labels)
{
    QList<int> levelHeights;
    for (const QRect &box : boxes) {
        if (!rapidBoxIsTall(box))
            levelHeights.append(box.height());
    }
    const int lineHeight = levelHeights.isEmpty() ? 0 : rapidMedian(levelHeights);
    body->clear();
    labels->clear();
    for (const QRect &box : boxes) {
        if (rapidBoxIsTall(box) && box.height() >= kLabelLines * lineHeight)
            labels->append(box);
        else
            body->append(box);
    }
}

bool rapidPageIsSideways(const QList<QRect> &boxes)
{
    const qsizetype tall = std::count_if(boxes.begin(), boxes.end(), rapidBoxIsTall);
    return 2 * tall > boxes.size();
}

bool rapidLineIsTurned(const RapidClsResult &result)
{
    return result.turned >= kTurnedConfidence;
}

bool rapidPageIsUpsideDown(const QList<QRect> &boxes, const QList<RapidClsResult> &results)
{
    double turned = 0.0;
    double upright = 0.0;
    for (qsizetype i = 0; i < std::min(boxes.size(), results.size()); ++i) {
        if (rapidBoxIsTall(boxes.at(i)))
            continue;
        const RapidClsResult &r = results.at(i);
        if (rapidLineIsTurned(r))
            turned += boxes.at(i).width();
        else if (1.0 - r.turned >= kTurnedConfidence)
            upright += boxes.at(i).width();
    }
    return turned > upright;
}

QImage rapidTurnedImage(const QImage &image, int quarterTurns)
{
    const int turns = quarterTurnsOf(quarterTurns);
    if (turns == 0)
        return image;
    // Qt turns by whole quarters pixel for pixel, without resampling.
    return image.transformed(QTransform().rotate(90.0 * turns));
}

QTransform rapidTurnTransform(const QSize &size, int quarterTurns)
{
    const qreal w = size.width();
    const qreal h = size.height();
    switch (quarterTurnsOf(quarterTurns)) {
    case 1:
        return QTransform(0, 1, -1, 0, h, 0);
    case 2:
        return QTransform(-1, 0, 0, -1, w, h);
    case 3:
        return QTransform(0, -1, 1, 0, 0, w);
    default:
        return QTransform();
    }
}

bool rapidTurnedReadsBetter(const RapidRecResult &asIs, const RapidRecResult &turned)
{
    if (turned.text.isEmpty())
        return false;
    return asIs.text.isEmpty() || turned.confidence > asIs.confidence;
}

void mapRapidTokensFromTurned(const QSize &turnedFrom, int quarterTurns, QList<plugin::OcrToken> *tokens)
{
    if (quarterTurnsOf(quarterTurns) == 0)
        return;
    const QTransform back = rapidTurnTransform(turnedFrom, quarterTurns).inverted();
    for (plugin::OcrToken &token : *tokens)
        token.boundingBox = back.mapRect(token.boundingBox);
}

// The box a token was made in, or -1: tokens span the full height of their box.
qsizetype boxOfToken(const QList<QRect> &boxes, const QRectF &t)
{
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const QRectF box(boxes.at(i));
        if (box.top() == t.top() && box.height() == t.height() && t.left() >= box.left() && t.right() <= box.right())
            return i;
    }
    return -1;
}

void mirrorRapidTokensInBoxes(const QList<QRect> &boxes, QList<plugin::OcrToken> *tokens)
{
    for (plugin::OcrToken &token : *tokens) {
        QRectF &t = token.boundingBox;
        const qsizetype box = boxOfToken(boxes, t);
        if (box >= 0)
            t.moveLeft(2 * boxes.at(box).left() + boxes.at(box).width() - t.right());
    }
}

void reverseRapidTurnedRuns(const QList<QRect> &boxes, QList<plugin::OcrToken> *tokens)
{
    if (boxes.isEmpty())
        return;
    // Lines of tokens, each a list of runs of tokens from one box.
    using Group = QList<plugin::OcrToken>;
    struct Line
    {
        QList<Group> groups;
        bool turned = true;
    };
    QList<Line> lines;
    qsizetype lastBox = -2;
    for (qsizetype i = 0; i < tokens->size(); ++i) {
        const plugin::OcrToken &token = tokens->at(i);
        const qsizetype box = boxOfToken(boxes, token.boundingBox);
        if (i == 0 || token.lineIndex != tokens->at(i - 1).lineIndex) {
            lines.append(Line());
            lastBox = -2;
        }
        Line &line = lines.last();
        line.turned = line.turned && box >= 0;
        if (box != lastBox)
            line.groups.append(Group());
        line.groups.last().append(token);
        lastBox = box;
    }
    for (qsizetype first = 0; first < lines.size();) {
        qsizetype end = first;
        while (end < lines.size() && lines.at(end).turned)
            ++end;
        std::reverse(lines.begin() + first, lines.begin() + end);
        for (qsizetype i = first; i < end; ++i)
            std::reverse(lines[i].groups.begin(), lines[i].groups.end());
        first = end + 1;
    }
    tokens->clear();
    for (qsizetype l = 0; l < lines.size(); ++l) {
        int wordIndex = 0;
        for (const Group &group : std::as_const(lines.at(l).groups)) {
            for (plugin::OcrToken token : group) {
                token.lineIndex = int(l);
                token.wordIndex = wordIndex++;
                tokens->append(token);
            }
        }
    }
}

void insertRapidLoneLines(QList<RapidLoneLine> loneLines, QList<plugin::OcrToken> *tokens)
{
    if (loneLines.isEmpty())
        return;
    QList<RapidLoneLine> lines;
    for (qsizetype i = 0; i < tokens->size(); ++i) {
        const plugin::OcrToken &token = tokens->at(i);
        const int top = int(std::floor(token.boundingBox.top()));
        if (i == 0 || token.lineIndex != tokens->at(i - 1).lineIndex)
            lines.append(RapidLoneLine{top, {}});
        lines.last().top = std::min(lines.last().top, top);
        lines.last().tokens.append(token);
    }
    std::stable_sort(loneLines.begin(), loneLines.end(),
                     [](const RapidLoneLine &a, const RapidLoneLine &b) { return a.top < b.top; });

    QList<RapidLoneLine> ordered;
    auto lone = loneLines.cbegin();
    for (const RapidLoneLine &line : std::as_const(lines)) {
        for (; lone != loneLines.cend() && lone->top < line.top; ++lone)
            ordered.append(*lone);
        ordered.append(line);
    }
    for (; lone != loneLines.cend(); ++lone)
        ordered.append(*lone);

    tokens->clear();
    int lineIndex = 0;
    for (const RapidLoneLine &line : std::as_const(ordered)) {
        if (line.tokens.isEmpty())
            continue;
        int wordIndex = 0;
        for (plugin::OcrToken token : line.tokens) {
            token.lineIndex = lineIndex;
            token.wordIndex = wordIndex++;
            tokens->append(token);
        }
        ++lineIndex;
    }
}

} // namespace kelopane::ocr_rapid
