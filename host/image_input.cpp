#include "image_input.h"

#include <QImageReader>

namespace kelopane::host {

bool readImage(const QString &path, QImage *image, QString *error)
{
    QImageReader reader(path);
    // Photos carry their orientation in metadata; results refer to the upright image.
    reader.setAutoTransform(true);
    *image = reader.read();
    if (image->isNull()) {
        *error = QStringLiteral("cannot read image: %1").arg(path);
        return false;
    }
    return true;
}

} // namespace kelopane::host
