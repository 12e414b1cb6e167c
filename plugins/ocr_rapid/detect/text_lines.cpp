#include "detect/text_lines.h"

#include "engine/engine.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace kelopane::ocr_rapid {

namespace {

// A region whose principal axis is turned further than this, in degrees, is
// read from its upright box: it is a turned line, not a tilted one. Pinned by
// tst_rapid_text_lines lineOrientation "-10 degrees".
constexpr double kMaxTiltDegrees = 45.0;
// A region stays level unless its tilt lifts one end over the other by this
// share of its thickness. Pinned by tst_rapid_text_lines lineOrientation "a
// quarter of a degree stays level" and "1.5 degrees".
constexpr double kMaxLevelDrift = 0.5;
// A large whole-page line gives way to the tile lines over it only where
// those a tile sees whole cover at least this share of its area: a blurred
// paragraph, or the starts of a few lines of small type blurred into one
// fragment, not a headline the tiles found in fragments, however much of it
// the fragments fill (they can leave out a letter that is a bare stroke to a
// tile). Pinned by tst_rapid_text_lines merge "a blurred paragraph gives way
// to its lines", "the blurred starts of small lines give way to the lines"
// and "a headline keeps its line over the pieces that fill it".
constexpr double kMaxCoveredShare = 0.5;
// Pieces of one text line cut at a tile seam differ in height at most as
// letters without ascenders from capitals do (about 0.7 of it, as a share of
// the taller piece's height); a hyphen or a dash beside a line's end is far
// lower, and taking its expanded box in would push the line into a gutter.
// Pinned by tst_rapid_text_lines merge "pieces of a headline over a seam are
// one line" and "a mark beside a line's end stays its own".
constexpr double kMinSeamHeightShare = 0.6;
// A bit of a letter or two that the full-resolution map leaves beside a line
// is at most this many times as long as the line is high; the next line of
// text inside the box of a drop cap and its first line, which the drop-cap
// stage parts, is far longer. Pinned by tst_rapid_text_lines merge "bits of
// letters go into the line holding their ink" and "the line below a drop
// cap's stays its own".
constexpr double kMaxBitLength = 2.0;
constexpr double kPi = 3.14159265358979323846;

struct Moments
{
    double meanX = 0.0;
    double meanY = 0.0;
    double angle = 0.0; // radians, of the principal axis
};

// The pixels of one region, as map indices.
struct RegionSpan
{
    const int *first = nullptr;
    const int *last = nullptr;
    int width = 1;
};

RegionSpan regionSpan(const RapidDetRegionPixels &pixels, qsizetype region, int width)
{
    const int *data = pixels.pixels.data();
    return {data + pixels.starts[size_t(region)], data + pixels.starts[size_t(region) + 1], width};
}

// Sums of whole coordinates and their products stay exact in double for any
// map ONNX Runtime can hold, so they do not depend on the pixels' order.
Moments regionMoments(const RegionSpan &span)
{
    double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
    qint64 n = 0;
    for (const int *p = span.first; p != span.last; ++p) {
        const int y = *p / span.width;
        const int x = *p - y * span.width;
        sx += x;
        sy += y;
        sxx += double(x) * x;
        syy += double(y) * y;
        sxy += double(x) * y;
        ++n;
    }
    Moments m;
    m.meanX = sx / double(n);
    m.meanY = sy / double(n);
    const double cxx = sxx / double(n) - m.meanX * m.meanX;
    const double cyy = syy / double(n) - m.meanY * m.meanY;
    const double cxy = sxy / double(n) - m.meanX * m.meanY;
    m.angle = 0.5 * std::atan2(2.0 * cxy, cxx - cyy);
    return m;
}

// The region as a turned rectangle in page pixels, or false when it reads
// well enough from its axis-aligned box.
bool tiltedLine(const RegionSpan &span, double scaleX, double scaleY, RapidTextLine *line)
{
    const Moments m = regionMoments(span);
    if (std::abs(m.angle) > kMaxTiltDegrees * kPi / 180.0)
        return false;
    const double c = std::cos(m.angle);
    const double s = std::sin(m.angle);
    double uMin = std::numeric_limits<double>::max(), uMax = -uMin, vMin = uMin, vMax = -uMin;
    for (const int *p = span.first; p != span.last; ++p) {
        const int y = *p / span.width;
        const int x = *p - y * span.width;
        const double u = (x - m.meanX) * c + (y - m.meanY) * s;
        const double v = -(x - m.meanX) * s + (y - m.meanY) * c;
        uMin = std::min(uMin, u);
        uMax = std::max(uMax, u);
        vMin = std::min(vMin, v);
        vMax = std::max(vMax, v);
    }
    const double length = uMax - uMin + 1.0;
    const double thickness = vMax - vMin + 1.0;
    if (length < kRapidMinTiltElongation * thickness || length * std::abs(s) < kMaxLevelDrift * thickness)
        return false;

    const double d = rapidUnclipDistance(length, thickness);
    const double uMid = (uMin + uMax) / 2.0;
    const double vMid = (vMin + vMax) / 2.0;
    const double mapX = m.meanX + 0.5 + uMid * c - vMid * s;
    const double mapY = m.meanY + 0.5 + uMid * s + vMid * c;
    line->center = QPointF(mapX * scaleX, mapY * scaleY);
    line->size = QSizeF((length + 2.0 * d) * std::hypot(c * scaleX, s * scaleY),
                        (thickness + 2.0 * d) * std::hypot(s * scaleX, c * scaleY));
    line->angle = std::atan2(s * scaleY, c * scaleX) * 180.0 / kPi;
    return true;
}

double thickness(const RapidTextLine &line)
{
    return line.size.height();
}

double area(const RapidTextLine &line)
{
    return line.size.width() * line.size.height();
}

double polygonArea(const QPolygonF &polygon)
{
    double twice = 0.0;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF &a = polygon.at(i);
        const QPointF &b = polygon.at((i + 1) % polygon.size());
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(twice) / 2.0;
}

// The part of a tile line that lies over a whole-page line. A line of small
// type covers the fragment the reduced page blurred from its start and the
// starts of its neighbours, although it runs on far past it and its centre
// lies outside.
double overlapArea(const RapidTextLine &whole, const RapidTextLine &tile)
{
    if (!whole.box.intersects(tile.box))
        return 0.0;
    if (whole.angle == 0.0 && tile.angle == 0.0) {
        const QRectF common = QRectF(whole.box).intersected(QRectF(tile.box));
        return common.width() * common.height();
    }
    return polygonArea(rapidTextLinePolygon(whole).intersected(rapidTextLinePolygon(tile)));
}

// The area of a large whole-page line that the tile lines a tile sees whole
// cover.
double coveredArea(const RapidTextLine &whole, const QList<RapidTextLine> &tileLines, double largeThickness)
{
    double covered = 0.0;
    for (const RapidTextLine &tile : tileLines) {
        if (std::min(tile.size.width(), tile.size.height()) < largeThickness)
            covered += overlapArea(whole, tile);
    }
    return covered;
}

} // namespace

