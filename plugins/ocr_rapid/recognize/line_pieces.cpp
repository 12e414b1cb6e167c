/*
 * Measures the ink of a line crop and reads crops too wide for the recogniser in several pieces.
 * recognizeRapidLine plans cuts from the ink columns, pads each piece with background colour, has
 * it read, perhaps on several threads, and joins the results. Pieces are planned in bare crop
 * columns and widened by their margins only after reading, because joining needs the width the
 * recogniser saw. A joined result counts its steps in crop columns, while a crop read whole keeps
 * the steps recognizePiece gave it.
 */
#include "recognize/line_pieces.h"

#include "engine/engine.h"
#include "recognize/scripts.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// Each piece is read with a blank margin of this share of the crop height on
// both sides, as a detected box has around its text.
constexpr double kPieceMarginShare = 0.25;

// Crop columns of one recognised character.
struct PlacedChar
{
    RapidRecChar c;
    double x0 = 0.0;
    double x1 = 0.0;
    double center() const { return (x0 + x1) / 2.0; }
};

QImage paddedPiece(const QImage &crop, const RapidLinePiece &piece, int margin, const QColor &background)
{
    QImage image(piece.width + 2 * margin, crop.height(), QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.drawImage(QPoint(margin, 0), crop, QRect(piece.left, 0, piece.width, crop.height()));
    return image;
}

// Calls visit(x, y) for every ink pixel of the crop.
template<typename Visit>
void forEachInkPixel(const QImage &crop, Visit visit)
{
    const QImage grey = crop.convertToFormat(QImage::Format_Grayscale8);
    const int background = rapidMedianGrey(grey);
    // Rows go from top to bottom; rapidLineInk relies on this to take a column's first hit as its
    // top and its last as its bottom.
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            if (rapidIsCropInk(row[x], background))
                visit(x, y);
        }
    }
}

bool isBlank(const RapidRecChar &c)
{
    return std::all_of(c.text.cbegin(), c.text.cend(), [](QChar u) { return u.isSpace(); });
}

// The characters of one piece in crop columns, those outside [from, to) by
// their centre left out, without blanks at either end.
QList<PlacedChar> placePieceChars(const RapidLinePiece &piece, const RapidRecResult &rec, double from, double to)
{
    QList<PlacedChar> placed;
    if (rec.timeSteps <= 0)
        return placed;
    // piece.width includes both margins here. With left -12, width 324 and 81 steps a step is 4
    // columns, so steps 5 to 6 cover columns 8 up to 16.
    const double stepWidth = double(piece.width) / rec.timeSteps;
    for (const RapidRecChar &c : rec.chars) {
        PlacedChar p{c, piece.left + c.startStep * stepWidth, piece.left + (c.endStep + 1) * stepWidth};
        // The half-open range gives a character centred exactly on a shared edge to the right
        // piece alone, so it is neither doubled nor lost.
        if (p.center() >= from && p.center() < to)
            placed.append(p);
    }
    while (!placed.isEmpty() && isBlank(placed.first().c))
        placed.removeFirst();
    while (!placed.isEmpty() && isBlank(placed.last().c))
        placed.removeLast();
    return placed;
}

void appendOnColumns(const PlacedChar &p, int cropWidth, RapidRecResult *line)
{
    RapidRecChar c = p.c;
    const int last = std::max(cropWidth - 1, 0);
    // x1 is exclusive and endStep inclusive: 8.4 to 12.2 becomes columns 8 to 12. Clamping pulls
    // in characters that reach into a margin outside the crop.
    c.startStep = std::clamp(int(std::floor(p.x0)), 0, last);
    c.endStep = std::clamp(int(std::ceil(p.x1)) - 1, c.startStep, last);
    line->chars.append(c);
}

} // namespace

QColor rapidCropBackground(const QImage &argb)
{
    RapidLevelHistogram red{};
    RapidLevelHistogram green{};
    RapidLevelHistogram blue{};
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            ++red[qRed(row[x])];
            ++green[qGreen(row[x])];
            ++blue[qBlue(row[x])];
        }
    }
    const qint64 count = qint64(argb.width()) * argb.height();
    return QColor(rapidMedianLevel(red, count), rapidMedianLevel(green, count), rapidMedianLevel(blue, count));
}

