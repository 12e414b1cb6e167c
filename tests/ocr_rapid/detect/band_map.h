#pragma once

#include "detect/det_model.h"

#include <QImage>
#include <QList>
#include <QPainter>

// Detection maps drawn for the tests of what detection makes of them.
namespace kelopane::testing {

// A probability map with the given rectangles at 0.9, each turned by its
// angle about its centre.
struct MapBand
{
    QPointF center;
    QSizeF size;
    double angle;
};

inline kelopane::ocr_rapid::RapidDetMap bandMap(const QSize &size, const QList<MapBand> &bands)
{
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(0);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(230, 230, 230));
    for (const MapBand &band : bands) {
        painter.save();
        painter.translate(band.center);
        painter.rotate(band.angle);
        painter.drawRect(QRectF(-band.size.width() / 2, -band.size.height() / 2, band.size.width(), band.size.height()));
        painter.restore();
    }
    painter.end();
    kelopane::ocr_rapid::RapidDetMap map;
    map.width = size.width();
    map.height = size.height();
    for (int y = 0; y < size.height(); ++y) {
        const uchar *row = image.constScanLine(y);
        for (int x = 0; x < size.width(); ++x)
            map.values.append(row[x] / 255.0f);
    }
    return map;
}

} // namespace kelopane::testing
