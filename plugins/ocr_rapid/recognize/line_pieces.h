#pragma once

#include "recognize/rec_result.h"

#include <QColor>
#include <QImage>
#include <QList>

#include <functional>

namespace kelopane::ocr_rapid {

// A slice of a line crop, in crop columns. A piece that starts before the
// previous one ends overlaps it; wordGapBefore tells that the cut in front of
// it lies in a gap as wide as a space between words.
struct RapidLinePiece
{
    int left = 0;
    int width = 0;
    bool wordGapBefore = false;
};

// Widest crop, in crop pixels, that recognition reads without squeezing it
// below its trained character width.
int rapidMaxPieceWidth(int cropHeight);

// Per channel median of an ARGB32 crop, its background where text covers
// less than half.
QColor rapidCropBackground(const QImage &argb);

// The ink of a line crop, any pixel that differs clearly from the crop's
// background (its median grey level), measured in one pass.
struct RapidLineInk
{
    QList<bool> columns;   // true for each column of the crop that holds ink
    int height = 0;        // of the rows that hold ink, 0 for a crop without ink
    QList<int> bottoms;    // last row with ink in each column, -1 where it has none
    QList<int> tops;       // first row with ink in each column, -1 where it has none
};
RapidLineInk rapidLineInk(const QImage &crop);

// The row the line's letters stand on: the median of the columns' last ink
// rows, since descenders end lower but on few columns; -1 without ink.
int rapidInkBaseline(const RapidLineInk &ink);

// The columns that hold ink at or above the baseline. A descender that
// reaches under its neighbour (the hook of J, the tail of y) closes the
// ink-free columns of the space before it, but not these.
QList<bool> rapidBodyInkColumns(const RapidLineInk &ink);

// A space between words leaves at least this share of a line's ink height
// free of ink (5 px for 16 px ink); the gaps between the letters of normally
// set text are 0 to 2 px there. Pinned by tst_rapid_ink_spaces "gap just
// under a word space stays".
inline constexpr double kRapidWordGapShare = 0.3;

// Its columns and its height alone.
QList<bool> rapidInkColumns(const QImage &crop);
int rapidInkHeight(const QImage &crop);

// Cuts columns into pieces of at most maxWidth. Each cut goes into the middle
// of the widest run of ink-free columns in the back half of the allowed span;
// where there is none, the next piece overlaps the previous by a quarter of
// maxWidth. Gaps of at least minWordGap columns count as word gaps. One piece
// when everything fits.
QList<RapidLinePiece> planRapidLinePieces(const QList<bool> &inkColumns, int maxWidth, int minWordGap);

// The pieces' results as one line over the whole crop: blanks at piece edges
// are dropped, a space goes into each word gap, characters of an overlap come
// from the piece whose half they stand in, and the time steps become crop
// columns.
RapidRecResult joinRapidLinePieces(const QList<RapidLinePiece> &pieces, const QList<RapidRecResult> &results,
                                   int cropWidth);

class RapidWorkPool;

// Reads one image within the recognition cap. With a pool it is called from
// several threads at once.
using RapidPieceRecognizer = std::function<bool(const QImage &image, RapidRecResult *rec)>;

// Reads an ARGB32 (or RGB32) line crop whole when it fits the cap, otherwise in pieces, each
// with a margin of background colour on both sides, joined into one result
// over the crop's columns; maxWidth 0 means rapidMaxPieceWidth of the crop's
// height. The pieces are read at once on the pool's idle workers when one is
// given. False as soon as a piece cannot be read.
bool recognizeRapidLine(const QImage &crop, const RapidPieceRecognizer &recognizePiece, RapidRecResult *rec,
                        int maxWidth = 0, RapidWorkPool *pool = nullptr);

} // namespace kelopane::ocr_rapid
