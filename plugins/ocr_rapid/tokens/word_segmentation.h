#pragma once

#include "recognize/recognize.h"

#include <QList>
#include <QRectF>
#include <QString>

namespace kelopane::ocr_rapid {

// One word of a recognised line; the box is in the coordinates of the line
// rectangle and always spans the line's full height.
struct RapidOcrWordSegment
{
    QString text;
    QRectF boundingBox;
    double confidence = 0.0;
};

// Splits a recognised line at blanks; CJK characters, punctuation and symbols
// stand alone. Segments come back left to right; blank ones are never returned.
QList<RapidOcrWordSegment> buildRapidOcrWordSegments(const RapidRecResult &result, const QRectF &lineRect);

} // namespace kelopane::ocr_rapid
