#include "image_input.h"

#include "host_output.h"

#include <QImageReader>

namespace kelopane::host {

bool readImage(const QString &path, QImage *image)
{
    QImageReader reader(path);
    // Photos carry their orientation in metadata; results refer to the upright image.
    reader.setAutoTransform(true);
    *image = reader.read();
    if (image->isNull()) {
        printError(QStringLiteral("cannot read image: %1").arg(path));
        return false;
    }
    return true;
}

} // namespace kelopane::host
