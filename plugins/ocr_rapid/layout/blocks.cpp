#include "layout/blocks.h"

#include "engine/engine.h"
#include "layout/column_skew.h"
#include "layout/rows.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace kelopane::ocr_rapid {

namespace {

// Minimum gutter width, as a share of the page's median line height (at
// least 2 pixels): a word space is narrower.
constexpr double kMinGutterShare = 0.5;
// Rows a gutter runs through at least where no divider marks it, and rows of
// text it has on each side; a divider makes one row on each side enough.
constexpr int kMinGutterRows = 3;
constexpr int kMinSideRows = 2;
// Height, in lines, over which text must stand on both sides of a gutter.
constexpr int kSideBySideLines = 3;
// Rows a table fills on both sides, as a share of the rows each side fills.
constexpr double kAlignedShare = 0.75;
// A line of prose is at least this many times as wide as it is high.
constexpr double kLongLineShare = 8.0;
// A box less than this share of a line high and of a line wide is a speck of
// a scan, a bullet or a piece of a rule: it closes no gutter.
constexpr double kSpeckShare = 0.8;
// Share of a line height by which a box may reach into a gutter without
// closing it, as a drop cap or a wide last letter of a justified line does,
// or a line's box that took in a mark standing in the gutter beside it.
constexpr double kEdgeSlack = 1.0;
// Lines a box must be high to be a drop cap.
constexpr int kDropCapLines = 2;
// Text lines a table cell holds at most when its row is read as one line.
constexpr int kCellLines = 2;
// Rows of a caption or a pull quote that a gutter runs through, the island
// standing in it with a clear gap to the text of both columns, when the
// island's lines are a column of their own; an island of lines that are no
// column, as centred caption lines are not, runs on as long as it stands
// between the two columns.
constexpr int kIslandRows = 4;
// Lines of prose that share a left edge and a width make a column: at least
// this many, their edges and widths within this share of a line height.
constexpr int kColumnLines = 3;
constexpr double kColumnEdgeShare = 0.25;

// Columns [start, end) that no box of rows first..last enters.
struct Gutter
{
    int start = 0;
    int end = 0;
    qsizetype first = 0;
    qsizetype last = -1;
    // Boxes that stand in the gutter between the text of both sides: a
    // caption under a picture that both columns narrow around.
    QSet<QRect> island;
    qsizetype rows() const { return last - first + 1; }
};

using Rows = QList<QList<QRect>>;

// The columns of the boxes: lines of prose of which at least kColumnLines
// share a left edge and a width, each as the rectangle from the first of
// them to the last.
QList<QRect> columnSpans(QList<QRect> boxes, int lineHeight)
{
    const double longLine = kLongLineShare * lineHeight;
    const int tolerance = std::max(1, int(kColumnEdgeShare * lineHeight));
    boxes.removeIf([&](const QRect &box) { return box.width() < longLine; });
    std::sort(boxes.begin(), boxes.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
    QList<QRect> spans;
    QList<int> counts;
    for (const QRect &box : std::as_const(boxes)) {
        qsizetype s = 0;
        while (s < spans.size()
               && (std::abs(spans.at(s).left() - box.left()) > tolerance
                   || std::abs(spans.at(s).right() - box.right()) > tolerance))
            ++s;
        if (s == spans.size()) {
            spans.append(box);
            counts.append(0);
        }
        spans[s].setTop(std::min(spans.at(s).top(), box.top()));
        spans[s].setBottom(std::max(spans.at(s).bottom(), box.bottom()));
        ++counts[s];
    }
    QList<QRect> columns;
    for (qsizetype s = 0; s < spans.size(); ++s) {
        if (counts.at(s) >= kColumnLines)
            columns.append(spans.at(s));
    }
    return columns;
}

// A column of the page, and whether another column stands beside it, at its
// height, on its left and on its right.
struct PageColumn
{
    QRect span;
    bool besideLeft = false;
    bool besideRight = false;
};

QList<PageColumn> pageColumns(const QList<QRect> &boxes, int lineHeight)
{
    QList<PageColumn> columns;
    const QList<QRect> spans = columnSpans(boxes, lineHeight);
    for (const QRect &span : spans) {
        PageColumn column{span};
        for (const QRect &other : spans) {
            if (other.top() > span.bottom() || other.bottom() < span.top())
                continue;
            column.besideLeft = column.besideLeft || other.right() < span.left();
            column.besideRight = column.besideRight || other.left() > span.right();
        }
        columns.append(column);
    }
    return columns;
}

QList<QRect> sortedByLeft(QList<QRect> boxes)
{
    std::sort(boxes.begin(), boxes.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
    return boxes;
}

int medianHeight(const QList<QRect> &boxes)
{
    QList<int> heights;
    for (const QRect &box : boxes)
        heights << box.height();
    return rapidMedian(heights);
}

// What the split of a page's boxes into blocks goes by.
struct Page
{
    int lineHeight = 0;
    QList<QRect> dividers;
    QSet<QRect> specks;
    QList<PageColumn> columns;

    bool isSpeck(const QRect &box) const
    {
        return specks.contains(box)
            || (box.height() < kSpeckShare * lineHeight && box.width() < kSpeckShare * lineHeight);
    }
};

// The columns of a box that close a gutter: none for a speck, and for other
// boxes all but a slack at each end; false when no column is left.
bool gutterCore(const QRect &box, const Page &page, int *left, int *right)
{
    if (page.isSpeck(box))
        return false;
    // Only a line of prose reaches over its column's edge; a word or a cell
    // that stands in a gap closes it.
    const int slack = int(kEdgeSlack * page.lineHeight);
    const bool prose = box.width() >= kLongLineShare * page.lineHeight;
    *left = box.left() + (prose ? slack : 0);
    *right = box.right() - (prose ? slack : 0);
    // The words of a column's line that detection cut apart reach towards
    // the column beside it as the whole line would, in the column's lines and
    // a line beyond them.
    const int tolerance = int(kColumnEdgeShare * page.lineHeight);
    const int middle = rapidBoxCenterY(box);
    for (const PageColumn &column : page.columns) {
        const QRect &span = column.span;
        if (middle >= span.top() - page.lineHeight && middle <= span.bottom() + page.lineHeight
            && box.left() >= span.left() - tolerance && box.right() <= span.right() + tolerance) {
            if (column.besideLeft)
                *left = std::max(*left, span.left() + tolerance + slack);
            if (column.besideRight)
                *right = std::min(*right, span.right() - tolerance - slack);
        }
    }
    return *left <= *right;
}

int centerX(const QRect &box)
{
    return (box.left() + box.right()) / 2;
}

// Narrows [*start, *end) to its widest part that no box of the row enters;
// false when that part is narrower than minWidth.
bool narrowToRow(const QList<QRect> &row, int minWidth, const Page &page, int *start, int *end)
{
    int bestStart = 0;
    int bestEnd = 0;
    int from = *start;
    for (const QRect &box : row) {
        int left = 0;
        int right = 0;
        if (!gutterCore(box, page, &left, &right))
            continue;
        const int stop = std::min(left, *end);
        if (stop - from > bestEnd - bestStart) {
            bestStart = from;
            bestEnd = stop;
        }
        from = std::max(from, right + 1);
    }
    if (*end - from > bestEnd - bestStart) {
        bestStart = from;
        bestEnd = *end;
    }
    if (bestEnd - bestStart < minWidth)
        return false;
    *start = bestStart;
    *end = bestEnd;
    return true;
}

bool closesBand(const QRect &box, int start, int end, const Page &page)
{
    int left = 0;
    int right = 0;
    return gutterCore(box, page, &left, &right) && left < end && right >= start;
}

// Which sides of the island's extent the boxes stand on, clear of it by
// minWidth; false when one of them stands in the way.
bool besideIsland(const QList<QRect> &boxes, const QRect &extent, int minWidth, const Page &page, bool *left,
                  bool *right)
{
    for (const QRect &box : boxes) {
        if (page.isSpeck(box))
            continue;
        if (box.right() + minWidth < extent.left())
            *left = true;
        else if (box.left() > extent.right() + minWidth)
            *right = true;
        else
            return false;
    }
    return true;
}

// The boxes of row r that close [start, end) when they stand apart, with a
// gap of at least minWidth, from text on both sides of them; empty otherwise.
// Where the row has no text on a side, the rows next to it lend theirs at the
// island's height, since a caption set at its own line pitch may make a row
// of its own between two rows of the columns.
QList<QRect> islandOf(const Rows &rows, qsizetype r, int start, int end, int minWidth, const Page &page)
{
    QList<QRect> island;
    QList<QRect> beside;
    QRect extent;
    for (const QRect &box : rows.at(r)) {
        if (closesBand(box, start, end, page)) {
            island.append(box);
            extent |= box;
        } else {
            beside.append(box);
        }
    }
    if (island.isEmpty())
        return {};
    bool textLeft = false;
    bool textRight = false;
    if (!besideIsland(beside, extent, minWidth, page, &textLeft, &textRight))
        return {};
    for (qsizetype near : {r - 1, r + 1}) {
        if (textLeft && textRight)
            break;
        if (near < 0 || near >= rows.size())
            continue;
        QList<QRect> level;
        for (const QRect &box : rows.at(near)) {
            if (box.top() <= extent.bottom() && box.bottom() >= extent.top() && !closesBand(box, start, end, page))
                level.append(box);
        }
        if (!besideIsland(level, extent, minWidth, page, &textLeft, &textRight))
            return {};
    }
    return textLeft && textRight ? island : QList<QRect>();
}

// Grows the gutter by a row in direction step (+1 down, -1 up): a row it runs
// through, or a few rows of an island followed by one it runs through.
bool growByRow(const Rows &rows, int step, int minWidth, const Page &page, Gutter *g)
{
    const qsizetype next = step > 0 ? g->last + 1 : g->first - 1;
    QList<QRect> island;
    for (qsizetype r = next; r >= 0 && r < rows.size(); r += step) {
        int start = g->start;
        int end = g->end;
        if (narrowToRow(rows.at(r), minWidth, page, &start, &end)) {
            g->start = start;
            g->end = end;
            (step > 0 ? g->last : g->first) = r;
            for (const QRect &box : std::as_const(island))
                g->island.insert(box);
            return true;
        }
        const QList<QRect> boxes = islandOf(rows, r, g->start, g->end, minWidth, page);
        if (boxes.isEmpty())
            return false;
        island.append(boxes);
        if (std::abs(r - next) >= kIslandRows && !columnSpans(island, page.lineHeight).isEmpty())
            return false;
    }
    return false;
}

// The gutter seeded by a gap of row seed, grown over the rows above and below.
Gutter growGutter(const Rows &rows, qsizetype seed, int start, int end, int minWidth, const Page &page)
{
    Gutter g{start, end, seed, seed, {}};
    while (growByRow(rows, +1, minWidth, page, &g)) {
    }
    while (growByRow(rows, -1, minWidth, page, &g)) {
    }
    return g;
}

bool leftOf(const QRect &box, const Gutter &g)
{
    return 2 * centerX(box) < g.start + g.end;
}

bool crossesDivider(const Gutter &g, const Rows &rows, const QList<QRect> &dividers)
{
    int top = rows.at(g.first).first().top();
    int bottom = top;
    for (qsizetype r = g.first; r <= g.last; ++r) {
        for (const QRect &box : rows.at(r)) {
            top = std::min(top, box.top());
            bottom = std::max(bottom, box.bottom());
        }
    }
    return std::any_of(dividers.cbegin(), dividers.cend(), [&](const QRect &d) {
        return d.left() >= g.start && d.right() < g.end && d.top() <= bottom && d.bottom() >= top;
    });
}

using Spans = QList<std::pair<int, int>>;

// The union of [first, second) spans, as disjoint spans top to bottom.
Spans mergedSpans(Spans spans)
{
    std::sort(spans.begin(), spans.end());
    Spans merged;
    for (const auto &span : std::as_const(spans)) {
        if (!merged.isEmpty() && span.first <= merged.last().second)
            merged.last().second = std::max(merged.last().second, span.second);
        else
            merged.append(span);
    }
    return merged;
}

int overlapLength(const Spans &a, const Spans &b)
{
    int length = 0;
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        length += std::max(0, std::min(a[i].second, b[j].second) - std::max(a[i].first, b[j].first));
        if (a[i].second < b[j].second)
            ++i;
        else
            ++j;
    }
    return length;
}

// A gap within a column that runs on above and below it, beside which the
// lines start at the column's left edge and end at its right edge without
// making a column of their own on either side, is the word spaces of
// justified lines lined up: the column runs on through it.
bool isRiver(const Gutter &g, const Rows &rows, const Page &page)
{
    const int tolerance = std::max(1, int(kColumnEdgeShare * page.lineHeight));
    const int top = rapidBoxCenterY(rows.at(g.first).first());
    const int bottom = rapidBoxCenterY(rows.at(g.last).first());
    for (const PageColumn &pageColumn : page.columns) {
        const QRect &column = pageColumn.span;
        if (column.left() >= g.start || column.right() < g.end || column.top() >= top || column.bottom() <= bottom)
            continue;
        QList<QRect> left;
        QList<QRect> right;
        int rowsBeside = 0;
        int rowsFlush = 0;
        for (qsizetype r = g.first; r <= g.last; ++r) {
            int first = -1;
            int last = -1;
            for (const QRect &box : rows.at(r)) {
                if (page.isSpeck(box) || g.island.contains(box) || box.right() < column.left()
                    || box.left() > column.right())
                    continue;
                (leftOf(box, g) ? left : right).append(box);
                first = first < 0 ? box.left() : std::min(first, box.left());
                last = std::max(last, box.right());
            }
            rowsBeside += first >= 0;
            rowsFlush += first >= 0 && std::abs(first - column.left()) <= tolerance
                && std::abs(last - column.right()) <= tolerance;
        }
        if (rowsFlush >= kAlignedShare * rowsBeside && columnSpans(left, page.lineHeight).isEmpty()
            && columnSpans(right, page.lineHeight).isEmpty())
            return true;
    }
    return false;
}

// True when the gutter divides the rows into blocks rather than cells.
bool separatesBlocks(const Gutter &g, const Rows &rows, const Page &page)
{
    if (isRiver(g, rows, page))
        return false;
    int leftRows = 0;
    int rightRows = 0;
    int bothRows = 0;
    QList<int> leftWidths;
    QList<int> rightWidths;
    // Lines of one side closer than a line height make one stretch of text.
    Spans leftSpans;
    Spans rightSpans;
    const int reach = page.lineHeight / 2;
    for (qsizetype r = g.first; r <= g.last; ++r) {
        // A line that detection split at wide spaces, as justified text has, is as long as its words.
        int leftWidth = 0;
        int rightWidth = 0;
        for (const QRect &box : rows.at(r)) {
            if (page.isSpeck(box) || g.island.contains(box))
                continue;
            const bool isLeft = leftOf(box, g);
            (isLeft ? leftWidth : rightWidth) += box.width();
            (isLeft ? leftSpans : rightSpans) << std::pair(box.top() - reach, box.bottom() + 1 + reach);
        }
        if (leftWidth > 0)
            leftWidths << leftWidth;
        if (rightWidth > 0)
            rightWidths << rightWidth;
        leftRows += leftWidth > 0;
        rightRows += rightWidth > 0;
        bothRows += leftWidth > 0 && rightWidth > 0;
    }
    const bool divided = crossesDivider(g, rows, page.dividers);
    const int minSideRows = divided ? 1 : kMinSideRows;
    if (leftRows < minSideRows || rightRows < minSideRows || (!divided && g.rows() < kMinGutterRows))
        return false;
    // Text that takes turns on the two sides, like the messages of a chat, reads down the page.
    if (!divided && overlapLength(mergedSpans(leftSpans), mergedSpans(rightSpans)) < kSideBySideLines * page.lineHeight)
        return false;
    const bool aligned = bothRows >= kAlignedShare * leftRows && bothRows >= kAlignedShare * rightRows;
    const double longLine = kLongLineShare * page.lineHeight;
    const bool shortSide = rapidMedian(leftWidths) < longLine || rapidMedian(rightWidths) < longLine;
    return !(aligned && shortSide);
}

bool findGutter(const Rows &rows, const Page &page, Gutter *best)
{
    const int minWidth = std::max(2, int(kMinGutterShare * page.lineHeight));
    bool found = false;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QList<QRect> &row = rows.at(r);
        // A gutter starts at a gap that is clear in full, and only then lets
        // lines of the rows above and below reach into it.
        bool seen = false;
        int reached = 0;
        int inked = 0;
        for (const QRect &box : row) {
            int left = 0;
            int right = 0;
            if (!gutterCore(box, page, &left, &right))
                continue;
            const int start = reached + 1;
            const int end = left;
            const bool gap = seen && end - start >= minWidth && box.left() - inked - 1 >= minWidth;
            reached = seen ? std::max(reached, right) : right;
            inked = seen ? std::max(inked, box.right()) : box.right();
            seen = true;
            if (!gap)
                continue;
            const Gutter g = growGutter(rows, r, start, end, minWidth, page);
            if (found && (g.rows() < best->rows() || (g.rows() == best->rows() && g.start >= best->start)))
                continue;
            if (separatesBlocks(g, rows, page)) {
                *best = g;
                found = true;
            }
        }
    }
    return found;
}

void appendRows(const Rows &rows, qsizetype first, qsizetype end, QList<QRect> *boxes)
{
    for (qsizetype r = first; r < end; ++r)
        boxes->append(rows.at(r));
}

void splitBlocks(const QList<QRect> &boxes, const Page &page, Rows *blocks)
{
    if (boxes.isEmpty())
        return;
    Rows rows = groupRapidBoxRows(boxes);
    for (QList<QRect> &row : rows)
        row = sortedByLeft(row);

    Gutter g;
    if (boxes.size() < 2 || !findGutter(rows, page, &g)) {
        blocks->append(boxes);
        return;
    }
    QList<QRect> above;
    QList<QRect> left;
    QList<QRect> island;
    QList<QRect> right;
    QList<QRect> below;
    appendRows(rows, 0, g.first, &above);
    for (qsizetype r = g.first; r <= g.last; ++r) {
        for (const QRect &box : rows.at(r))
            (g.island.contains(box) ? island : leftOf(box, g) ? left : right).append(box);
    }
    appendRows(rows, g.last + 1, rows.size(), &below);
    for (const QList<QRect> *part : {&above, &left, &island, &right, &below})
        splitBlocks(*part, page, blocks);
}

// The grid whose rectangle holds the centre of the box, or -1.
qsizetype gridOf(const QRect &box, const QList<RapidTableGrid> &grids)
{
    for (qsizetype g = 0; g < grids.size(); ++g) {
        if (grids.at(g).rect.contains(box.center()))
            return g;
    }
    return -1;
}

// How many of the positions lie before p.
qsizetype countBefore(const QList<int> &positions, int p)
{
    return std::lower_bound(positions.cbegin(), positions.cend(), p) - positions.cbegin();
}

// The lines of a ruled table, row by row between its horizontal rules. A row
// of one or two text lines is one line read cell by cell, so that a cell of
// two lines is read whole in its place; a taller row between rules far apart
// is read line by line across.
Rows tableLines(const RapidTableGrid &grid, const QList<QRect> &boxes)
{
    QMap<qsizetype, QList<QRect>> bands;
    for (const QRect &box : boxes)
        bands[countBefore(grid.rows, rapidBoxCenterY(box))].append(box);
    Rows lines;
    for (const QList<QRect> &band : std::as_const(bands)) {
        const Rows rows = groupRapidBoxRows(band);
        if (rows.size() > kCellLines) {
            for (const QList<QRect> &row : rows)
                lines.append(sortedByLeft(row));
            continue;
        }
        QMap<qsizetype, QList<QRect>> cells;
        for (const QRect &box : band)
            cells[countBefore(grid.columns, centerX(box))].append(box);
        QList<QRect> line;
        for (const QList<QRect> &cell : std::as_const(cells))
            line.append(orderRapidBoxes(cell));
        lines.append(line);
    }
    return lines;
}

int meanCenterY(const QList<QRect> &row)
{
    qint64 sum = 0;
    for (const QRect &box : row)
        sum += rapidBoxCenterY(box);
    return int(sum / row.size());
}

// The rows of a block, each left to right. A box several lines high is left
// out of the rows, whose grouping it would pull together, and then opens the
// first row that stands to its right within its height, as a drop cap opens
// its paragraph; with no such row it is a row of its own. Such boxes are
// placed from the right, so that the words of a large headline, each a box
// of its own, open one another's row and read as one line.
Rows blockRows(const QList<QRect> &block)
{
    const int lineHeight = medianHeight(block);
    QList<QRect> tall;
    QList<QRect> rest;
    for (const QRect &box : block)
        (box.height() >= kDropCapLines * lineHeight ? tall : rest).append(box);
    std::sort(tall.begin(), tall.end(), [](const QRect &a, const QRect &b) { return a.right() > b.right(); });
    Rows rows;
    for (const QList<QRect> &row : groupRapidBoxRows(rest))
        rows.append(sortedByLeft(row));
    for (const QRect &cap : std::as_const(tall)) {
        const auto beside = std::find_if(rows.begin(), rows.end(), [&](const QList<QRect> &row) {
            const int center = meanCenterY(row);
            return center > cap.top() && center < cap.bottom() && row.first().left() > cap.right() - lineHeight;
        });
        if (beside != rows.end()) {
            beside->prepend(cap);
            continue;
        }
        const auto below = std::find_if(rows.begin(), rows.end(), [&](const QList<QRect> &row) {
            return meanCenterY(row) > rapidBoxCenterY(cap);
        });
        rows.insert(below, QList<QRect>{cap});
    }
    return rows;
}

} // namespace

