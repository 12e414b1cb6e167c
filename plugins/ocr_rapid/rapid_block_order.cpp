#include "rapid_block_order.h"

#include "rapid_page_pipeline.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace kelopane::ocr_rapid {

namespace {

constexpr double kMinGutterShare = 0.5;
constexpr int kMinGutterRows = 3;
constexpr int kMinSideRows = 2;
// Height, in lines, over which text must stand on both sides of a gutter.
constexpr int kSideBySideLines = 3;
// Rows a table fills on both sides, as a share of the rows each side fills.
constexpr double kAlignedShare = 0.75;
// A line of prose is at least this many times as wide as it is high.
constexpr double kLongLineShare = 8.0;
constexpr int kStrokeContrast = 40;
constexpr int kStrokeOffset = 2;
// Rows sampled apart, and sampled rows a line may miss before it ends.
constexpr int kStrokeRowStep = 2;
constexpr int kStrokeBreak = 2;
constexpr int kMinDividerLength = 48;
// A box less than this share of a line high and of a line wide is a speck of
// a scan, a bullet or a piece of a rule: it closes no gutter.
constexpr double kSpeckShare = 0.8;
// Share of a line height by which a box may reach into a gutter without
// closing it, as a drop cap or a wide last letter of a justified line does.
constexpr double kEdgeSlack = 0.5;

// Columns [start, end) that no box of rows first..last enters.
struct Gutter
{
    int start = 0;
    int end = 0;
    qsizetype first = 0;
    qsizetype last = -1;
    qsizetype rows() const { return last - first + 1; }
};

using Rows = QList<QList<QRect>>;

int medianHeight(const QList<QRect> &boxes)
{
    QList<int> heights;
    for (const QRect &box : boxes)
        heights << box.height();
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights.at(heights.size() / 2);
}

double medianWidth(QList<int> widths)
{
    if (widths.isEmpty())
        return 0.0;
    std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
    return widths.at(widths.size() / 2);
}

bool isSpeck(const QRect &box, int lineHeight)
{
    return box.height() < kSpeckShare * lineHeight && box.width() < kSpeckShare * lineHeight;
}

// The columns of a box that close a gutter: none for a speck, and for other
// boxes all but a slack at each end.
bool gutterCore(const QRect &box, int lineHeight, int *left, int *right)
{
    if (isSpeck(box, lineHeight))
        return false;
    const int slack = std::min(int(kEdgeSlack * lineHeight), box.width() / 4);
    *left = box.left() + slack;
    *right = box.right() - slack;
    return true;
}

int centerX(const QRect &box)
{
    return (box.left() + box.right()) / 2;
}

// Narrows [*start, *end) to its widest part that no box of the row enters;
// false when that part is narrower than minWidth.
bool narrowToRow(const QList<QRect> &row, int minWidth, int lineHeight, int *start, int *end)
{
    int bestStart = 0;
    int bestEnd = 0;
    int from = *start;
    for (const QRect &box : row) {
        int left = 0;
        int right = 0;
        if (!gutterCore(box, lineHeight, &left, &right))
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

// The gutter seeded by a gap of row seed, grown over the rows above and below.
Gutter growGutter(const Rows &rows, qsizetype seed, int start, int end, int minWidth, int lineHeight)
{
    Gutter g{start, end, seed, seed};
    while (g.last + 1 < rows.size()
           && narrowToRow(rows.at(g.last + 1), minWidth, lineHeight, &g.start, &g.end))
        ++g.last;
    while (g.first > 0 && narrowToRow(rows.at(g.first - 1), minWidth, lineHeight, &g.start, &g.end))
        --g.first;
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

// True when the gutter divides the rows into blocks rather than cells.
bool separatesBlocks(const Gutter &g, const Rows &rows, const QList<QRect> &dividers, int lineHeight)
{
    int leftRows = 0;
    int rightRows = 0;
    int bothRows = 0;
    QList<int> leftWidths;
    QList<int> rightWidths;
    // Lines of one side closer than a line height make one stretch of text.
    Spans leftSpans;
    Spans rightSpans;
    const int reach = lineHeight / 2;
    for (qsizetype r = g.first; r <= g.last; ++r) {
        bool left = false;
        bool right = false;
        for (const QRect &box : rows.at(r)) {
            if (isSpeck(box, lineHeight))
                continue;
            const bool isLeft = leftOf(box, g);
            (isLeft ? leftWidths : rightWidths) << box.width();
            (isLeft ? leftSpans : rightSpans) << std::pair(box.top() - reach, box.bottom() + 1 + reach);
            left = left || isLeft;
            right = right || !isLeft;
        }
        leftRows += left;
        rightRows += right;
        bothRows += left && right;
    }
    const bool divided = crossesDivider(g, rows, dividers);
    const int minSideRows = divided ? 1 : kMinSideRows;
    if (leftRows < minSideRows || rightRows < minSideRows || (!divided && g.rows() < kMinGutterRows))
        return false;
    // Text that takes turns on the two sides, like the messages of a chat, reads down the page.
    if (!divided && overlapLength(mergedSpans(leftSpans), mergedSpans(rightSpans)) < kSideBySideLines * lineHeight)
        return false;
    const bool aligned = bothRows >= kAlignedShare * leftRows && bothRows >= kAlignedShare * rightRows;
    const double longLine = kLongLineShare * lineHeight;
    const bool shortSide = medianWidth(leftWidths) < longLine || medianWidth(rightWidths) < longLine;
    return !(aligned && shortSide);
}

bool findGutter(const Rows &rows, const QList<QRect> &dividers, int lineHeight, Gutter *best)
{
    const int minWidth = std::max(2, int(kMinGutterShare * lineHeight));
    bool found = false;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QList<QRect> &row = rows.at(r);
        bool seen = false;
        int reached = 0;
        for (const QRect &box : row) {
            int left = 0;
            int right = 0;
            if (!gutterCore(box, lineHeight, &left, &right))
                continue;
            const int start = reached + 1;
            const int end = left;
            const bool gap = seen && end - start >= minWidth;
            reached = seen ? std::max(reached, right) : right;
            seen = true;
            if (!gap)
                continue;
            const Gutter g = growGutter(rows, r, start, end, minWidth, lineHeight);
            if (found && (g.rows() < best->rows() || (g.rows() == best->rows() && g.start >= best->start)))
                continue;
            if (separatesBlocks(g, rows, dividers, lineHeight)) {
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

void splitBlocks(const QList<QRect> &boxes, const QList<QRect> &dividers, int lineHeight, Rows *blocks)
{
    if (boxes.isEmpty())
        return;
    Rows rows = groupRapidBoxRows(boxes);
    for (QList<QRect> &row : rows)
        std::sort(row.begin(), row.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });

    Gutter g;
    if (boxes.size() < 2 || !findGutter(rows, dividers, lineHeight, &g)) {
        blocks->append(boxes);
        return;
    }
    QList<QRect> above;
    QList<QRect> left;
    QList<QRect> right;
    QList<QRect> below;
    appendRows(rows, 0, g.first, &above);
    for (qsizetype r = g.first; r <= g.last; ++r) {
        for (const QRect &box : rows.at(r))
            (leftOf(box, g) ? left : right).append(box);
    }
    appendRows(rows, g.last + 1, rows.size(), &below);
    for (const QList<QRect> *part : {&above, &left, &right, &below})
        splitBlocks(*part, dividers, lineHeight, blocks);
}

bool isStroke(const uchar *grey, int x)
{
    const int d1 = int(grey[x]) - grey[x - kStrokeOffset];
    const int d2 = int(grey[x]) - grey[x + kStrokeOffset];
    return (d1 > kStrokeContrast && d2 > kStrokeContrast) || (d1 < -kStrokeContrast && d2 < -kStrokeContrast);
}

} // namespace

QList<QList<QRect>> groupRapidBlocks(const QList<QRect> &boxes, const QList<QRect> &dividers)
{
    Rows blocks;
    if (!boxes.isEmpty())
        splitBlocks(boxes, dividers, medianHeight(boxes), &blocks);
    return blocks;
}

QList<QList<QRect>> orderRapidLines(const QList<QRect> &boxes, const QList<QRect> &dividers)
{
    Rows lines;
    for (const QList<QRect> &block : groupRapidBlocks(boxes, dividers)) {
        for (QList<QRect> &row : groupRapidBoxRows(block)) {
            std::sort(row.begin(), row.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
            lines.append(std::move(row));
        }
    }
    return lines;
}

QList<QRect> orderRapidBlocks(const QList<QRect> &boxes, const QList<QRect> &dividers)
{
    QList<QRect> order;
    order.reserve(boxes.size());
    for (const QList<QRect> &line : orderRapidLines(boxes, dividers))
        order.append(line);
    return order;
}

QList<QRect> findRapidDividers(const QImage &argb32)
{
    QList<QRect> dividers;
    if (argb32.width() <= 2 * kStrokeOffset || argb32.height() <= 0)
        return dividers;
    const int width = argb32.width();
    const int height = argb32.height();
    const int minLength = std::max(kMinDividerLength, height / 8);
    // Lines run down the page, so every other row shows them as well.
    std::vector<int> runStart(static_cast<size_t>(width), -1);
    std::vector<int> lastStroke(static_cast<size_t>(width), -1);
    std::vector<uchar> grey(static_cast<size_t>(width));
    const auto closeRun = [&](int x) {
        const int length = std::min(lastStroke[x] + kStrokeRowStep, height) - runStart[x];
        if (runStart[x] >= 0 && length >= minLength)
            dividers.append(QRect(x, runStart[x], 1, length));
        runStart[x] = -1;
    };
    for (int y = 0; y < height; y += kStrokeRowStep) {
        const QRgb *row = reinterpret_cast<const QRgb *>(argb32.constScanLine(y));
        for (int x = 0; x < width; ++x)
            grey[x] = uchar(qGray(row[x]));
        for (int x = kStrokeOffset; x < width - kStrokeOffset; ++x) {
            if (!isStroke(grey.data(), x))
                continue;
            if (runStart[x] >= 0 && y - lastStroke[x] > kStrokeRowStep * kStrokeBreak)
                closeRun(x);
            if (runStart[x] < 0)
                runStart[x] = y;
            lastStroke[x] = y;
        }
    }
    for (int x = kStrokeOffset; x < width - kStrokeOffset; ++x)
        closeRun(x);
    return dividers;
}

} // namespace kelopane::ocr_rapid
