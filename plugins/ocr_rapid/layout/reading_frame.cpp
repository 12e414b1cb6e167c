#include "layout/reading_frame.h"

#include "engine/engine.h"

#include <utility>

namespace kelopane::ocr_rapid {

namespace {

QRect imageRectInPage(const RapidPageLayout &layout)
{
    return QRect(QPoint(layout.margin, layout.margin), layout.imageSize);
}

} // namespace

QTransform rapidReadingFrame(const RapidPageLayout &layout)
{
    const QPointF pivot = QRectF(QPointF(0, 0), QSizeF(layout.imageSize)).center();
    return QTransform().translate(pivot.x(), pivot.y()).rotate(-layout.tilt).translate(-pivot.x(), -pivot.y());
}

QRect rapidLineBoxInImage(const RapidPageLayout &layout, const RapidTextLine &line)
{
    return line.box.intersected(imageRectInPage(layout)).translated(-layout.margin, -layout.margin);
}

double rapidPageTilt(const QList<RapidTextLine> &lines)
{
    QList<double> angles;
    int candidates = 0;
    for (const RapidTextLine &line : lines) {
        if (line.angle != 0.0)
            angles.append(line.angle);
        // A level line long enough to have been found tilted votes for level.
        if (line.angle != 0.0 || line.size.width() >= kRapidMinTiltElongation * line.size.height())
            ++candidates;
    }
    if (angles.isEmpty() || 2 * angles.size() < candidates)
        return 0.0;
    return rapidMedian(angles);
}

void setRapidReadingBoxes(RapidPageLayout *layout)
{
    const QRect image = imageRectInPage(*layout);
    layout->lines.removeIf([&image](const RapidTextLine &line) { return !line.box.intersects(image); });
    layout->tilt = rapidPageTilt(layout->lines);
    layout->readingBoxes.clear();
    const QTransform frame
        = QTransform::fromTranslate(-layout->margin, -layout->margin) * rapidReadingFrame(*layout);
    for (const RapidTextLine &line : std::as_const(layout->lines)) {
        if (layout->tilt == 0.0)
            layout->readingBoxes.append(rapidLineBoxInImage(*layout, line));
        else
            layout->readingBoxes.append(frame.map(rapidTextLinePolygon(line)).boundingRect().toAlignedRect());
    }
}

} // namespace kelopane::ocr_rapid
