/*
 * Draws outlines and their labels onto a copy of an image and saves that copy to a file.
 * writeAnnotatedImage has annotatedImage make the picture only when there is a path, and
 * annotatedImage calls drawLabel straight after each outline, so later annotations cover earlier
 * ones.
 */
#include "annotation.h"

#include "host_output.h"

#include <QFontMetricsF>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelopane::host {

namespace {

const QColor outlineColor(220, 30, 60);
const QColor labelBackground(220, 30, 60, 200);

void drawLabel(QPainter *painter, const QPolygonF &outline, const QString &label)
{
    if (label.isEmpty())
        return;
    const QFontMetricsF metrics(painter->font());
    const QString shown = metrics.elidedText(label, Qt::ElideRight, 480);
    const QRectF bounds = outline.boundingRect();
    QRectF box(0, 0, metrics.horizontalAdvance(shown) + 6, metrics.height() + 2);
    // Above the outline where there is room, else just inside its top edge.
    const qreal top = bounds.top() - box.height() >= 0 ? bounds.top() - box.height() : bounds.top();
    box.moveTopLeft(QPointF(std::max<qreal>(0, bounds.left()), top));
    painter->fillRect(box, labelBackground);
    painter->setPen(Qt::white);
    painter->drawText(box, Qt::AlignCenter, shown);
}

} // namespace

QImage annotatedImage(const QImage &image, const QList<Annotation> &annotations)
{
    // QPainter cannot draw on an indexed image, so the copy gets a format that it can paint.
    QImage canvas = image.convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    // A sixtieth of the height, held to 11..18 pixels: a height of 600 gives 10 and so 11, 900
    // gives 15, 3000 gives 50 and so 18.
    font.setPixelSize(std::clamp(image.height() / 60, 11, 18));
    painter.setFont(font);
    for (const Annotation &annotation : annotations) {
        // Set again for each outline, because drawLabel leaves the painter with a white pen.
        painter.setPen(QPen(outlineColor, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(annotation.outline);
        drawLabel(&painter, annotation.outline, annotation.label);
    }
    return canvas;
}

bool writeAnnotatedImage(const QImage &image, const QList<Annotation> &annotations, const QString &path)
{
    if (path.isEmpty())
        return true;
    QImageWriter writer(path);
    if (!writer.write(annotatedImage(image, annotations))) {
        printError(u"cannot write %1: %2"_s.arg(path, writer.errorString()));
        return false;
    }
    return true;
}

} // namespace kelopane::host