QPolygonF rapidTextLinePolygon(const RapidTextLine &line)
{
    const QRectF upright(-line.size.width() / 2.0, -line.size.height() / 2.0, line.size.width(), line.size.height());
    return QTransform().translate(line.center.x(), line.center.y()).rotate(line.angle).map(QPolygonF(upright));
}

bool rapidTextLineContains(const RapidTextLine &line, const QPointF &point)
{
    const QPointF local = QTransform().rotate(-line.angle).map(point - line.center);
    return std::abs(local.x()) <= line.size.width() / 2.0 && std::abs(local.y()) <= line.size.height() / 2.0;
}

namespace {

QList<RapidTextLine> linesOfRegions(const QList<RapidDetRegion> &regions, const RapidDetRegionPixels &pixels,
                                    int mapWidth, double scaleX, double scaleY, const QSize &pageSize)
{
    const QRect page(QPoint(0, 0), pageSize);
    QList<RapidTextLine> lines;
    for (int label = 0; label < regions.size(); ++label) {
        RapidTextLine line;
        if (!rapidDetRegionBox(regions[label], scaleX, scaleY, pageSize, &line.box))
            continue;
        if (tiltedLine(regionSpan(pixels, label, mapWidth), scaleX, scaleY, &line)) {
            line.box = rapidTextLinePolygon(line).boundingRect().toAlignedRect().intersected(page);
        } else {
            line.center = QRectF(line.box).center();
            line.size = QSizeF(line.box.size());
        }
        lines.append(line);
    }
    return lines;
}

} // namespace

