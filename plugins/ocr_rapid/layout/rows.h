#pragma once

#include <QList>
#include <QRect>

namespace kelopane::ocr_rapid {

// Integer midpoint of the inclusive top and bottom edges, truncated toward zero.
int rapidBoxCenterY(const QRect &box);

// Rows of detected boxes, top to bottom; a box joins the first row whose mean
// centre is within tolerance of its own. Boxes inside a row keep the order in
// which they joined it.
QList<QList<QRect>> groupRapidBoxRows(const QList<QRect> &boxes);

// The rows of groupRapidBoxRows, each left to right.
QList<QList<QRect>> orderRapidRows(const QList<QRect> &boxes);

// The boxes in the order they are read: row by row, each row left to right.
QList<QRect> orderRapidBoxes(const QList<QRect> &boxes);

} // namespace kelopane::ocr_rapid
