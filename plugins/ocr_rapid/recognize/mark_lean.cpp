/*
 * Measures how far the ink of one character slants. rapidMarkInk finds the box of its ink, and
 * rapidMarkLean compares the middle columns of the box's top and bottom thirds; the caller must
 * check in between that top is not -1, as the lean reads the rows the box names.
 */
#include "recognize/mark_lean.h"

#include "engine/ink.h"

#include <algorithm>
#include <cmath>

namespace kelopane::ocr_rapid {

namespace {

// The weighted middle column of the rows from..to, over the mark's columns.
double middleColumn(const QImage &grey, int medianGrey, const RapidMarkInk &mark, int from, int to)
{
    double sum = 0.0;
    double weight = 0.0;
    for (int y = from; y <= to; ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = mark.left; x <= mark.right; ++x) {
            // Weighting by distance from the background lets faint edge pixels count less, for
            // dark and light text alike.
            const double w = std::abs(row[x] - medianGrey);
            sum += w * x;
            weight += w;
        }
    }
    return weight > 0.0 ? sum / weight : 0.0;
}

} // namespace

RapidMarkInk rapidMarkInk(const QImage &grey, int medianGrey, int first, int last)
{
    RapidMarkInk mark{-1, -1, last + 1, first - 1};
    for (int x = first; x <= last; ++x) {
        for (int y = 0; y < grey.height(); ++y) {
            if (!rapidIsCropInk(grey.constScanLine(y)[x], medianGrey))
                continue;
            mark.top = mark.top < 0 ? y : std::min(mark.top, y);
            mark.bottom = std::max(mark.bottom, y);
            mark.left = std::min(mark.left, x);
            mark.right = std::max(mark.right, x);
        }
    }
    return mark;
}

double rapidMarkLean(const QImage &grey, int medianGrey, const RapidMarkInk &mark)
{
    const int rows = mark.bottom - mark.top + 1;
    // With 10 rows the thirds are rows 0 to 2 and 7 to 9 of the mark; middles of 6.5 and 5 lean
    // 0.15.
    const int third = std::max(1, rows / 3);
    return (middleColumn(grey, medianGrey, mark, mark.top, mark.top + third - 1)
            - middleColumn(grey, medianGrey, mark, mark.bottom - third + 1, mark.bottom))
        / rows;
}

} // namespace kelopane::ocr_rapid