QList<RapidTextLine> rapidTextLines(const RapidDetMap &map, double scaleX, double scaleY, const QSize &pageSize)
{
    RapidDetRegionPixels pixels;
    const QList<RapidDetRegion> regions = extractRapidDetRegions(map.values.constData(), map.width, map.height, &pixels);
    return linesOfRegions(regions, pixels, map.width, scaleX, scaleY, pageSize);
}

QList<RapidTextLine> rapidTextLines(const RapidSparseDetMap &map, const QSize &pageSize)
{
    RapidDetRegionPixels pixels;
    const QList<RapidDetRegion> regions = extractRapidDetRegions(map, &pixels);
    return linesOfRegions(regions, pixels, map.width(), 1.0, 1.0, pageSize);
}

namespace {

// A tile line that overlaps a kept whole-page line on the same text line
// (its centre within the line's height) is ink at the line's end that the
// reduced page left out: a level line is widened to take it in, a turned one
// keeps its own extent. The tile line is dropped either way, so that its ink
// is never read a second time as a token of its own.
bool overSameLine(const RapidTextLine &line, const RapidTextLine &piece)
{
    const double cy = piece.box.center().y();
    return piece.box.intersects(line.box) && cy >= line.box.top() && cy <= line.box.bottom();
}

void widen(RapidTextLine *line, const RapidTextLine &piece)
{
    line->box = line->box.united(piece.box);
    line->center = QRectF(line->box).center();
    line->size = QSizeF(line->box.size());
}

RapidTextLine takeInPieces(RapidTextLine whole, const QList<RapidTextLine> &tileLines, std::vector<bool> *replaced)
{
    for (qsizetype i = 0; i < tileLines.size(); ++i) {
        const RapidTextLine &tile = tileLines.at(i);
        if ((*replaced)[size_t(i)] || !overSameLine(whole, tile))
            continue;
        (*replaced)[size_t(i)] = true;
        if (whole.angle == 0.0)
            widen(&whole, tile);
    }
    return whole;
}

bool similarHeight(const RapidTextLine &a, const RapidTextLine &b)
{
    const int lower = std::min(a.box.height(), b.box.height());
    const int higher = std::max(a.box.height(), b.box.height());
    return lower > kMinSeamHeightShare * higher;
}

// How far detection's expansion can have grown a box past its ink on each
// side: the unclip distance of a core of length l and thickness t,
// l * t * ratio / (2 (l + t)), is under ratio / 2 of the core's thinner side,
// so under ratio / (2 (1 + ratio)) of the box's height and under half its
// width.
double expansionBound(const QRect &box)
{
    const double heightShare = kRapidUnclipRatio / (2.0 * (1.0 + kRapidUnclipRatio));
    return std::min(heightShare * box.height(), box.width() / 2.0);
}

int depthAlongLine(const QRect &line, const QRect &piece)
{
    return std::min(line.right(), piece.right()) - std::max(line.left(), piece.left()) + 1;
}

// The line's box reaches past the expansion of a bit lower than the line
// into its ink on their text line, so the line's crop holds that ink
// already. At full resolution the map of large type on a scan breaks into
// the words' lines and bits of letters beside them, far lower than the lines
// ("this" and the stem of its "t" read again as "1this"); a hyphen beside a
// line's end only touches the line's box with its own expansion.
bool holdsInk(const RapidTextLine &line, const RapidTextLine &piece)
{
    return line.box.height() > piece.box.height() && piece.box.width() <= kMaxBitLength * line.box.height()
           && overSameLine(line, piece)
           && depthAlongLine(line.box, piece.box) > expansionBound(piece.box);
}

bool onTextLineOf(const RapidTextLine &line, const RapidTextLine &piece)
{
    const double cy = piece.box.center().y();
    return line.angle == 0.0 && cy >= line.box.top() && cy <= line.box.bottom();
}

// A bit that sticks out of the line holding its ink lies between that line
// and another of their text line: a bullet before a line's start or a mark
// after its end has no line beyond it, and the line's crop takes in its edge
// only. Pinned by tst_rapid_text_lines merge "a bullet before a line's start
// stays its own".
bool betweenLines(const QList<RapidTextLine> &lines, const RapidTextLine &line, const RapidTextLine &piece)
{
    const bool outBefore = piece.box.left() < line.box.left();
    const bool outAfter = piece.box.right() > line.box.right();
    bool before = !outBefore, after = !outAfter;
    for (const RapidTextLine &other : lines) {
        if (!onTextLineOf(other, piece))
            continue;
        before = before || other.box.right() < line.box.left();
        after = after || other.box.left() > line.box.right();
    }
    return before && after;
}

bool takesInBit(const QList<RapidTextLine> &lines, const RapidTextLine &line, const RapidTextLine &piece)
{
    return holdsInk(line, piece) && betweenLines(lines, line, piece);
}

// A bit of a letter that the full-resolution map leaves at a tilted line,
// within the line's rectangle: the line's crop holds its ink already (the
// top of the "f" that opens "functions" on a page scanned a degree askew,
// read again as "1").
bool tiltedLineHoldsBit(const RapidTextLine &line, const RapidTextLine &piece)
{
    return line.angle != 0.0 && piece.angle == 0.0 && piece.box.height() < thickness(line)
           && piece.box.width() <= kMaxBitLength * thickness(line)
           && rapidTextLineContains(line, QRectF(piece.box).center());
}

// The tilted line lengthened along its axis over all of box.
void lengthenOver(RapidTextLine *line, const QRect &box)
{
    const double radians = line->angle * kPi / 180.0;
    const QPointF axis(std::cos(radians), std::sin(radians));
    double from = -line->size.width() / 2.0, to = line->size.width() / 2.0;
    for (const QPointF &corner : QPolygonF(QRectF(box))) {
        const QPointF d = corner - line->center;
        const double along = d.x() * axis.x() + d.y() * axis.y();
        from = std::min(from, along);
        to = std::max(to, along);
    }
    line->center += axis * ((from + to) / 2.0);
    line->size.setWidth(to - from);
    line->box = rapidTextLinePolygon(*line).boundingRect().toAlignedRect();
}

// Text taller than a tile's context comes out of the tiles in pieces whose
// boxes overlap at the seam ("Ann" and "nua" of "Annual"); level pieces of
// one text line that overlap, of about the same height, become one line, as
// do a line and a lower piece whose ink it holds, level or tilted.
void joinOverlappingPieces(QList<RapidTextLine> *lines)
{
    for (qsizetype i = 0; i < lines->size(); ++i) {
        for (qsizetype j = i + 1; j < lines->size();) {
            RapidTextLine &line = (*lines)[i];
            const RapidTextLine &piece = lines->at(j);
            const bool seamPieces = similarHeight(line, piece) && overSameLine(line, piece) && overSameLine(piece, line);
            if (line.angle == 0.0 && piece.angle == 0.0
                && (seamPieces || takesInBit(*lines, line, piece) || takesInBit(*lines, piece, line))) {
                widen(&line, piece);
                lines->removeAt(j);
                j = i + 1;
            } else if (tiltedLineHoldsBit(line, piece) || tiltedLineHoldsBit(piece, line)) {
                if (line.angle == 0.0)
                    std::swap(line, (*lines)[j]);
                lengthenOver(&line, lines->at(j).box);
                lines->removeAt(j);
                j = i + 1;
            } else {
                ++j;
            }
        }
    }
}

} // namespace

