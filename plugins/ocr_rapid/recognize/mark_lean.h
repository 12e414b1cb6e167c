#pragma once

#include <QImage>

namespace kelopane::ocr_rapid {

// The ink of one character of a Grayscale8 line crop: the rows and columns
// its ink spans between the crop columns first and last; top -1 without ink.
struct RapidMarkInk
{
    int top = -1;
    int bottom = -1;
    int left = 0;
    int right = -1;
};
RapidMarkInk rapidMarkInk(const QImage &grey, int medianGrey, int first, int last);

// The lean of a character's ink: how far the weighted middle of its top
// third stands right of its bottom third's, over its ink rows. Upright
// strokes lean about 0, a slash about 0.3 and more, a backslash as much the
// other way.
double rapidMarkLean(const QImage &grey, int medianGrey, const RapidMarkInk &mark);

} // namespace kelopane::ocr_rapid
