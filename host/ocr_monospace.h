#pragma once

#include "plugin/provider_interfaces.h"

#include <QMap>

namespace kelopane::host {

// A block of lines set in one monospaced font, as code is: the advance of
// its character cells and the left edge of its leftmost line, in pixels.
struct OcrMonospacedBlock
{
    double pitch = 0.0;
    double left = 0.0;
};

// The monospaced block of each line that belongs to one, by line number.
// A block is a run of lines one below the other, overlapping across and a
// few line heights apart at most (blank lines between them), and it is
// monospaced when the widths of its words follow their character counts in
// one pitch, as only a fixed advance makes them. Lines of other blocks are
// not in the map.
QMap<int, OcrMonospacedBlock> ocrMonospacedBlocks(const QList<plugin::OcrToken> &tokens);

// How many cells of its block a line's left edge stands right of the block's.
int ocrIndentCells(const QList<plugin::OcrToken> &line, const OcrMonospacedBlock &block);

// The spaces the pitch puts between two neighbouring tokens of a monospaced
// line: the cells from one's start to the next one's, less the first one's
// characters; -1 where the first token's width does not fit its characters
// (a character misread or dropped), and the gap must decide.
int ocrPitchSpaces(const plugin::OcrToken &left, const plugin::OcrToken &right, double pitch);

} // namespace kelopane::host
