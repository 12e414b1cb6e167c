#include "image_input.h"

#include "host_output.h"

#include <QFileInfo>
#include <QImageReader>

namespace kelopane::host {

bool readImage(const QString &path, QImage *image)
{
    // A FIFO would block the read until a writer came, a device might never end.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        printError(QStringLiteral("cannot read image: %1: not a regular file").arg(path));
        return false;
    }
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
