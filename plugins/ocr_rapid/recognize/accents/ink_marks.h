#pragma once

#include "recognize/accents/alphabets.h"

#include <QImage>
#include <QList>
#include <QRect>

namespace kelopane::ocr_rapid {

// A line crop's ink as 8-connected blobs: a mark apart from its letter is a
// blob of its own, one touching it is part of the letter's.
struct RapidInkBlobs
{
    int width = 0;
    int height = 0;
    QList<int> labels; // per pixel, row by row: the blob's index, -1 for background
    QList<QRect> boxes;
};
RapidInkBlobs rapidInkBlobs(const QImage &crop);

// The first row of column x in a blob that reaches down to the baseline, a
// letter's body rather than a mark above it; -1 where there is none.
int rapidBodyTop(const RapidInkBlobs &blobs, int baseline, int x);

// The rows a line's letters stand on and reach to: the baseline, the top of
// its lower-case letters without ascenders (x, o, n) and of its capitals.
struct RapidLetterRows
{
    int baseline = -1;
    int xTop = -1;
    int capTop = -1;
    int xHeight() const { return baseline - xTop + 1; }
};

// What the ink in one letter's columns shows beyond its body.
struct RapidMarkSighting
{
    // Ink in the columns that reaches down into the x-height band.
    bool body = false;
    // The highest row of that ink, -1 without it.
    int bodyTop = -1;
    // Ink above the letter's body and apart from it.
    bool above = false;
    // The body reaches clearly above the top of the letter's kind: a mark
    // that touches it.
    bool raised = false;
    // Ink under the baseline, which the letter itself does not reach to.
    bool below = false;
    // Ink under the baseline too shallow to tell a mark from the letter's
    // own overshoot.
    bool faintlyBelow = false;
    // Closed counters of the body: a bar through o parts its one in two.
    int holes = 0;
    // The mark above as its ink draws it, when the shape is clear.
    QList<RapidMark> shapes;
};

// How many blobs that reach down into the x-height band have their middle in
// columns [left, right]: about one a letter.
int rapidBodiesIn(const RapidInkBlobs &blobs, const RapidLetterRows &rows, int left, int right);

// The letter read as `letter` over crop columns [left, right].
RapidMarkSighting rapidSightMarks(const RapidInkBlobs &blobs, const RapidLetterRows &rows, int left, int right,
                                  QChar letter);

} // namespace kelopane::ocr_rapid
