#pragma once

#include <QImage>
#include <QList>
#include <QRect>

namespace kelopane::ocr_rapid {

// A ruled table: the rectangle its rules enclose, the heights of its
// horizontal rules and the positions of its vertical rules, each in order.
struct RapidTableGrid
{
    QRect rect;
    QList<int> rows;
    QList<int> columns;
};

// The thin lines drawn on a page, one rectangle per line. A vertical line
// that two or more horizontal lines cross is part of a table's grid; the
// other vertical lines divide panes.
struct RapidPageRules
{
    QList<QRect> lines;
    QList<QRect> dividers;
    QList<RapidTableGrid> grids;
};

// The rules of an ARGB32 (or RGB32) page: vertical lines at least an eighth
// of its height and 48 pixels long, horizontal lines at least a sixteenth of
// its width and 48 pixels long.
RapidPageRules findRapidRules(const QImage &argb32);

// The vertical lines of findRapidRules that divide panes.
QList<QRect> findRapidDividers(const QImage &argb32);

// Drops the boxes that touch a rule and hold next to no ink but the rule's:
// a grid line that detection took for text.
void dropRapidRuleBoxes(const QImage &argb32, const QList<QRect> &rules, QList<QRect> *boxes);

// The boxes whose ink, told from the background by contrast, is a speck: less
// than a third of the boxes' median height in both directions.
QList<QRect> findRapidSpecks(const QImage &argb32, QRgb background, const QList<QRect> &boxes);

} // namespace kelopane::ocr_rapid
