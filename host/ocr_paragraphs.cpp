#include "ocr_paragraphs.h"

#include "ocr_lines.h"

#include <QMap>

#include <algorithm>

namespace kelopane::host {

namespace {

// Lines further apart than this many line heights (box top to box top)
// belong to different blocks: a blank line or more lies between them.
constexpr double kBlockSpacing = 2.2;
// Line spacing that grows by more than this share over the paragraph's own
// starts a new paragraph.
constexpr double kSpacingGrowth = 1.3;
// A left edge this many character widths to the right of the block's is an
// indent.
constexpr double kIndentChars = 1.5;
// A line whose end stays short of the block's right edge by more than this
// share of the block's width ends its paragraph.
constexpr double kShortLineShare = 0.15;

struct Line
{
    int id = 0;
    QString text;
    QRectF box;
    double charWidth = 0.0;
    bool monospaced = false;
};

QList<Line> linesOf(const QList<plugin::OcrToken> &tokens)
{
    QMap<int, QList<plugin::OcrToken>> byNumber;
    for (const plugin::OcrToken &token : tokens)
        byNumber[token.lineIndex].append(token);
    const QMap<int, OcrMonospacedBlock> blocks = ocrMonospacedBlocks(tokens);
    QList<Line> lines;
    for (auto it = byNumber.cbegin(); it != byNumber.cend(); ++it) {
        Line line{it.key(), ocrLineText(it.value(), it.key(), blocks), {}, ocrCharacterWidth(it.value()),
                  blocks.contains(it.key())};
        for (const plugin::OcrToken &token : it.value())
            line.box = line.box.isNull() ? token.boundingBox : line.box.united(token.boundingBox);
        lines.append(line);
    }
    return lines;
}

// The lines of a monospaced block are code or a terminal's: each stands alone.
bool sameBlock(const Line &above, const Line &below)
{
    if (above.monospaced || below.monospaced)
        return false;
    const bool across = below.box.left() < above.box.right() && above.box.left() < below.box.right();
    const double spacing = below.box.top() - above.box.top();
    return across && spacing > 0 && spacing <= kBlockSpacing * std::max(above.box.height(), below.box.height());
}

// Lines [first, last] of one block, split where a paragraph ends.
void splitBlock(const QList<Line> &lines, qsizetype first, qsizetype last, QList<QList<Line>> *paragraphs)
{
    double left = lines.at(first).box.left();
    double right = lines.at(first).box.right();
    for (qsizetype i = first; i <= last; ++i) {
        left = std::min(left, lines.at(i).box.left());
        right = std::max(right, lines.at(i).box.right());
    }
    const double shortLine = kShortLineShare * (right - left);
    paragraphs->append({lines.at(first)});
    double spacing = 0.0;
    for (qsizetype i = first + 1; i <= last; ++i) {
        const Line &above = lines.at(i - 1);
        const Line &line = lines.at(i);
        const double step = line.box.top() - above.box.top();
        const bool wider = spacing > 0.0 && step > kSpacingGrowth * spacing;
        const bool indent = line.box.left() - left > kIndentChars * line.charWidth;
        const bool shortAbove = right - above.box.right() > shortLine;
        if (wider || indent || shortAbove) {
            paragraphs->append({line});
            spacing = 0.0;
        } else {
            paragraphs->last().append(line);
            spacing = spacing > 0.0 ? std::min(spacing, step) : step;
        }
    }
}

bool isCjk(QChar c)
{
    return c.script() == QChar::Script_Han || c.script() == QChar::Script_Hiragana
        || c.script() == QChar::Script_Katakana || c.script() == QChar::Script_Hangul
        || (c.unicode() >= 0x3000 && c.unicode() <= 0x303F) || (c.unicode() >= 0xFF00 && c.unicode() <= 0xFF60);
}

// Appends a line to a paragraph's text: "ex-" and "plain" make "explain";
// before a capital the hyphen is part of the name ("Jean-" and "Paul").
void appendLine(const QString &line, QString *text)
{
    if (text->isEmpty() || line.isEmpty()) {
        *text += line;
        return;
    }
    const bool hyphenated = text->size() >= 2 && text->endsWith(u'-') && text->at(text->size() - 2).isLetter()
        && line.at(0).isLetter();
    if (hyphenated && line.at(0).isLower())
        text->chop(1);
    if (hyphenated || (isCjk(text->back()) && isCjk(line.front()))) {
        *text += line;
    } else {
        *text += u' ' + line;
    }
}

} // namespace

QList<plugin::TranslateSegment> ocrParagraphSegments(const QList<plugin::OcrToken> &tokens)
{
    const QList<Line> lines = linesOf(tokens);
    QList<QList<Line>> paragraphs;
    qsizetype first = 0;
    for (qsizetype i = 1; i <= lines.size(); ++i) {
        if (i == lines.size() || !sameBlock(lines.at(i - 1), lines.at(i))) {
            splitBlock(lines, first, i - 1, &paragraphs);
            first = i;
        }
    }
    QList<plugin::TranslateSegment> segments;
    for (const QList<Line> &paragraph : std::as_const(paragraphs)) {
        QString text;
        for (const Line &line : paragraph)
            appendLine(line.text, &text);
        segments.append({paragraph.first().id, text});
    }
    return segments;
}

} // namespace kelopane::host
