#pragma once

#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QString>

namespace kelopane::host {

struct Annotation
{
    QPolygonF outline;
    QString label;
};

// A copy of the image with each outline and its label drawn on it.
QImage annotatedImage(const QImage &image, const QList<Annotation> &annotations);

bool writeAnnotatedImage(const QImage &image, const QList<Annotation> &annotations,
                         const QString &path, QString *error);

} // namespace kelopane::host
