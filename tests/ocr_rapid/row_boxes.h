#pragma once

#include <QRect>

// Boxes as the tests of rows and tokens write them.
namespace kelopane::testing {

// Boxes are written as inclusive edges, the way detection reports them.
inline QRect edges(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// A box 40 wide of the given height whose integer centre is cy.
inline QRect centred(int left, int cy, int height)
{
    const int top = cy - (height - 1) / 2;
    return QRect(left, top, 40, height);
}

// Two boxes of one row and one of the row below.
inline const QRect P = edges(10, 10, 50, 29);
inline const QRect Q = edges(60, 12, 100, 31);
inline const QRect R = edges(10, 40, 50, 59);

} // namespace kelopane::testing
