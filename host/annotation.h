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

// Writes the annotated copy when a path is given; says on standard error why it could not.
bool writeAnnotatedImage(const QImage &image, const QList<Annotation> &annotations, const QString &path);

} // namespace kelopane::host