int rapidMaxPieceWidth(int cropHeight)
{
    return std::max(1, cropHeight * kRapidRecMaxInputWidth / kRapidRecInputHeight);
}

RapidLineInk rapidLineInk(const QImage &crop)
{
    RapidLineInk ink;
    ink.columns = QList<bool>(std::max(crop.width(), 0), false);
    ink.bottoms = QList<int>(ink.columns.size(), -1);
    ink.tops = ink.bottoms;
    if (crop.isNull())
        return ink;
    int top = std::numeric_limits<int>::max();
    int bottom = -1;
    forEachInkPixel(crop, [&](int x, int y) {
        if (!ink.columns[x])
            ink.tops[x] = y;
        ink.columns[x] = true;
        ink.bottoms[x] = y;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    });
    // Blank rows between ink count too: first ink in row 5 and last in row 20 give 16.
    ink.height = bottom < 0 ? 0 : bottom - top + 1;
    return ink;
}

int rapidInkBaseline(const RapidLineInk &ink)
{
    QList<int> bottoms;
    for (const int b : ink.bottoms) {
        if (b >= 0)
            bottoms.append(b);
    }
    return bottoms.isEmpty() ? -1 : rapidMedian(bottoms);
}

QList<bool> rapidBodyInkColumns(const RapidLineInk &ink)
{
    const int baseline = rapidInkBaseline(ink);
    QList<bool> body(ink.tops.size(), false);
    for (qsizetype x = 0; x < ink.tops.size(); ++x)
        body[x] = ink.tops.at(x) >= 0 && ink.tops.at(x) <= baseline;
    return body;
}

QList<bool> rapidInkColumns(const QImage &crop)
{
    return rapidLineInk(crop).columns;
}

int rapidInkHeight(const QImage &crop)
{
    return rapidLineInk(crop).height;
}

QList<RapidLinePiece> planRapidLinePieces(const QList<bool> &inkColumns, int maxWidth, int minWordGap)
{
    const int count = int(inkColumns.size());
    QList<RapidLinePiece> pieces;
    if (maxWidth <= 0 || count <= maxWidth)
        return {{0, count, false}};

    int start = 0;
    bool wordGapBefore = false;
    while (count - start > maxWidth) {
        const int lo = start + maxWidth / 2;
        const int hi = start + maxWidth;
        int bestFirst = -1;
        int bestEnd = -1;
        for (int x = lo; x < hi;) {
            if (inkColumns[x]) {
                ++x;
                continue;
            }
            const int first = x;
            while (x < hi && !inkColumns[x])
                ++x;
            // On equal widths the later run wins, which makes the piece longer: of blanks 160 to
            // 163 and 250 to 253 the second is cut, at 252.
            if (x - first >= bestEnd - bestFirst) {
                bestFirst = first;
                bestEnd = x;
            }
        }
        pieces.append({start, 0, wordGapBefore});
        // A cut through ink may split a letter, so the next piece starts early enough to see it
        // again: with maxWidth 300 it starts 225 columns on.
        if (bestFirst < 0) {
            pieces.last().width = maxWidth;
            start += maxWidth - std::max(1, maxWidth / 4);
            wordGapBefore = false;
            continue;
        }
        // The search stops at hi, so the gap may be wider than the part found. Its full width
        // decides on a word gap, but the cut stays in the middle of the found part to keep the
        // piece within maxWidth: blanks 294 to 309 with hi 300 cut at 297 and count as 16 columns.
        int runFirst = bestFirst;
        int runEnd = bestEnd;
        while (runFirst > 0 && !inkColumns[runFirst - 1])
            --runFirst;
        while (runEnd < count && !inkColumns[runEnd])
            ++runEnd;
        const int cut = (bestFirst + bestEnd) / 2;
        pieces.last().width = cut - start;
        wordGapBefore = runEnd - runFirst >= minWordGap;
        start = cut;
    }
    pieces.append({start, count - start, wordGapBefore});
    return pieces;
}

