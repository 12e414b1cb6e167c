#include "layout/mark_lines.h"

#include "engine/engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelopane::ocr_rapid {

namespace {

// Grey levels from the background that make a pixel ink; dim comments of
// dark themes stand about 60 from their background.
constexpr int kInkContrast = 40;
// Pixels around a box that belong to its line: anti-aliased edges and the
// tails of glyphs that reach out of it.
constexpr int kBoxReach = 2;
// A page with more pieces of uncovered ink than this holds a picture, not
// a few lost marks.
constexpr int kMaxPieces = 4000;
// A mark's ink, in line heights (the median height of the boxes): at least
// a `"` high, about a fifth of a line, as `*` and `;` are more (an
// underline, a rule or a hyphen is lower, about a tenth, and tells nothing),
// at most a bracket or a slash high, and no wider than a few marks.
constexpr double kMinMarkHeight = 0.2;
// A double quote of a small face is lower, down to this share of a line (3
// of 18 px in WenQuanYi Micro Hei Mono at 12 px); its shape tells it from a
// speck of a scan or a stop: two strokes side by side on the same rows
// (within one row at top and bottom), each at least this many times as high
// as wide (a stop is about as wide as high), no further apart than their
// height.
constexpr double kMinQuoteHeight = 0.15;
constexpr int kStrokeRowSlack = 1;
constexpr double kMinStrokeElongation = 1.5;
constexpr double kMaxStrokeGap = 1.0;
constexpr double kMaxMarkHeight = 1.1;
constexpr double kMaxMarkWidth = 3.0;
// Pieces of one line of marks stand this many line heights apart at most.
constexpr double kPieceGap = 1.0;
// Two line boxes one below the other, top to top, stand at most this many
// line heights apart when they are lines of one block, and the line of marks
// lies at most this many of the block's line steps below the box above it.
constexpr double kMaxStep = 2.5;
constexpr int kMaxSteps = 3;
// The ink lies on the block's grid of lines: its box, a step or more below
// the box above, holds it within this share of a line height.
constexpr double kGridSlack = 0.2;
// The marks' left edge lies within this many line heights of the left edge
// of a line up to kAlignLines line heights above: a closing bracket stands
// at the indent of the line that opened it, left of the lines inside.
constexpr double kAlignSlack = 0.3;
constexpr double kAlignLines = 40.0;
// Or it lies left of every line in that reach, by no more than this many line
// heights (an indent step of up to about eight cells): the closing bracket
// of a level opened above the excerpt, left of all the lines it closes.
constexpr double kMaxOutdent = 4.0;
// Room left and right of the marks' ink in their box, in line heights.
constexpr double kSidePad = 0.25;

// Each pixel of the page: ink or not, and within reach of a box or not.
struct InkMap
{
    int width = 0;
    int height = 0;
    QList<bool> ink;
    QList<bool> covered;
};

InkMap inkMap(const QImage &argb32, QRgb background, const QList<QRect> &boxes)
{
    InkMap map{argb32.width(), argb32.height(), {}, {}};
    const qsizetype size = qsizetype(map.width) * map.height;
    map.ink.resize(size, false);
    map.covered.resize(size, false);
    const int paper = qGray(background);
    for (int y = 0; y < map.height; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(argb32.constScanLine(y));
        for (int x = 0; x < map.width; ++x)
            map.ink[qsizetype(y) * map.width + x] = std::abs(qGray(row[x]) - paper) > kInkContrast;
    }
    for (const QRect &box : boxes) {
        const QRect area = box.adjusted(-kBoxReach, -kBoxReach, kBoxReach, kBoxReach).intersected(argb32.rect());
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto row = map.covered.begin() + qsizetype(y) * map.width;
            std::fill(row + area.left(), row + area.right() + 1, true);
        }
    }
    return map;
}

