#include "layout/rules.h"

#include "engine/engine.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace kelopane::ocr_rapid {

namespace {

// Grey levels, of 255, by which a rule's pixel is darker or lighter than the
// paper kStrokeOffset pixels to either side of it, across the rule: the
// rules and borders of UI themes stand out by 28 to 40 levels only (a grey
// line on a dark page, a light grey border on an off-white one). Pinned by
// tst_rapid_blocks faintRules.
constexpr int kRuleContrast = 20;
// Grey levels by which a pixel in a box that may hold only a rule or a speck
// is ink, against the box's median grey or the page's: measured on grey
// beside their own paper, not against the page's colour as text ink is
// (rapidIsInk), as a rule is often a light grey on a white page.
constexpr int kStrokeContrast = 40;
// Pixels across a rule to the paper it is compared with, which finds rules
// up to 3 pixels thick.
constexpr int kStrokeOffset = 2;
// Pixels sampled apart along a line, and samples a line may miss before it ends.
constexpr int kStrokeStep = 2;
constexpr int kStrokeBreak = 2;
// Shortest rule, in pixels, longer than the strokes of the letters beside
// it; a vertical rule is also at least an eighth of the page's height, a
// horizontal one a sixteenth of its width. Pinned by tst_rapid_blocks
// dividers and ruleBoxes.
constexpr int kMinRuleLength = 48;
// Pixels by which a crossing rule may miss the line it crosses, and within
// which two rules are one, as the two edges of a 2-pixel rule are.
constexpr int kRuleReach = 3;
// Horizontal lines that cross a vertical line and make it a grid's.
constexpr int kGridCrossings = 2;
// Ink, in pixels per pixel of box height, that a box may hold beside the
// rules' pixels and still hold nothing but a rule: a speck or two.
constexpr double kRuleBoxInk = 0.5;
// Share of the median box height below which ink in both directions is a speck.
constexpr double kSpeckInk = 1.0 / 3.0;
// A box wider than this many median heights holds more than a speck.
constexpr int kSpeckBoxWidths = 2;

struct GreyPage
{
    int width = 0;
    int height = 0;
    std::vector<uchar> pixels;

    const uchar *at(int x, int y) const { return pixels.data() + size_t(y) * size_t(width) + size_t(x); }
};

GreyPage greyPage(const QImage &argb32)
{
    GreyPage page{argb32.width(), argb32.height(), {}};
    page.pixels.resize(size_t(page.width) * size_t(page.height));
    for (int y = 0; y < page.height; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(argb32.constScanLine(y));
        uchar *out = page.pixels.data() + size_t(y) * size_t(page.width);
        for (int x = 0; x < page.width; ++x)
            out[x] = uchar(qGray(row[x]));
    }
    return page;
}

// A pixel darker or lighter than both its neighbours kStrokeOffset away
// across the line, stride pixels apart in memory.
bool isStroke(const uchar *pixel, qsizetype stride)
{
    const int d1 = int(pixel[0]) - pixel[-kStrokeOffset * stride];
    const int d2 = int(pixel[0]) - pixel[kStrokeOffset * stride];
    return (d1 > kRuleContrast && d2 > kRuleContrast) || (d1 < -kRuleContrast && d2 < -kRuleContrast);
}

// Runs of stroke pixels along one lane, sampled kStrokeStep apart.
class RunTracker
{
public:
    RunTracker(int lanes, int extent, int minLength)
        : start(size_t(lanes), -1), last(size_t(lanes), -1), extent(extent), minLength(minLength)
    {
    }

    // A stroke at pos of lane; a run that missed too many samples ends first.
    template <typename Report>
    void hit(int lane, int pos, const Report &report)
    {
        if (start[lane] >= 0 && pos - last[lane] > kStrokeStep * kStrokeBreak)
            close(lane, report);
        if (start[lane] < 0)
            start[lane] = pos;
        last[lane] = pos;
    }