RapidRecResult joinRapidLinePieces(const QList<RapidLinePiece> &pieces, const QList<RapidRecResult> &results,
                                   int cropWidth)
{
    RapidRecResult line;
    line.timeSteps = cropWidth;
    const qsizetype count = std::min(pieces.size(), results.size());
    bool spacePending = false;
    for (qsizetype i = 0; i < count; ++i) {
        const RapidLinePiece &piece = pieces.at(i);
        double from = -std::numeric_limits<double>::infinity();
        double to = std::numeric_limits<double>::infinity();
        // An overlap is shared at its middle; pieces that only touch share their common edge.
        if (i > 0) {
            const RapidLinePiece &prev = pieces.at(i - 1);
            // Margins widen both pieces alike and cancel out here. For a piece ending at 300 and
            // the next starting at 225 the border is 262.5.
            from = (piece.left + prev.left + prev.width) / 2.0;
        }
        if (i + 1 < count)
            to = (pieces.at(i + 1).left + piece.left + piece.width) / 2.0;
        // Kept across pieces without characters, so a word gap in front of an empty piece still
        // yields its space before the next text.
        spacePending = spacePending || piece.wordGapBefore;
        const QList<PlacedChar> placed = placePieceChars(piece, results.at(i), from, to);
        if (placed.isEmpty())
            continue;
        if (spacePending && !line.chars.isEmpty()
            && !(rapidWritesNoSpaces(line.chars.last().text) && rapidWritesNoSpaces(placed.first().c.text))) {
            const double confidence = std::min(line.chars.last().confidence, placed.first().c.confidence);
            // The space must not start on the last character, as piece.left lies a margin before
            // the cut: left 285 and a last character ending at column 290 give 291.
            const double x = std::max(double(piece.left), line.chars.last().endStep + 1.0);
            appendOnColumns({{u" "_s, 0, 0, confidence, {}, 0.0, true}, x, x + 1.0}, cropWidth, &line);
        }
        spacePending = false;
        for (const PlacedChar &p : placed)
            appendOnColumns(p, cropWidth, &line);
    }

    line.text = rapidRecText(line.chars);
    line.confidence = rapidRecConfidence(line.chars);
    return line;
}

bool recognizeRapidLine(const QImage &crop, const RapidPieceRecognizer &recognizePiece, RapidRecResult *rec,
                        int maxWidth, RapidWorkPool *pool)
{
    if (maxWidth <= 0)
        maxWidth = rapidMaxPieceWidth(crop.height());
    if (crop.width() <= maxWidth)
        return recognizePiece(crop, rec);

    const int margin = std::max(2, int(std::lround(kPieceMarginShare * crop.height())));
    const RapidLineInk ink = rapidLineInk(crop);
    const int minWordGap = std::max(2, int(std::ceil(kRapidWordGapShare * ink.height)));
    // The margins come out of the cap, so that a padded piece still fits: cap 300 and margin 12
    // plan pieces of at most 276.
    QList<RapidLinePiece> pieces = planRapidLinePieces(ink.columns, std::max(1, maxWidth - 2 * margin), minWordGap);
    const QColor background = rapidCropBackground(crop);
    // Sized up front, so that each call writes its own slot and the list does not grow while
    // threads hold pointers into it.
    QList<RapidRecResult> results(pieces.size());
    // Pieces not started when one fails are left unread.
    std::atomic<bool> failed{false};
    forEachRapidIndex(
        pieces.size(),
        [&](qsizetype i) {
            if (!failed && !recognizePiece(paddedPiece(crop, pieces.at(i), margin, background), &results[i]))
                failed = true;
        },
        pool);
    // In this branch rec is written only after the pieces are read, so a failure leaves it as it
    // was.
    if (failed)
        return false;
    // Each result spans the margins too.
    for (RapidLinePiece &piece : pieces) {
        // Must wait until paddedPiece has cut the images, as that takes the bare columns; the
        // first piece's left becomes negative.
        piece.left -= margin;
        piece.width += 2 * margin;
    }
    *rec = joinRapidLinePieces(pieces, results, crop.width());
    return true;
}

} // namespace kelopane::ocr_rapid