// The bounding rectangles of the 8-connected pieces of ink out of every
// box's reach that touch no ink within it: a glyph a box cuts is that box's
// line's. Empty when there are too many pieces to be lost marks.
QList<QRect> inkPieces(InkMap *map)
{
    const int w = map->width;
    const int h = map->height;
    QList<QRect> pieces;
    QList<qsizetype> stack;
    for (qsizetype start = 0; start < map->ink.size(); ++start) {
        if (!map->ink.at(start) || map->covered.at(start))
            continue;
        if (pieces.size() >= kMaxPieces)
            return {};
        QRect rect;
        bool touches = false;
        map->ink[start] = false;
        stack.append(start);
        while (!stack.isEmpty()) {
            const qsizetype at = stack.takeLast();
            const int x = int(at % w);
            const int y = int(at / w);
            rect |= QRect(x, y, 1, 1);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    const qsizetype next = qsizetype(ny) * w + nx;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || !map->ink.at(next))
                        continue;
                    touches = touches || map->covered.at(next);
                    if (map->covered.at(next))
                        continue;
                    map->ink[next] = false;
                    stack.append(next);
                }
            }
        }
        if (!touches)
            pieces.append(rect);
    }
    return pieces;
}

struct MarkRun
{
    QRect box;
    QList<QRect> pieces;
};

// Pieces on one row band, near each other, make one run of marks.
QList<MarkRun> markRuns(QList<QRect> pieces, int lineHeight)
{
    std::sort(pieces.begin(), pieces.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
    QList<MarkRun> runs;
    for (const QRect &piece : std::as_const(pieces)) {
        auto joined = std::find_if(runs.begin(), runs.end(), [&](const MarkRun &run) {
            const int overlap = std::min(run.box.bottom(), piece.bottom()) - std::max(run.box.top(), piece.top());
            return overlap * 2 >= std::min(run.box.height(), piece.height())
                && piece.left() - run.box.right() <= kPieceGap * lineHeight;
        });
        if (joined != runs.end()) {
            joined->box |= piece;
            joined->pieces.append(piece);
        } else {
            runs.append({piece, {piece}});
        }
    }
    return runs;
}

bool uprightStroke(const QRect &piece, const QRect &first)
{
    return piece.height() >= kMinStrokeElongation * piece.width() && std::abs(piece.top() - first.top()) <= kStrokeRowSlack
        && std::abs(piece.bottom() - first.bottom()) <= kStrokeRowSlack;
}

bool doubleQuoteShaped(const MarkRun &run)
{
    if (run.pieces.size() != 2)
        return false;
    const QRect &left = run.pieces.constFirst();
    const QRect &right = run.pieces.constLast();
    return uprightStroke(left, left) && uprightStroke(right, left)
        && right.left() - left.right() - 1 <= kMaxStrokeGap * left.height();
}

bool markSized(const MarkRun &run, int lineHeight)
{
    const double lowest = doubleQuoteShaped(run) ? kMinQuoteHeight : kMinMarkHeight;
    return run.box.height() >= lowest * lineHeight && run.box.height() <= kMaxMarkHeight * lineHeight
        && run.box.width() <= kMaxMarkWidth * lineHeight;
}

// The nearest box above `below` whose columns reach over `left`, at most
// kMaxStep line heights higher, top to top, and on a line of its own: its
// middle above `below`'s top (a word of `below`'s line may start a row or
// two higher); null if none.
const QRect *boxAbove(const QList<QRect> &boxes, const QRect &below, int left, double reach)
{
    const QRect *best = nullptr;
    for (const QRect &box : boxes) {
        if (box.center().y() >= below.top() || below.top() - box.top() > reach || box.right() < left)
            continue;
        if (!best || box.top() > best->top())
            best = &box;
    }
    return best;
}

bool atAnIndent(const QList<QRect> &boxes, const QRect &run, int lineHeight)
{
    int leftmost = std::numeric_limits<int>::max();
    for (const QRect &box : boxes) {
        if (box.top() >= run.top() || run.top() - box.top() > kAlignLines * lineHeight)
            continue;
        if (std::abs(box.left() - run.left()) <= kAlignSlack * lineHeight)
            return true;
        leftmost = std::min(leftmost, box.left());
    }
    return leftmost != std::numeric_limits<int>::max() && run.left() < leftmost
        && leftmost - run.left() <= kMaxOutdent * lineHeight;
}

// The box of a line on the grid of the lines above the run (their centres a
// step apart, the run's box as high as the line above), or a null rect when
// the run is no such line.
QRect gridBox(const QList<QRect> &boxes, const QRect &run, int lineHeight)
{
    const double maxReach = kMaxSteps * kMaxStep * lineHeight;
    const QRect *above = boxAbove(boxes, run, run.left(), maxReach);
    if (!above || !atAnIndent(boxes, run, lineHeight))
        return {};
    const QRect *second = boxAbove(boxes, *above, above->left(), kMaxStep * lineHeight);
    if (!second)
        return {};
    const double step = above->center().y() - second->center().y();
    const double slack = kGridSlack * lineHeight;
    const int height = std::max(above->height(), lineHeight);
    for (int k = 1; k <= kMaxSteps; ++k) {
        const double centre = above->center().y() + k * step;
        const QRect box(run.left() - int(kSidePad * lineHeight), int(std::lround(centre - height / 2.0)),
                        run.width() + 2 * int(kSidePad * lineHeight), height);
        if (run.top() >= box.top() - slack && run.bottom() <= box.bottom() + slack)
            return box;
    }
    return {};
}

// No box near the run covers its middle rows: a mark beside a word is that
// line's. The boxes of neighbouring lines may reach into its top and bottom
// rows.
bool rowsFree(const QList<QRect> &boxes, const QRect &run, int lineHeight)
{
    const int reach = int(kMaxMarkWidth * lineHeight);
    const QRect near = run.adjusted(-reach, run.height() / 4, reach, -run.height() / 4);
    return std::none_of(boxes.cbegin(), boxes.cend(), [&](const QRect &box) { return box.intersects(near); });
}

} // namespace

