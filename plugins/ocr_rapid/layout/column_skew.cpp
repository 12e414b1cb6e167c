#include "layout/column_skew.h"

#include "engine/ink.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace kelopane::ocr_rapid {

namespace {

// A box is a text line's (or its first piece's) when its height is within
// this share range of the median height: not a headline, not a speck.
constexpr double kMinLineShare = 0.6;
constexpr double kMaxLineShare = 1.6;
// Consecutive lines of a column start within this share of a line height of
// each other: a tilt of a few degrees moves a left edge less than that from
// one line to the next, and an indented paragraph start lies further in.
constexpr double kEdgeShare = 0.25;
// Line heights from one line of a column to the next at most; a heading's or
// a picture's gap is wider, and the column starts anew below it.
constexpr double kMaxLineGap = 3.0;
// A column that measures the tilt holds at least this many lines.
constexpr int kMinColumnLines = 8;
// The columns of a page run about as far down it as the longest; edges of
// pieces of lines that happen to line up over a few lines run shorter.
constexpr double kColumnLengthShare = 0.5;
// Columns that must drift the same way, and the share of all long columns
// they must be: a lone drifting edge may be a list's staircase of indents.
constexpr int kMinColumns = 2;
constexpr double kAgreeingShare = 0.75;
// Tilts below this, in degrees, move a column's edge less than a glyph's side
// bearing over a page; detection finds lines tilted by more than this as
// tilted lines itself.
constexpr double kMinSkewDegrees = 0.3;
constexpr double kMaxSkewDegrees = 5.0;
constexpr double kPi = 3.14159265358979323846;

struct EdgeChain
{
    QList<QPointF> edges; // (left edge, centre y), top to bottom
};

double centerY(const QRect &box)
{
    return (box.top() + box.bottom()) / 2.0;
}

QList<EdgeChain> leftEdgeChains(const QList<QRect> &boxes, double lineHeight)
{
    QList<QRect> lines;
    for (const QRect &box : boxes) {
        if (box.height() >= kMinLineShare * lineHeight && box.height() <= kMaxLineShare * lineHeight)
            lines.append(box);
    }
    std::sort(lines.begin(), lines.end(), [](const QRect &a, const QRect &b) {
        return a.top() < b.top() || (a.top() == b.top() && a.left() < b.left());
    });
    QList<EdgeChain> chains;
    const double tolerance = kEdgeShare * lineHeight;
    for (const QRect &box : std::as_const(lines)) {
        const double y = centerY(box);
        qsizetype best = -1;
        double bestOffset = tolerance;
        for (qsizetype c = 0; c < chains.size(); ++c) {
            const QPointF &last = chains.at(c).edges.last();
            const double gap = y - last.y();
            const double offset = std::abs(box.left() - last.x());
            if (gap >= lineHeight / 2.0 && gap <= kMaxLineGap * lineHeight && offset <= bestOffset) {
                best = c;
                bestOffset = offset;
            }
        }
        if (best < 0)
            chains.append(EdgeChain{{QPointF(box.left(), y)}});
        else
            chains[best].edges.append(QPointF(box.left(), y));
    }
    return chains;
}

// Sideways drift per pixel down: the median slope between each line of the
// upper half and its partner half the column further down, which side
// bearings of single lines hardly move.
double chainDrift(const EdgeChain &chain)
{
    const qsizetype half = chain.edges.size() / 2;
    QList<double> slopes;
    for (qsizetype i = 0; i < half; ++i) {
        const QPointF &a = chain.edges.at(i);
        const QPointF &b = chain.edges.at(i + half);
        slopes.append((b.x() - a.x()) / (b.y() - a.y()));
    }
    return rapidMedian(slopes);
}

double degreesOfDrift(double drift)
{
    // A clockwise tilt moves the start of a lower line to the left.
    return -std::atan(drift) * 180.0 / kPi;
}

} // namespace

double rapidColumnSkew(const QList<QRect> &boxes)
{
    if (boxes.isEmpty())
        return 0.0;
    QList<int> heights;
    for (const QRect &box : boxes)
        heights.append(box.height());
    const double lineHeight = rapidMedian(heights);
    const QList<EdgeChain> chains = leftEdgeChains(boxes, lineHeight);
    qsizetype longest = 0;
    for (const EdgeChain &chain : chains)
        longest = std::max(longest, chain.edges.size());
    QList<double> tilts;
    for (const EdgeChain &chain : chains) {
        if (chain.edges.size() >= kMinColumnLines && chain.edges.size() >= kColumnLengthShare * longest)
            tilts.append(degreesOfDrift(chainDrift(chain)));
    }
    if (tilts.size() < kMinColumns)
        return 0.0;
    const double tilt = rapidMedian(tilts);
    if (std::abs(tilt) < kMinSkewDegrees || std::abs(tilt) > kMaxSkewDegrees)
        return 0.0;
    const auto agreeing = std::count_if(tilts.cbegin(), tilts.cend(), [tilt](double t) {
        return t * tilt > 0.0 && std::abs(t) >= kMinSkewDegrees;
    });
    if (agreeing < kMinColumns || agreeing < kAgreeingShare * tilts.size())
        return 0.0;
    return tilt;
}

QRect rapidDeskewedBox(const QRect &box, double degrees, const QPointF &pivot)
{
    const QTransform back = QTransform().translate(pivot.x(), pivot.y()).rotate(-degrees).translate(-pivot.x(), -pivot.y());
    const QPointF center = back.map(QRectF(box).center());
    const double slope = std::abs(std::tan(degrees * kPi / 180.0));
    double width = box.width();
    double height = box.height();
    if (width >= height)
        height = std::max(height / 2.0, height - width * slope);
    else
        width = std::max(width / 2.0, width - height * slope);
    return QRectF(center.x() - width / 2.0, center.y() - height / 2.0, width, height).toAlignedRect();
}

} // namespace kelopane::ocr_rapid
