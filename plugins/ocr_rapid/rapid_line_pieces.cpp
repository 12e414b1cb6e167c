/*
 * Cuts a long text line into shorter pieces, preferably at gaps between glyphs. rapidLinePieces
 * first judges the line by its aspect ratio, then draws it upright with rapidUprightLine so that
 * glyphs and gaps can be read column by column. pieceEnd picks each cut in that upright image, and
 * linePiece carries the columns back to page coordinates, for slanted lines too.
 */
#include "rapid_line_pieces.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kelopane::ocr_rapid {

namespace {

constexpr double kMaxLineAspect = 40.0;
constexpr double kPieceAspect = 26.0;
constexpr double kMaxGlyphsPerStep = 0.45;
constexpr int kRecognitionSteps = 160;
constexpr int kInkContrast = 48;

// Only the middle half of the rows counts: the outer ones may hold bits of
// the neighbouring lines.
bool blankColumn(const QImage &upright, int x, QRgb background)
{
    const int top = upright.height() / 4;
    const int bottom = upright.height() - top;
    for (int y = top; y < bottom; ++y) {
        const QRgb pixel = reinterpret_cast<const QRgb *>(upright.constScanLine(y))[x];
        if (std::abs(qGray(pixel) - qGray(background)) > kInkContrast)
            return false;
    }
    return true;
}

// Runs of columns with ink: about one per glyph.
int glyphCount(const QImage &upright, QRgb background)
{
    int count = 0;
    bool inGlyph = false;
    for (int x = 0; x < upright.width(); ++x) {
        const bool ink = !blankColumn(upright, x, background);
        count += ink && !inGlyph;
        inGlyph = ink;
    }
    return count;
}

// Where to cut after start: the middle of the widest gap in the second half
// of the longest piece, or at its end when there is none.
int pieceEnd(const QImage &upright, QRgb background, int start, int longest)
{
    const int last = std::min(upright.width(), start + longest);
    int bestStart = -1, bestLength = 0;
    for (int x = start + longest / 2; x < last;) {
        int end = x;
        while (end < last && blankColumn(upright, end, background))
            ++end;
        // Of equally wide gaps the later one wins, which makes the piece longer. With longest 780
        // and start 0 the search covers columns 390 to 779, and a gap from 600 to 609 is cut at
        // 605.
        if (end > x && end - x >= bestLength) {
            bestStart = x;
            bestLength = end - x;
        }
        x = end + 1;
    }
    return bestStart < 0 ? last : bestStart + bestLength / 2;
}

// The part [from, to) of a line, in columns of its upright image.
RapidTextLine linePiece(const RapidTextLine &line, int uprightWidth, int from, int to, const QSize &pageSize)
{
    RapidTextLine piece = line;
    if (line.angle == 0.0) {
        piece.box = QRect(line.box.left() + from, line.box.top(), to - from, line.box.height());
        piece.center = QRectF(piece.box).center();
        piece.size = QSizeF(piece.box.size());
        return piece;
    }
    const double unit = line.size.width() / uprightWidth;
    // The offset runs from the line's centre to the piece's centre: columns 0 to 400 of 1000 lie
    // 300 columns before the middle. unit converts columns to page lengths, as the upright image
    // has a rounded width.
    const double offset = ((from + to) / 2.0 - uprightWidth / 2.0) * unit;
    const double radians = qDegreesToRadians(line.angle);
    piece.center = line.center + QPointF(std::cos(radians), std::sin(radians)) * offset;
    piece.size = QSizeF((to - from) * unit, line.size.height());
    piece.box = rapidTextLinePolygon(piece).boundingRect().toAlignedRect().intersected(QRect(QPoint(0, 0), pageSize));
    return piece;
}

} // namespace

QImage rapidUprightLine(const QImage &page, QRgb background, const RapidTextLine &line)
{
    if (line.angle == 0.0)
        return page.copy(line.box);
    const QSize size(std::max(1, qRound(line.size.width())), std::max(1, qRound(line.size.height())));
    QImage crop(size, QImage::Format_ARGB32);
    // Parts of the crop that the line's box does not cover keep the background colour, so
    // blankColumn does not take them for ink.
    crop.fill(background);
    QPainter painter(&crop);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The painter applies these steps to a point in reverse order: the line's centre moves to the
    // origin, the slant is turned back, and the origin moves to the middle of the crop.
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.rotate(-line.angle);
    painter.translate(-line.center);
    painter.drawImage(line.box.topLeft(), page, line.box);
    painter.end();
    return crop;
}

QList<RapidTextLine> rapidLinePieces(const QImage &page, QRgb background, const RapidTextLine &line)
{
    const double aspect = line.size.width() / line.size.height();
    if (aspect <= kPieceAspect)
        return {line};
    const QImage upright = rapidUprightLine(page, background, line);
    // An aspect above 26 and up to 40 still leaves the line whole if it has at most 0.45 * 160 =
    // 72 runs of ink.
    if (aspect <= kMaxLineAspect && glyphCount(upright, background) <= kMaxGlyphsPerStep * kRecognitionSteps)
        return {line};

    QList<RapidTextLine> pieces;
    const int longest = std::max(1, int(kPieceAspect * upright.height()));
    for (int start = 0; start < upright.width();) {
        // A rest that fits becomes the last piece, and each piece starts where the one before
        // ended, so no column is lost or repeated.
        const int end = upright.width() - start <= longest ? upright.width()
                                                           : pieceEnd(upright, background, start, longest);
        pieces.append(linePiece(line, upright.width(), start, end, page.size()));
        start = end;
    }
    return pieces;
}

} // namespace kelopane::ocr_rapid