QList<QRect> findRapidMarkLines(const QImage &argb32, QRgb background, const QList<QRect> &boxes)
{
    if (boxes.size() < 2 || argb32.isNull())
        return {};
    QList<int> heights;
    for (const QRect &box : boxes)
        heights.append(box.height());
    const int lineHeight = rapidMedian(heights);
    if (lineHeight <= 0)
        return {};
    InkMap map = inkMap(argb32, background, boxes);
    const QList<QRect> pieces = inkPieces(&map);
    QList<QRect> runs;
    for (const MarkRun &run : markRuns(pieces, lineHeight)) {
        if (markSized(run, lineHeight))
            runs.append(run.box);
    }
    std::sort(runs.begin(), runs.end(), [](const QRect &a, const QRect &b) { return a.top() < b.top(); });
    // Top to bottom, so that a run of closing brackets one below the other
    // finds each its line above.
    QList<QRect> all = boxes;
    QList<QRect> found;
    for (const QRect &run : std::as_const(runs)) {
        if (!rowsFree(all, run, lineHeight))
            continue;
        const QRect box = gridBox(all, run, lineHeight).intersected(argb32.rect());
        if (box.isEmpty())
            continue;
        all.append(box);
        found.append(box);
    }
    return found;
}

QList<QRect> rapidMarkLineBoxes(const QList<QRect> &boxes)
{
    QList<int> heights;
    for (const QRect &box : boxes)
        heights.append(box.height());
    const int lineHeight = rapidMedian(heights);
    QList<QRect> marks;
    for (const QRect &box : boxes) {
        QList<QRect> others = boxes;
        others.removeOne(box);
        if (lineHeight > 0 && box.width() <= kMaxMarkWidth * lineHeight && rowsFree(others, box, lineHeight)
            && !gridBox(others, box, lineHeight).isNull())
            marks.append(box);
    }
    return marks;
}

void addRapidMarkLines(const QImage &argb32, RapidPageLayout *layout)
{
    if (layout->tilt != 0.0)
        return;
    for (const QRect &box : findRapidMarkLines(argb32, layout->background, layout->readingBoxes)) {
        const QRect inPage = box.translated(layout->margin, layout->margin);
        layout->lines.append({QRectF(inPage).center(), QSizeF(inPage.size()), 0.0, inPage});
        layout->readingBoxes.append(box);
    }
}

} // namespace kelopane::ocr_rapid
