#pragma once

#include "layout/rules.h"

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
//
// A box well below a line's height and width, or one of the boxes named as
// specks, closes no gutter and is read with the side of the gutter on which
// it stands. A line of prose may reach a line height into a gutter, and so
// may the pieces of a column's line towards the column beside it. A gutter runs on through rows where
// boxes stand in it with a clear gap to boxes on both sides, as a caption
// between two columns narrowed around a picture does; those boxes make a
// block read between the two sides. Such boxes that are a column themselves
// (lines sharing a left edge and a width) hold it open over a few rows only.
// A gap inside a column that runs on above and below it, with the lines
// beside it flush with the column's edges and no column of their own, is
// justified text's word spaces lined up and splits nothing.
QList<QList<QRect>> groupRapidBlocks(const QList<QRect> &boxes, const QList<QRect> &dividers = {},
                                     const QList<QRect> &specks = {});

// The lines of the page in the order they are read: block by block, each
// block's rows top to bottom, each line's boxes left to right. A line never
// holds boxes of two blocks, even where they stand at the same height. The
// boxes within a table's grid are read where the table stands, row by row
// between its horizontal rules, empty cells and all.
QList<QList<QRect>> orderRapidLines(const QList<QRect> &boxes, const QList<QRect> &dividers = {},
                                    const QList<RapidTableGrid> &grids = {}, const QList<QRect> &specks = {});

// The boxes in the order they are read: the lines of orderRapidLines one
// after the other.
QList<QRect> orderRapidBlocks(const QList<QRect> &boxes, const QList<QRect> &dividers = {});

} // namespace kelopane::ocr_rapid
