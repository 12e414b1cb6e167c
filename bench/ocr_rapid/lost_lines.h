#pragma once

#include "detect/det_model.h"
#include "plugin/provider_interfaces.h"

#include <QImage>
#include <QList>
#include <QRect>

// What a page's reading leaves out or reads twice, measured against
// detection's own map, so that a stage after detection that drops a line
// without an error shows in the benchmarks.
namespace bench_lost_lines {

// The text lines of the page's detection map at full resolution, in image
// pixels: the whole page within the detection cap, the stitched map of its
// tiles on a larger page, each line's region as detection expands it. Only
// lines whose ink is one band of text height, measured across the lines (on
// a page lying on its side, down it), are kept: not bullets, rules or
// specks, not pictures (nor an icon whose ink fills its rectangle), nor boxes
// over several lines, nor pieces of a larger glyph whose ink runs on through
// the box (a drop cap's stem).
QList<QRect> mapTextLines(kelopane::ocr_rapid::RapidDetModel *detector, const QImage &image);

// The map lines that no token ends up in: no token's box meets the line with
// the middle of its height inside the line's rows, nor, for a bit of a glyph
// or two, holds the line's rows within its own (on a page whose lines run
// down it, the same across their columns).
QList<QRect> lostLines(const QList<QRect> &mapLines, const QList<kelopane::plugin::OcrToken> &tokens);

// Tokens whose box, with their line turned level, starts inside the box of
// the token before them on their line or lies within it, beside it on the
// same rows: the same ink read twice. A token of a table cell's second line,
// which the row reads after the cell's first, stands below the one before.
int tokensOverTheOneBefore(const QList<kelopane::plugin::OcrToken> &tokens);

} // namespace bench_lost_lines
