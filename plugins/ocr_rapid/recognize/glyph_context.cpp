#include "recognize/glyph_context.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelopane::ocr_rapid {

namespace {

// A box at least this many times as long as high holds a line of text, not
// another lone glyph or a bit of one.
constexpr double kMinContextElongation = 3.0;
// A lone glyph's box is lower than its line's (down to about half of it for
// a low mark) or, for a brace or a bracket, a little higher; a line more than
// this many times as high or as low is set in other type.
constexpr double kMaxContextHeightRatio = 2.5;
// Space between the line and the glyph, as a share of the line's height: a
// word space, so the glyph reads as a word of its own.
constexpr double kGlyphGapShare = 0.5;
// Mean confidence below which the characters read in the glyph's columns are
// a guess at ink that is no glyph: on the corpus screens and web pages the
// lone braces read at 0.79 to 0.99 after a line, while the other boxes that
// read nothing alone (a decoration, a dot after a word) read at 0.3 to 0.7.
constexpr double kMinGlyphConfidence = 0.75;
// Ink that the lines' grid shows to be a line of marks (layout/mark_lines)
// is a glyph: read as marks only, at no less than this mean confidence, it is
// taken. A closing bracket after a line ending in a comma reads at about 0.5,
// a pair of semicolons as colons at 0.35 to 0.6.
constexpr double kMinFoundMarksConfidence = 0.5;

} // namespace

QRect rapidGlyphContextBox(const QList<QRect> &boxes, const QRect &glyph)
{
    QRect best;
    double bestDistance = std::numeric_limits<double>::max();
    for (const QRect &box : boxes) {
        const int higher = std::max(box.height(), glyph.height());
        const int lower = std::min(box.height(), glyph.height());
        if (box == glyph || box.width() < kMinContextElongation * box.height()
            || higher > kMaxContextHeightRatio * lower)
            continue;
        const double distance = std::abs(QRectF(box).center().y() - QRectF(glyph).center().y());
        if (distance < bestDistance) {
            bestDistance = distance;
            best = box;
        }
    }
    return best;
}

QImage rapidGlyphAfterLine(const QImage &lineCrop, const QImage &glyphColumn, QRgb background, int *glyphLeft)
{
    const int height = std::max(lineCrop.height(), glyphColumn.height());
    *glyphLeft = lineCrop.width() + int(std::lround(kGlyphGapShare * lineCrop.height()));
    QImage joined(*glyphLeft + glyphColumn.width(), height, QImage::Format_ARGB32);
    joined.fill(background);
    QPainter painter(&joined);
    painter.drawImage(0, (height - lineCrop.height()) / 2, lineCrop);
    painter.drawImage(*glyphLeft, (height - glyphColumn.height()) / 2, glyphColumn);
    painter.end();
    return joined;
}

bool rapidUnsureGlyph(const RapidRecResult &alone)
{
    return alone.chars.size() == 1 && rapidRecConfidence(alone.chars) < kMinGlyphConfidence;
}

RapidRecResult rapidGlyphReading(const RapidRecResult &inContext, int glyphLeft, int glyphWidth, bool marksFound)
{
    RapidRecResult glyph;
    glyph.timeSteps = glyphWidth;
    for (const RapidRecChar &c : inContext.chars) {
        if ((c.startStep + c.endStep) / 2.0 < glyphLeft || c.text.trimmed().isEmpty())
            continue;
        RapidRecChar moved = c;
        moved.startStep = std::clamp(c.startStep - glyphLeft, 0, glyphWidth - 1);
        moved.endStep = std::clamp(c.endStep - glyphLeft, 0, glyphWidth - 1);
        glyph.chars.append(moved);
    }
    glyph.confidence = rapidRecConfidence(glyph.chars);
    const bool asMarks = marksFound && !glyph.chars.isEmpty() && rapidRecMarksOnly(glyph.chars);
    if (glyph.confidence < (asMarks ? kMinFoundMarksConfidence : kMinGlyphConfidence))
        return RapidRecResult();
    glyph.text = rapidRecText(glyph.chars);
    return glyph;
}

} // namespace kelopane::ocr_rapid
