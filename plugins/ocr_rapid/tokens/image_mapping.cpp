/*
 * Moves token boxes from a tilted layout's reading frame back to the image. Each token is matched
 * to its line through the reading boxes, then mapped by the inverse of the frame's transform;
 * without tilt the boxes are left as they are.
 */
#include "tokens/image_mapping.h"

#include "layout/layout.h"

#include <algorithm>

namespace kelopane::ocr_rapid {

namespace {

// The line whose reading box holds the token: tokens span their box's full height.
qsizetype lineOfToken(const RapidPageLayout &layout, const QRectF &token)
{
    qsizetype best = -1;
    double bestOverlap = 0.0;
    for (qsizetype i = 0; i < layout.readingBoxes.size(); ++i) {
        const QRectF box(layout.readingBoxes.at(i));
        // Exact comparison works because a token's top and height are copied from its box, not
        // computed.
        if (box.top() != token.top() || box.height() != token.height())
            continue;
        const double overlap = std::min(box.right(), token.right()) - std::max(box.left(), token.left());
        if (best < 0 || overlap > bestOverlap) {
            best = i;
            bestOverlap = overlap;
        }
    }
    return best;
}

} // namespace

void mapRapidTokensToImage(const RapidPageLayout &layout, QList<plugin::OcrToken> *tokens)
{
    if (layout.tilt == 0.0)
        return;
    const QTransform fromFrame = rapidReadingFrame(layout).inverted();
    for (plugin::OcrToken &token : *tokens) {
        const qsizetype index = lineOfToken(layout, token.boundingBox);
        if (index < 0)
            continue;
        const QRectF lineBox(rapidLineBoxInImage(layout, layout.lines.at(index)));
        const QRectF readingBox(layout.readingBoxes.at(index));
        // A turned rectangle has larger upright bounds, so a token as wide as its box takes the
        // line's box directly and others are clipped to it.
        if (token.boundingBox.left() <= readingBox.left() && token.boundingBox.right() >= readingBox.right())
            token.boundingBox = lineBox;
        else
            token.boundingBox = fromFrame.map(QPolygonF(token.boundingBox)).boundingRect().intersected(lineBox);
    }
}

} // namespace kelopane::ocr_rapid