QList<RapidTextLine> mergeRapidTextLines(const QList<RapidTextLine> &tileLines,
                                         const QList<RapidTextLine> &wholeLines, double largeThickness)
{
    QList<RapidTextLine> merged;
    std::vector<bool> replaced(size_t(tileLines.size()), false);
    for (const RapidTextLine &whole : wholeLines) {
        bool meets = false;
        QList<qsizetype> covered;
        for (qsizetype i = 0; i < tileLines.size(); ++i) {
            const RapidTextLine &tile = tileLines.at(i);
            meets = meets || tile.box.intersects(whole.box);
            if (rapidTextLineContains(whole, tile.center))
                covered.append(i);
        }
        const bool large = thickness(whole) >= largeThickness
                           && coveredArea(whole, tileLines, largeThickness) < kMaxCoveredShare * area(whole);
        if (meets && !large)
            continue;
        for (const qsizetype i : std::as_const(covered))
            replaced[size_t(i)] = true;
        merged.append(takeInPieces(whole, tileLines, &replaced));
    }
    for (qsizetype i = 0; i < tileLines.size(); ++i) {
        if (!replaced[size_t(i)])
            merged.append(tileLines.at(i));
    }
    joinOverlappingPieces(&merged);
    return merged;
}

} // namespace kelopane::ocr_rapid
