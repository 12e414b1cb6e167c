#include "recognize/neighbour_rows.h"

#include "engine/engine.h"
#include "recognize/line_pieces.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace kelopane::ocr_rapid {

namespace {

// A run of rows at the crop's edge up to this share of the line's own rows
// high is a neighbour's ascenders or descenders; a taller one holds text.
constexpr double kNeighbourRowsShare = 0.5;

// Blank rows above and below the ink up to this share of its rows are kept,
// about what detection's expansion leaves around a line (0.25 to 0.3); more
// only shrinks the text in the recogniser's fixed input height.
constexpr double kBlankRowsShare = 0.4;

QList<int> inkPerRow(const QImage &grey)
{
    const int background = rapidMedianGrey(grey);
    QList<int> counts(grey.height(), 0);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            counts[y] += rapidIsCropInk(row[x], background) ? 1 : 0;
    }
    return counts;
}

// The rows [from, to) of a run of ink reaching the edge beyond blank rows, as
// seen walking from the line's own rows by step (-1 up, +1 down); empty when
// the ink runs on to the edge or no ink lies beyond.
std::pair<int, int> edgeRun(const QList<int> &counts, int ownEnd, int step)
{
    const int edge = step < 0 ? 0 : int(counts.size()) - 1;
    int y = ownEnd + step;
    while (y != edge + step && counts.at(y) == 0)
        y += step;
    if (y == edge + step)
        return {0, 0};
    for (int z = y; z != edge + step; z += step) {
        if (counts.at(z) == 0)
            return {0, 0};
    }
    return step < 0 ? std::pair{0, y + 1} : std::pair{y, edge + 1};
}

// Whether a stroke in the crop's edge row goes on into the row of the page
// past it: ink in one column of both (an underscore or a descender that
// ends at the edge does not).
bool runsOnPast(const QImage &argb, const QImage &grey, int edgeRow, int outsideRow, int median)
{
    const uchar *edge = grey.constScanLine(edgeRow);
    const QRgb *outside = reinterpret_cast<const QRgb *>(argb.constScanLine(outsideRow));
    for (int x = 0; x < grey.width(); ++x) {
        if (qAlpha(outside[x]) == 255 && rapidIsCropInk(edge[x], median)
            && rapidIsCropInk(qGray(outside[x]), median))
            return true;
    }
    return false;
}

} // namespace

QImage rapidWithoutNeighbourRows(const QImage &withRowsAround)
{
    if (withRowsAround.height() < 3)
        return withRowsAround;
    const QImage argb = withRowsAround.convertToFormat(QImage::Format_ARGB32);
    const QImage crop = argb.copy(0, 1, argb.width(), argb.height() - 2);
    const QImage grey = crop.convertToFormat(QImage::Format_Grayscale8);
    const QList<int> counts = inkPerRow(grey);
    const auto fullest = std::max_element(counts.cbegin(), counts.cend());
    if (*fullest == 0)
        return crop;
    int top = int(fullest - counts.cbegin());
    int bottom = top;
    while (top > 0 && counts.at(top - 1) > 0)
        --top;
    while (bottom + 1 < counts.size() && counts.at(bottom + 1) > 0)
        ++bottom;
    const int ownRows = bottom - top + 1;
    const int median = rapidMedianGrey(grey);
    QList<std::pair<int, int>> neighbours;
    for (const auto &run : {edgeRun(counts, top, -1), edgeRun(counts, bottom, 1)}) {
        if (run.second <= run.first || run.second - run.first > kNeighbourRowsShare * ownRows)
            continue;
        const int edgeRow = run.first == 0 ? 0 : crop.height() - 1;
        const int outsideRow = run.first == 0 ? 0 : argb.height() - 1;
        if (runsOnPast(argb, grey, edgeRow, outsideRow, median))
            neighbours.append(run);
    }
    if (neighbours.isEmpty())
        return crop;
    QImage cleaned = crop.convertToFormat(QImage::Format_ARGB32);
    const QRgb background = rapidCropBackground(cleaned).rgba();
    for (const auto &[from, to] : neighbours) {
        for (int y = from; y < to; ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(cleaned.scanLine(y));
            std::fill(row, row + cleaned.width(), background);
        }
    }
    QList<int> left = counts;
    for (const auto &[from, to] : neighbours)
        std::fill(left.begin() + from, left.begin() + to, 0);
    const int first = int(std::find_if(left.cbegin(), left.cend(), [](int n) { return n > 0; }) - left.cbegin());
    const int last = int(left.crend() - std::find_if(left.crbegin(), left.crend(), [](int n) { return n > 0; })) - 1;
    const int margin = int(std::ceil(kBlankRowsShare * (last - first + 1)));
    const int from = std::max(0, first - margin);
    const int to = std::min(int(left.size()), last + 1 + margin);
    if (from == 0 && to == left.size())
        return cleaned;
    return cleaned.copy(0, from, cleaned.width(), to - from);
}

} // namespace kelopane::ocr_rapid