QList<QList<QRect>> groupRapidBlocks(const QList<QRect> &boxes, const QList<QRect> &dividers,
                                     const QList<QRect> &specks)
{
    Rows blocks;
    if (boxes.isEmpty())
        return blocks;
    const int lineHeight = medianHeight(boxes);
    const Page page{lineHeight, dividers, QSet<QRect>(specks.cbegin(), specks.cend()), pageColumns(boxes, lineHeight)};
    splitBlocks(boxes, page, &blocks);
    return blocks;
}

namespace {

Rows levelPageLines(const QList<QRect> &boxes, const QList<QRect> &dividers, const QList<RapidTableGrid> &grids,
                    const QList<QRect> &specks)
{
    // A table stands among the blocks as one box the size of its grid, and
    // is read where that box stands.
    QList<QList<QRect>> inGrid(grids.size());
    QList<QRect> outside;
    for (const QRect &box : boxes) {
        const qsizetype g = gridOf(box, grids);
        (g < 0 ? outside : inGrid[g]).append(box);
    }
    QHash<QRect, qsizetype> standIns;
    for (qsizetype g = 0; g < grids.size(); ++g) {
        if (!inGrid.at(g).isEmpty() && !standIns.contains(grids.at(g).rect)) {
            standIns.insert(grids.at(g).rect, g);
            outside.append(grids.at(g).rect);
        }
    }
    Rows lines;
    for (const QList<QRect> &block : groupRapidBlocks(outside, dividers, specks)) {
        for (const QList<QRect> &row : blockRows(block)) {
            QList<QRect> line;
            for (const QRect &box : sortedByLeft(row)) {
                const qsizetype g = standIns.value(box, -1);
                if (g < 0) {
                    line.append(box);
                    continue;
                }
                if (!line.isEmpty())
                    lines.append(std::exchange(line, {}));
                lines.append(tableLines(grids.at(g), inGrid.at(g)));
            }
            if (!line.isEmpty())
                lines.append(line);
        }
    }
    return lines;
}

QList<QRect> deskewedBoxes(const QList<QRect> &boxes, double skew, const QPointF &pivot)
{
    QList<QRect> deskewed;
    deskewed.reserve(boxes.size());
    for (const QRect &box : boxes)
        deskewed.append(rapidDeskewedBox(box, skew, pivot));
    return deskewed;
}

// The lines of a page askew, found in the frame in which its columns stand
// upright and its lines level, as the page's own boxes.
Rows skewedPageLines(const QList<QRect> &boxes, const QList<QRect> &dividers, const QList<QRect> &specks,
                     double skew)
{
    QRect extent;
    for (const QRect &box : boxes)
        extent |= box;
    const QPointF pivot = QRectF(extent).center();
    const QList<QRect> deskewed = deskewedBoxes(boxes, skew, pivot);
    QHash<QRect, QList<qsizetype>> original;
    for (qsizetype i = deskewed.size() - 1; i >= 0; --i)
        original[deskewed.at(i)].append(i);
    Rows lines = levelPageLines(deskewed, deskewedBoxes(dividers, skew, pivot), {},
                                deskewedBoxes(specks, skew, pivot));
    for (QList<QRect> &line : lines) {
        for (QRect &box : line)
            box = boxes.at(original[box].takeLast());
    }
    return lines;
}

} // namespace

QList<QList<QRect>> orderRapidLines(const QList<QRect> &boxes, const QList<QRect> &dividers,
                                    const QList<RapidTableGrid> &grids, const QList<QRect> &specks)
{
    // A table's grid is found level, so a page that holds one is not askew.
    const double skew = grids.isEmpty() ? rapidColumnSkew(boxes) : 0.0;
    if (skew != 0.0)
        return skewedPageLines(boxes, dividers, specks, skew);
    return levelPageLines(boxes, dividers, grids, specks);
}

QList<QRect> orderRapidBlocks(const QList<QRect> &boxes, const QList<QRect> &dividers)
{
    QList<QRect> order;
    order.reserve(boxes.size());
    for (const QList<QRect> &line : orderRapidLines(boxes, dividers))
        order.append(line);
    return order;
}

} // namespace kelopane::ocr_rapid
