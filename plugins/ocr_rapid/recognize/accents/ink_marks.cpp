#include "recognize/accents/ink_marks.h"

#include "engine/ink.h"

#include <QPoint>

#include <algorithm>
#include <cmath>

namespace kelopane::ocr_rapid {

namespace {

// A blob belongs to a letter when this share of its columns lies in the letter's.
constexpr double kOwnColumnsShare = 0.6;
// Round letters overshoot the x-height and capitals differ a little: a body
// whose top lies this share of the x-height above its kind's top holds a
// mark touching it.
constexpr double kRaisedShare = 0.35;
// Round letters reach above the x-height by about this share of it; a mark
// ends higher.
constexpr double kOvershootShare = 0.08;
// Ink this share of the x-height, and at least kMinBelowRows rows, under the
// baseline is a mark there (a cedilla or ogonek), beyond the overshoot of
// round letters and the anti-aliasing of small type; ink at least
// kFaintBelowRows under it may be one.
constexpr double kBelowShare = 0.35;
constexpr double kMinBelowRows = 3.0;
constexpr double kFaintBelowRows = 2.0;
// A mark ends at most this share of the x-height above its letter's kind.
constexpr double kNearShare = 0.5;
// Marks reach no higher than this many x-heights above the letter's body.
constexpr double kMarkReach = 1.1;
// A counter holds at least this many pixels; fewer are a gap the
// anti-aliasing of two strokes left.
constexpr int kMinHolePixels = 2;
// The dot of i is about as high as wide; an acute or grave on it this many
// times as high.
constexpr double kAccentOnIAspect = 1.5;
// A stroke leaning by this many columns per row is an acute or grave accent.
constexpr double kSlant = 0.3;
// The two dots of a diaeresis are about square; the strokes of a double
// acute this many times as high as wide.
constexpr double kStrokeAspect = 1.4;
// Marks of fewer rows than this have no shape to tell a stroke from a dot.
constexpr int kMinStrokeRows = 3;

bool hasAscender(QChar letter)
{
    return letter.isUpper() || QStringView(u"bdfhklt").contains(letter);
}

bool hasDescender(QChar letter)
{
    return QStringView(u"gjpqy").contains(letter);
}

int label(const RapidInkBlobs &blobs, int x, int y)
{
    return blobs.labels.at(qsizetype(y) * blobs.width + x);
}

int overlap(const QRect &box, int left, int right)
{
    return std::max(0, std::min(box.right(), right) - std::max(box.left(), left) + 1);
}

// A letter's body reaches down into the lower half of the x-height band and
// up out of it: an underline or a comma below does not.
bool inXBand(const QRect &box, int lowerHalf)
{
    return box.bottom() >= lowerHalf && box.top() < lowerHalf;
}

bool ownedBy(const QRect &box, int left, int right)
{
    return overlap(box, left, right) >= kOwnColumnsShare * box.width();
}

// Separate runs of ink of blob b along row y.
int runsInRow(const RapidInkBlobs &blobs, int b, const QRect &box, int y)
{
    int runs = 0;
    bool inRun = false;
    for (int x = box.left(); x <= box.right(); ++x) {
        const bool ink = label(blobs, x, y) == b;
        runs += ink && !inRun ? 1 : 0;
        inRun = ink;
    }
    return runs;
}

double meanXInRow(const RapidInkBlobs &blobs, int b, const QRect &box, int y)
{
    double sum = 0.0;
    int count = 0;
    for (int x = box.left(); x <= box.right(); ++x)
        if (label(blobs, x, y) == b) {
            sum += x;
            ++count;
        }
    return count ? sum / count : box.center().x();
}

// Columns the blob leans right by per row, from its bottom row to its top.
double slantOf(const RapidInkBlobs &blobs, int b, const QRect &box)
{
    if (box.height() < 2)
        return 0.0;
    return (meanXInRow(blobs, b, box, box.top()) - meanXInRow(blobs, b, box, box.bottom())) / (box.height() - 1);
}

int pixelsOf(const RapidInkBlobs &blobs, int b, const QRect &box)
{
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            count += label(blobs, x, y) == b ? 1 : 0;
    return count;
}

// The regions of background inside `box` that no path along the box's
// background reaches: the holes of the ink that `isInk` tells.
template<typename IsInk>
int countHoles(const QRect &box, IsInk isInk)
{
    const int w = box.width() + 2;
    const int h = box.height() + 2;
    QList<char> seen(qsizetype(w) * h, 0);
    const auto ink = [&](int x, int y) {
        const int px = box.left() + x - 1;
        const int py = box.top() + y - 1;
        return px >= box.left() && px <= box.right() && py >= box.top() && py <= box.bottom() && isInk(px, py);
    };
    const auto fill = [&](int x0, int y0) {
        QList<QPoint> stack{QPoint(x0, y0)};
        seen[y0 * w + x0] = 1;
        int size = 1;
        while (!stack.isEmpty()) {
            const QPoint p = stack.takeLast();
            for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                const QPoint q = p + d;
                if (q.x() < 0 || q.y() < 0 || q.x() >= w || q.y() >= h || seen[q.y() * w + q.x()]
                    || ink(q.x(), q.y()))
                    continue;
                seen[q.y() * w + q.x()] = 1;
                stack.append(q);
                ++size;
            }
        }
        return size;
    };
    fill(0, 0);
    int holes = 0;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
            if (!seen[y * w + x] && !ink(x, y))
                holes += fill(x, y) >= kMinHolePixels ? 1 : 0;
    return holes;
}

bool hasHole(const RapidInkBlobs &blobs, int b, const QRect &box)
{
    return countHoles(box, [&](int x, int y) { return label(blobs, x, y) == b; }) > 0;
}

// The one mark a single blob draws, or none when its shape is not clear.
QList<RapidMark> shapeOfOne(const RapidInkBlobs &blobs, int b)
{
    const QRect box = blobs.boxes.at(b);
    const int w = box.width();
    const int h = box.height();
    if (w < 2 && h < 2)
        return {};
    if (w >= 3 && h >= 3 && hasHole(blobs, b, box))
        return {RapidMark::Ring};
    const double fill = double(pixelsOf(blobs, b, box)) / (w * h);
    if (w >= 2 * h && fill >= 0.85)
        return {RapidMark::Macron};
    if (w >= 2 * h)
        return {RapidMark::Tilde};
    const int topRuns = runsInRow(blobs, b, box, box.top());
    const int bottomRuns = runsInRow(blobs, b, box, box.bottom());
    if (h >= 2 && topRuns == 1 && bottomRuns >= 2)
        return {RapidMark::Circumflex};
    if (h >= 2 && topRuns >= 2 && bottomRuns == 1)
        return {RapidMark::Caron, RapidMark::Breve};
    const double slant = slantOf(blobs, b, box);
    if (slant >= kSlant)
        return {RapidMark::Acute};
    if (slant <= -kSlant)
        return {RapidMark::Grave};
    if (fill >= 0.7 && w <= 2 * h && h <= 2 * w)
        return {RapidMark::DotAbove};
    return {};
}

QList<RapidMark> shapeOfTwo(const RapidInkBlobs &blobs, int a, int b)
{
    const QRect boxA = blobs.boxes.at(a);
    const QRect boxB = blobs.boxes.at(b);
    // Slanted strokes may share a column or two; dots stand apart.
    if (boxA.intersects(boxB) || std::abs(boxA.center().x() - boxB.center().x()) < std::max(boxA.width(), boxB.width()))
        return {};
    const auto isStroke = [&](int b, const QRect &box) {
        return box.height() >= kStrokeAspect * box.width() || slantOf(blobs, b, box) >= kSlant;
    };
    // Two blobs of a row or two are dots the anti-aliasing drew tall as
    // well as strokes: either mark.
    if (std::max(boxA.height(), boxB.height()) < kMinStrokeRows)
        return {RapidMark::Diaeresis, RapidMark::DoubleAcute};
    const bool strokes = isStroke(a, boxA) && isStroke(b, boxB);
    return {strokes ? RapidMark::DoubleAcute : RapidMark::Diaeresis};
}

} // namespace

