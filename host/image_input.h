#pragma once

#include <QImage>
#include <QString>

namespace kelopane::host {

// PATH "-" reads standard input. Fails with "cannot read image: PATH" when
// the file gives no image, with ": not a regular file" for a directory, FIFO
// or device. Safe to call from several threads at once.
bool readImage(const QString &path, QImage *image, QString *error);

} // namespace kelopane::host
