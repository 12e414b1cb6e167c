/*
 * Implements a code scanner that reads no pixels: a non-null image yields one result that spans it
 * and carries its size as text.
 */
#include "example_code_scan_plugin.h"

using namespace Qt::StringLiterals;

namespace example {

QString FrameCodeScanPlugin::providerId() const
{
    return u"example-frame"_s;
}

QString FrameCodeScanPlugin::displayName() const
{
    return u"Example frame"_s;
}

bool FrameCodeScanPlugin::isAvailable(QString *error) const
{
    if (error)
        error->clear();
    return true;
}

// results must not be null, while error may be. Clearing first leaves an empty list on failure.
bool FrameCodeScanPlugin::scan(const QImage &image, QList<kelopane::plugin::CodeScanResult> *results,
                               QString *error)
{
    results->clear();
    if (image.isNull()) {
        if (error)
            *error = u"empty image"_s;
        return false;
    }
    const qreal right = image.width();
    const qreal bottom = image.height();
    kelopane::plugin::CodeScanResult frame;
    frame.format = u"Frame"_s;
    frame.text = u"%1x%2"_s.arg(image.width()).arg(image.height());
    // Corners run clockwise from the top left; a 640x480 image ends at (640, 480), one past its
    // last pixel.
    frame.points = {{0, 0}, {right, 0}, {right, bottom}, {0, bottom}};
    results->append(frame);
    return true;
}

} // namespace example
