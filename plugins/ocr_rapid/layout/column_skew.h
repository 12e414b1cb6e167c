#pragma once

#include <QList>
#include <QRect>

namespace kelopane::ocr_rapid {

// The tilt, in degrees clockwise, of a page whose lines detection gave as
// level boxes, as it does for the pieces of lines tilted by a degree or so:
// found from the columns, as the left edges of a column's lines, one below
// the other, drift sideways over the page height. At least two columns of
// enough lines must drift the same way; 0 otherwise.
double rapidColumnSkew(const QList<QRect> &boxes);

// The box of a level box around ink tilted by degrees, in the frame in which
// that ink is level, turned about pivot: the same centre turned back, the
// same length, and across it as thick as the ink alone.
QRect rapidDeskewedBox(const QRect &box, double degrees, const QPointF &pivot);

} // namespace kelopane::ocr_rapid
