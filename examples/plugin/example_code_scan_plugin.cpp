#include "example_code_scan_plugin.h"

namespace example {

QString FrameCodeScanPlugin::providerId() const
{
    return QStringLiteral("example-frame");
}

QString FrameCodeScanPlugin::displayName() const
{
    return QStringLiteral("Example frame");
}

bool FrameCodeScanPlugin::isAvailable(QString *error) const
{
    if (error)
        error->clear();
    return true;
}

bool FrameCodeScanPlugin::scan(const QImage &image, QList<kelopane::plugin::CodeScanResult> *results,
                               QString *error)
{
    results->clear();
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("empty image");
        return false;
    }
    const qreal right = image.width();
    const qreal bottom = image.height();
    kelopane::plugin::CodeScanResult frame;
    frame.format = QStringLiteral("Frame");
    frame.text = QStringLiteral("%1x%2").arg(image.width()).arg(image.height());
    frame.points = {{0, 0}, {right, 0}, {right, bottom}, {0, bottom}};
    results->append(frame);
    return true;
}

} // namespace example
