#pragma once

#include <QImage>
#include <QString>

namespace kelopane::host {

bool readImage(const QString &path, QImage *image, QString *error);

} // namespace kelopane::host