RapidInkBlobs rapidInkBlobs(const QImage &crop)
{
    RapidInkBlobs blobs;
    const QImage grey = crop.convertToFormat(QImage::Format_Grayscale8);
    blobs.width = grey.width();
    blobs.height = grey.height();
    blobs.labels = QList<int>(qsizetype(blobs.width) * blobs.height, -1);
    if (grey.isNull())
        return blobs;
    const int background = rapidMedianGrey(grey);
    QList<char> ink(blobs.labels.size(), 0);
    for (int y = 0; y < blobs.height; ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < blobs.width; ++x)
            ink[qsizetype(y) * blobs.width + x] = rapidIsCropInk(row[x], background) ? 1 : 0;
    }
    QList<QPoint> stack;
    for (int y = 0; y < blobs.height; ++y)
        for (int x = 0; x < blobs.width; ++x) {
            const qsizetype at = qsizetype(y) * blobs.width + x;
            if (!ink[at] || blobs.labels[at] >= 0)
                continue;
            const int b = int(blobs.boxes.size());
            QRect box(x, y, 1, 1);
            blobs.labels[at] = b;
            stack = {QPoint(x, y)};
            while (!stack.isEmpty()) {
                const QPoint p = stack.takeLast();
                box = box.united(QRect(p, QSize(1, 1)));
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int qx = p.x() + dx;
                        const int qy = p.y() + dy;
                        if (qx < 0 || qy < 0 || qx >= blobs.width || qy >= blobs.height)
                            continue;
                        const qsizetype q = qsizetype(qy) * blobs.width + qx;
                        if (ink[q] && blobs.labels[q] < 0) {
                            blobs.labels[q] = b;
                            stack.append(QPoint(qx, qy));
                        }
                    }
            }
            blobs.boxes.append(box);
        }
    return blobs;
}

