#pragma once

#include <QImage>
#include <QString>

namespace kelopane::host {

// PATH "-" reads standard input. Says "cannot read image: PATH" on standard
// error when the file gives no image, with ": not a regular file" for a
// directory, FIFO or device.
bool readImage(const QString &path, QImage *image);

} // namespace kelopane::host
