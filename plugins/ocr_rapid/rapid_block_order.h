#pragma once

#include <QImage>
#include <QList>
#include <QRect>

namespace kelopane::ocr_rapid {

// Splits the boxes into blocks in reading order. A block boundary is a
// vertical gutter: a band at least half a line height wide that no box of
// several consecutive rows enters, with boxes on both sides in at least two of
// them and text standing on both sides over at least three line heights; a
// divider line running through the band makes one row on each side enough.
// Of all gutters the one that holds over the most rows splits first: the rows
// above it, the boxes on its left, those on its right and the rows below it
// are then split the same way, in that order. A gutter between short boxes
// that stand in the same rows on both sides is a table's or a form's and
// splits nothing.
QList<QList<QRect>> groupRapidBlocks(const QList<QRect> &boxes, const QList<QRect> &dividers = {});

// The lines of the page in the order they are read: block by block, each
// block's rows top to bottom, each line's boxes left to right. A line never
// holds boxes of two blocks, even where they stand at the same height.
QList<QList<QRect>> orderRapidLines(const QList<QRect> &boxes, const QList<QRect> &dividers = {});

// The boxes in the order they are read: the lines of orderRapidLines one
// after the other.
QList<QRect> orderRapidBlocks(const QList<QRect> &boxes, const QList<QRect> &dividers = {});

// Thin vertical lines drawn on an ARGB32 (or RGB32) page, at least an eighth
// of its height and 48 pixels long, one rectangle per line.
QList<QRect> findRapidDividers(const QImage &argb32);

} // namespace kelopane::ocr_rapid
