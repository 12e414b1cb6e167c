#include "detect/line_overlaps.h"


#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kelopane::ocr_rapid {

namespace {

// A box less than this share of the other's height beside it is a bit of a
// letter of its line (the arm of a T that opens a line, which the line's box
// holds), not a prompt or a word of its own; the merge of detection's passes
// takes such bits in.
constexpr double kMinPartedHeightShare = 0.5;
// A column of the overlap is free only when it holds not even the faint
// anti-aliased fringe of a letter, in grey levels off the background: a box
// whose crop starts on the fringe reads it as a dot of its own.
constexpr int kFringeContrast = 16;
// Lines tilted by more than this, in degrees, are left as they are: their
// boxes take in the rows of their neighbours, and where a box's columns end
// tells little of where along the line it ends. A page scanned askew leans
// by a degree or two.
constexpr double kMaxPartedTilt = 5.0;
constexpr double kPi = 3.14159265358979323846;
// Boxes that overlap by more than this share of the narrower one are not two
// lines meeting at their ends but one box over another, which the merge of
// detection's passes settles.
constexpr double kMaxEndOverlapShare = 0.5;

bool onOneTextLine(const QRect &a, const QRect &b)
{
    const int ay = a.center().y();
    const int by = b.center().y();
    return ay >= b.top() && ay <= b.bottom() && by >= a.top() && by <= a.bottom();
}

struct PagePixels
{
    const QImage &image;
    int margin = 0;
    int backgroundGrey = 0;

    bool inkAt(int x, int y) const
    {
        const QPoint p(x - margin, y - margin);
        return image.rect().contains(p) && std::abs(qGray(image.pixel(p)) - backgroundGrey) > kFringeContrast;
    }

    bool columnIsFree(int x, int top, int bottom) const
    {
        for (int y = top; y <= bottom; ++y) {
            if (inkAt(x, y))
                return false;
        }
        return true;
    }
};

// The columns the two boxes may share: the widest ink-free run of the
// overlap, where each box keeps all of it as margin; where ink runs through
// the overlap, none, the boxes meeting in its middle.
struct Seam
{
    int firstRight = 0;
    int secondLeft = 0;
};

Seam seamOf(const PagePixels &page, const QRect &first, const QRect &second)
{
    const int top = std::max(first.top(), second.top());
    const int bottom = std::min(first.bottom(), second.bottom());
    int bestStart = -1, bestLength = 0, runStart = -1;
    for (int x = second.left(); x <= first.right() + 1; ++x) {
        const bool free = x <= first.right() && page.columnIsFree(x, top, bottom);
        if (free && runStart < 0)
            runStart = x;
        if (!free && runStart >= 0) {
            if (x - runStart > bestLength) {
                bestStart = runStart;
                bestLength = x - runStart;
            }
            runStart = -1;
        }
    }
    if (bestLength == 0) {
        const int middle = (second.left() + first.right()) / 2;
        return {middle, middle + 1};
    }
    return {bestStart + bestLength - 1, bestStart};
}

double across(const RapidTextLine &line)
{
    return line.angle == 0.0 ? line.box.height() : line.size.height();
}

// Moves the line's right or left end to column x (its last or its first),
// along its axis for a tilted line.
void moveEnd(RapidTextLine *line, int x, bool right)
{
    if (line->angle == 0.0) {
        QRect box = line->box;
        right ? box.setRight(x) : box.setLeft(x);
        line->box = box;
        line->center = QRectF(box).center();
        line->size = QSizeF(box.size());
        return;
    }
    const double radians = line->angle * kPi / 180.0;
    const QPointF axis(std::cos(radians), std::sin(radians));
    double from = -line->size.width() / 2.0, to = line->size.width() / 2.0;
    const double along = ((right ? x + 1.0 : double(x)) - line->center.x()) / axis.x();
    (right ? to : from) = along;
    line->center += axis * ((from + to) / 2.0);
    line->size.setWidth(to - from);
    line->box = rapidTextLinePolygon(*line).boundingRect().toAlignedRect();
}

void partPair(const PagePixels &page, RapidTextLine *a, RapidTextLine *b)
{
    RapidTextLine *first = a->box.left() <= b->box.left() ? a : b;
    RapidTextLine *second = first == a ? b : a;
    const QRect f = first->box;
    const QRect s = second->box;
    const int overlap = f.right() - s.left() + 1;
    if (overlap <= 0 || s.right() <= f.right() || s.left() <= f.left()
        || overlap > kMaxEndOverlapShare * std::min(f.width(), s.width()) || !onOneTextLine(f, s)
        || std::min(across(*first), across(*second)) < kMinPartedHeightShare * std::max(across(*first), across(*second)))
        return;
    const Seam seam = seamOf(page, f, s);
    moveEnd(first, seam.firstRight, true);
    moveEnd(second, seam.secondLeft, false);
}

} // namespace

void partRapidOverlappingLines(const QImage &image, int margin, QRgb background, QList<RapidTextLine> *lines)
{
    const PagePixels page{image, margin, qGray(background)};
    for (qsizetype i = 0; i < lines->size(); ++i) {
        for (qsizetype j = i + 1; j < lines->size(); ++j) {
            RapidTextLine &a = (*lines)[i];
            RapidTextLine &b = (*lines)[j];
            if (std::abs(a.angle) <= kMaxPartedTilt && std::abs(b.angle) <= kMaxPartedTilt)
                partPair(page, &a, &b);
        }
    }
}

} // namespace kelopane::ocr_rapid
