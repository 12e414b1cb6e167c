#include "layout/line_crop.h"

#include "layout/drop_caps.h"

#include <QPainter>

#include <algorithm>

namespace kelopane::ocr_rapid {

QImage rapidUprightLine(const QImage &page, QRgb background, const RapidTextLine &line)
{
    if (line.angle == 0.0)
        return page.copy(line.box);
    const QSize size(std::max(1, qRound(line.size.width())), std::max(1, qRound(line.size.height())));
    QImage crop(size, QImage::Format_ARGB32);
    crop.fill(background);
    QPainter painter(&crop);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.rotate(-line.angle);
    painter.translate(-line.center);
    painter.drawImage(line.box.topLeft(), page, line.box);
    painter.end();
    return crop;
}

QImage rapidLineCrop(const RapidPageLayout &layout, const QRect &readingBox)
{
    const qsizetype index = layout.readingBoxes.indexOf(readingBox);
    if (index < 0)
        return QImage();
    const RapidTextLine &line = layout.lines.at(index);
    const auto cap = layout.dropCaps.constFind(line.box);
    if (cap != layout.dropCaps.cend())
        return rapidCappedLine(layout, line.box, *cap);
    // Drawn from the line's box of the padded page alone, as from the whole.
    const QPoint origin = line.box.topLeft();
    RapidTextLine inBox = line;
    inBox.box.translate(-origin);
    inBox.center -= origin;
    return rapidUprightLine(rapidPageRegion(layout, line.box), layout.background, inBox);
}

QImage rapidLineCropWithRowsAround(const RapidPageLayout &layout, const QRect &readingBox)
{
    const qsizetype index = layout.readingBoxes.indexOf(readingBox);
    if (index < 0 || layout.dropCaps.contains(layout.lines.at(index).box))
        return QImage();
    RapidTextLine grown = layout.lines.at(index);
    if (grown.angle == 0.0)
        grown.box.adjust(0, -1, 0, 1);
    else
        grown.box.adjust(-1, -1, 1, 1);
    grown.size.rheight() += 2.0;
    const QPoint origin = grown.box.topLeft();
    RapidTextLine inBox = grown;
    inBox.box.translate(-origin);
    inBox.center -= origin;
    return rapidUprightLine(rapidPageRegion(layout, grown.box), layout.background, inBox);
}

} // namespace kelopane::ocr_rapid
