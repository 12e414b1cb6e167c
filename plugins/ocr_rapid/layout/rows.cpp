#include "layout/rows.h"

#include <algorithm>
#include <cmath>

namespace kelopane::ocr_rapid {

namespace {

// A box joins a row when its centre lies within this share of the mean of
// its height and the row's mean height from the row's mean centre. Pinned by
// tst_rapid_rows "compared with the row mean", "beyond the row mean" and
// "tolerance grows with height".
constexpr double kRowTolerance = 0.65;
// And always within this many pixels, for small type whose centres a pixel
// of rounding moves. Pinned by tst_rapid_rows "six pixel floor joins" and
// "seven pixels apart split".
constexpr double kRowToleranceFloor = 6.0;

struct BoxRow
{
    QList<QRect> boxes;
    double heightSum = 0.0;
    double centerSum = 0.0;

    bool accepts(const QRect &box) const
    {
        const double count = double(boxes.size());
        const double avgHeight = heightSum / count;
        const double avgCenter = centerSum / count;
        const double tolerance
            = std::max(((box.height() + avgHeight) / 2.0) * kRowTolerance, kRowToleranceFloor);
        return std::abs(rapidBoxCenterY(box) - avgCenter) <= tolerance;
    }

    void add(const QRect &box)
    {
        boxes.append(box);
        heightSum += box.height();
        centerSum += rapidBoxCenterY(box);
    }
};

bool readsBefore(const QRect &a, const QRect &b)
{
    const int ca = rapidBoxCenterY(a);
    const int cb = rapidBoxCenterY(b);
    return ca < cb || (ca == cb && a.left() < b.left());
}

} // namespace

int rapidBoxCenterY(const QRect &box)
{
    return (box.top() + box.bottom()) / 2;
}

QList<QList<QRect>> groupRapidBoxRows(const QList<QRect> &boxes)
{
    QList<QRect> sorted = boxes;
    std::sort(sorted.begin(), sorted.end(), readsBefore);

    QList<BoxRow> rows;
    for (const QRect &box : std::as_const(sorted)) {
        auto row = std::find_if(rows.begin(), rows.end(), [&box](const BoxRow &r) { return r.accepts(box); });
        if (row == rows.end()) {
            rows.append(BoxRow());
            row = rows.end() - 1;
        }
        row->add(box);
    }

    QList<QList<QRect>> result;
    result.reserve(rows.size());
    for (const BoxRow &row : std::as_const(rows))
        result.append(row.boxes);
    return result;
}

QList<QList<QRect>> orderRapidRows(const QList<QRect> &boxes)
{
    QList<QList<QRect>> rows = groupRapidBoxRows(boxes);
    for (QList<QRect> &row : rows)
        std::sort(row.begin(), row.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
    return rows;
}

QList<QRect> orderRapidBoxes(const QList<QRect> &boxes)
{
    QList<QRect> order;
    order.reserve(boxes.size());
    for (const QList<QRect> &row : orderRapidRows(boxes))
        order.append(row);
    return order;
}

} // namespace kelopane::ocr_rapid
