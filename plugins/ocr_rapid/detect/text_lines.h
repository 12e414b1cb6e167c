#pragma once

#include "detect/det_model.h"
#include "detect/sparse_map.h"

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QSizeF>

namespace kelopane::ocr_rapid {

// A line at least this many times as long as thick has an axis to turn by,
// and is found tilted when it is; a rounder one reads from its upright box.
inline constexpr double kRapidMinTiltElongation = 2.0;

// A detected line of text: a rectangle of size (along the line, across it)
// turned by angle degrees about its centre, clockwise on screen, and box, the
// axis-aligned rectangle that encloses it. Level lines have angle 0 and the
// box detection gives them.
struct RapidTextLine
{
    QPointF center;
    QSizeF size;
    double angle = 0.0;
    QRect box;
};

// The four corners of the line's rectangle.
QPolygonF rapidTextLinePolygon(const RapidTextLine &line);

// True when point lies inside the line's rectangle.
bool rapidTextLineContains(const RapidTextLine &line, const QPointF &point);

// The lines of a probability map, scaled by scaleX and scaleY into a page of
// pageSize. Regions are filtered and expanded as detection does; a region
// whose principal axis leans so far that its box would take in more than half
// a line height of its neighbours becomes a turned rectangle.
QList<RapidTextLine> rapidTextLines(const RapidDetMap &map, double scaleX, double scaleY, const QSize &pageSize);
// The same lines of a page's map kept sparse, at the page's own scale.
QList<RapidTextLine> rapidTextLines(const RapidSparseDetMap &map, const QSize &pageSize);

// One list from the lines of the full-resolution tiles and those of the whole
// page at reduced resolution. Tiles see small text better, so a whole-page
// line gives way to any tile line it meets, unless it is at least
// largeThickness across: then it is text too large for a tile and replaces the
// tile lines whose centres it covers, unless the tile lines that a tile sees
// whole (less than largeThickness across) cover half of it or more, counted by
// the part of each that lies over it (they are then the same line seen well
// by the tiles, the lines of a paragraph that the reduced page blurred into
// one, or lines of small type whose starts it blurred into one fragment, which
// they run on past). A tile line that a kept
// whole-page line overlaps on the same text line is taken into it, never
// kept beside it; so is a lower piece whose ink, past its own expansion, the
// box of a taller line of its text line reaches (a bit of a letter or two
// that the full-resolution map leaves beside a line of large type, between
// that line and another of its text line; a bullet before a line stays), and
// a bit of a letter that lies within a tilted line's rectangle, which the line
// is lengthened over.
QList<RapidTextLine> mergeRapidTextLines(const QList<RapidTextLine> &tileLines,
                                         const QList<RapidTextLine> &wholeLines, double largeThickness);

} // namespace kelopane::ocr_rapid