    template <typename Report>
    void close(int lane, const Report &report)
    {
        const int length = std::min(last[lane] + kStrokeStep, extent) - start[lane];
        if (start[lane] >= 0 && length >= minLength)
            report(lane, start[lane], length);
        start[lane] = -1;
    }

private:
    std::vector<int> start;
    std::vector<int> last;
    int extent = 0;
    int minLength = 0;
};

QList<QRect> verticalLines(const GreyPage &page)
{
    QList<QRect> lines;
    const auto report = [&lines](int x, int top, int length) { lines.append(QRect(x, top, 1, length)); };
    RunTracker runs(page.width, page.height, std::max(kMinRuleLength, page.height / 8));
    // Lines run down the page, so every other row shows them as well.
    for (int y = 0; y < page.height; y += kStrokeStep) {
        const uchar *row = page.at(0, y);
        for (int x = kStrokeOffset; x < page.width - kStrokeOffset; ++x) {
            if (isStroke(row + x, 1))
                runs.hit(x, y, report);
        }
    }
    for (int x = kStrokeOffset; x < page.width - kStrokeOffset; ++x)
        runs.close(x, report);
    return lines;
}

QList<QRect> horizontalLines(const GreyPage &page)
{
    QList<QRect> lines;
    const auto report = [&lines](int y, int left, int length) { lines.append(QRect(left, y, length, 1)); };
    RunTracker runs(page.height, page.width, std::max(kMinRuleLength, page.width / 16));
    // A line a pixel high shows in one row only, so every row is read.
    for (int y = kStrokeOffset; y < page.height - kStrokeOffset; ++y) {
        const uchar *row = page.at(0, y);
        for (int x = 0; x < page.width; x += kStrokeStep) {
            if (isStroke(row + x, page.width))
                runs.hit(y, x, report);
        }
        runs.close(y, report);
    }
    return lines;
}

bool crosses(const QRect &horizontal, const QRect &vertical)
{
    return horizontal.left() - kRuleReach <= vertical.left() && horizontal.right() + kRuleReach >= vertical.left()
        && horizontal.top() >= vertical.top() - kRuleReach && horizontal.top() <= vertical.bottom() + kRuleReach;
}

// Positions in order, those within kRuleReach of the one before left out.
QList<int> distinct(QList<int> positions)
{
    std::sort(positions.begin(), positions.end());
    QList<int> out;
    for (int p : std::as_const(positions)) {
        if (out.isEmpty() || p - out.last() > kRuleReach)
            out.append(p);
    }
    return out;
}

QList<int> tops(const QList<QRect> &rects)
{
    QList<int> out;
    for (const QRect &rect : rects)
        out.append(rect.top());
    return out;
}

void addToGrids(const QRect &vertical, const QList<QRect> &crossing, QList<RapidTableGrid> *grids)
{
    QRect rect = vertical;
    for (const QRect &h : crossing)
        rect |= h;
    const QRect reach = rect.adjusted(-kRuleReach, -kRuleReach, kRuleReach, kRuleReach);
    RapidTableGrid grid{rect, tops(crossing), {vertical.left()}};
    // Grids that share rules are one table.
    for (qsizetype i = grids->size() - 1; i >= 0; --i) {
        const RapidTableGrid &other = grids->at(i);
        if (!other.rect.intersects(reach))
            continue;
        grid.rect |= other.rect;
        grid.rows.append(other.rows);
        grid.columns.append(other.columns);
        grids->removeAt(i);
    }
    grid.rows = distinct(grid.rows);
    grid.columns = distinct(grid.columns);
    grids->append(grid);
}

} // namespace

RapidPageRules findRapidRules(const QImage &argb32)
{
    RapidPageRules rules;
    if (argb32.width() <= 2 * kStrokeOffset || argb32.height() <= 2 * kStrokeOffset)
        return rules;
    const GreyPage page = greyPage(argb32);
    const QList<QRect> verticals = verticalLines(page);
    const QList<QRect> horizontals = horizontalLines(page);
    for (const QRect &v : verticals) {
        QList<QRect> crossing;
        for (const QRect &h : horizontals) {
            if (crosses(h, v))
                crossing.append(h);
        }
        if (distinct(tops(crossing)).size() >= kGridCrossings)
            addToGrids(v, crossing, &rules.grids);
        else
            rules.dividers.append(v);
    }
    rules.lines = verticals + horizontals;
    return rules;
}

QList<QRect> findRapidDividers(const QImage &argb32)
{
    return findRapidRules(argb32).dividers;
}

void dropRapidRuleBoxes(const QImage &argb32, const QList<QRect> &rules, QList<QRect> *boxes)
{
    const QRect page = argb32.rect();
    const auto onlyRule = [&](const QRect &box) {
        QList<QRect> touching;
        for (const QRect &rule : rules) {
            if (rule.intersects(box))
                touching.append(rule.adjusted(-kRuleReach, -kRuleReach, kRuleReach, kRuleReach));
        }
        if (touching.isEmpty())
            return false;
        const QRect area = box.intersected(page);
        // Ink is what stands out from the box's lightest and darkest ends alike:
        // measured against the median grey, which in a box of rule and paper is paper.
        std::vector<uchar> greys;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QRgb *row = reinterpret_cast<const QRgb *>(argb32.constScanLine(y));
            for (int x = area.left(); x <= area.right(); ++x)
                greys.push_back(uchar(qGray(row[x])));
        }
        if (greys.empty())
            return false;
        const int paper = rapidMedian(greys);
        int ink = 0;
        const int limit = int(kRuleBoxInk * area.height());
        size_t i = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x, ++i) {
                if (std::abs(int(greys[i]) - paper) <= kStrokeContrast)
                    continue;
                const QPoint p(x, y);
                if (std::none_of(touching.cbegin(), touching.cend(), [&p](const QRect &r) { return r.contains(p); })
                    && ++ink > limit)
                    return false;
            }
        }
        return true;
    };
    boxes->removeIf(onlyRule);
}

QList<QRect> findRapidSpecks(const QImage &argb32, QRgb background, const QList<QRect> &boxes)
{
    QList<QRect> specks;
    if (boxes.isEmpty())
        return specks;
    QList<int> heights;
    for (const QRect &box : boxes)
        heights.append(box.height());
    const int lineHeight = rapidMedian(heights);
    const int paper = qGray(background);
    const double limit = kSpeckInk * lineHeight;
    for (const QRect &box : boxes) {
        const QRect area = box.intersected(argb32.rect());
        if (area.isEmpty() || area.width() > kSpeckBoxWidths * lineHeight)
            continue;
        QRect ink;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QRgb *row = reinterpret_cast<const QRgb *>(argb32.constScanLine(y));
            for (int x = area.left(); x <= area.right(); ++x) {
                if (std::abs(qGray(row[x]) - paper) > kStrokeContrast)
                    ink |= QRect(x, y, 1, 1);
            }
        }
        if (ink.width() < limit && ink.height() < limit)
            specks.append(box);
    }
    return specks;
}

} // namespace kelopane::ocr_rapid