int rapidBodyTop(const RapidInkBlobs &blobs, int baseline, int x)
{
    for (int y = 0; y < blobs.height; ++y) {
        const int b = label(blobs, x, y);
        if (b >= 0 && blobs.boxes.at(b).bottom() >= baseline - 1 && blobs.boxes.at(b).top() < baseline - 1)
            return y;
    }
    return -1;
}

int rapidBodiesIn(const RapidInkBlobs &blobs, const RapidLetterRows &rows, int left, int right)
{
    const int lowerHalf = (rows.xTop + rows.baseline) / 2;
    return int(std::count_if(blobs.boxes.cbegin(), blobs.boxes.cend(), [&](const QRect &box) {
        const int middle = box.center().x();
        return inXBand(box, lowerHalf) && middle >= left && middle <= right;
    }));
}

RapidMarkSighting rapidSightMarks(const RapidInkBlobs &blobs, const RapidLetterRows &rows, int left, int right,
                                  QChar letter)
{
    RapidMarkSighting sighting;
    if (rows.baseline < 0 || rows.xTop < 0 || rows.xTop >= rows.baseline || left > right)
        return sighting;
    const int xHeight = rows.xHeight();
    const int lowerHalf = (rows.xTop + rows.baseline) / 2;
    left = std::max(left, 0);
    right = std::min(right, blobs.width - 1);
    // The body: the ink in the letter's columns of blobs reaching the lower
    // half of the x-height band.
    // Of a neighbour reaching over the columns (the bar of a T) only what
    // lies in them counts, and only where the letter has no blob of its own.
    const auto isBody = [&](int b, bool ownOnly) {
        const QRect &box = blobs.boxes.at(b);
        const int middle = box.center().x();
        return inXBand(box, lowerHalf) && (!ownOnly || ownedBy(box, left, right) || (middle >= left && middle <= right));
    };
    int bodyTop = blobs.height;
    int bodyBottom = -1;
    bool ownBody = true;
    for (const bool ownOnly : {true, false}) {
        ownBody = ownOnly;
        for (int x = left; x <= right; ++x)
            for (int y = 0; y < blobs.height; ++y) {
                const int b = label(blobs, x, y);
                if (b < 0 || !isBody(b, ownOnly))
                    continue;
                bodyTop = std::min(bodyTop, y);
                bodyBottom = std::max(bodyBottom, y);
            }
        if (bodyBottom >= 0)
            break;
    }
    if (bodyBottom < 0)
        return sighting;
    sighting.body = true;
    sighting.bodyTop = bodyTop;
    const int kindTop = hasAscender(letter) && rows.capTop >= 0 ? rows.capTop : rows.xTop;
    QList<int> above;
    bool apartBelow = false;
    for (qsizetype b = 0; b < blobs.boxes.size(); ++b) {
        const QRect &box = blobs.boxes.at(b);
        // A blob at the crop's bottom edge, or at its top edge and far above
        // the letter, is a neighbouring line's: the crop of a line may end
        // at the top of its own marks.
        const bool neighbours = box.bottom() == blobs.height - 1
                                || (box.top() == 0 && box.bottom() < kindTop - kNearShare * xHeight);
        if (!ownedBy(box, left, right) || neighbours)
            continue;
        // Above the top of the letter's kind rather than of the ink in its
        // columns, which a neighbour touching it may raise (the hook of f).
        // Over an ascender the mark clears the line's tall letters (the
        // top of t is no mark); over a capital its own top.
        const int clears = letter.isUpper()     ? bodyTop
                           : hasAscender(letter) ? kindTop
                                                 : std::max(bodyTop, kindTop + int(kOvershootShare * xHeight));
        const bool overBody = box.bottom() < clears;
        if (box.bottom() < lowerHalf && overBody && box.bottom() >= kindTop - kMarkReach * xHeight)
            above.append(int(b));
        else if (box.top() > rows.baseline && box.top() <= rows.baseline + xHeight / 2)
            apartBelow = true;
    }
    sighting.above = !above.isEmpty();
    const QRect body(left, bodyTop, right - left + 1, bodyBottom - bodyTop + 1);
    sighting.holes = countHoles(body, [&](int x, int y) {
        const int b = label(blobs, x, y);
        return b >= 0 && inXBand(blobs.boxes.at(b), lowerHalf);
    });
    // Where the letter's ink is one blob with its neighbour's, that blob's
    // top and bottom may be the neighbour's.
    sighting.raised = ownBody && !sighting.above && !hasAscender(letter)
                      && bodyTop < kindTop - kRaisedShare * xHeight;
    const bool underBase = ownBody && !hasDescender(letter);
    sighting.below = underBase
                     && (apartBelow || bodyBottom >= rows.baseline + std::max(kMinBelowRows, kBelowShare * xHeight));
    sighting.faintlyBelow = underBase && !sighting.below && bodyBottom >= rows.baseline + kFaintBelowRows;
    if (!ownBody)
        sighting.holes = 0;
    const bool dotted = letter == u'i' || letter == u'j';
    if (above.size() == 1) {
        sighting.shapes = shapeOfOne(blobs, above.first());
        const QRect &dot = blobs.boxes.at(above.first());
        const bool leans = sighting.shapes.contains(RapidMark::Acute) || sighting.shapes.contains(RapidMark::Grave);
        if (dotted && leans && dot.height() < kAccentOnIAspect * dot.width())
            sighting.shapes = {RapidMark::DotAbove};
    }
    else if (above.size() == 2)
        sighting.shapes = shapeOfTwo(blobs, above.at(0), above.at(1));
    return sighting;
}

} // namespace kelopane::ocr_rapid
