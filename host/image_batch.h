#pragma once

#include "annotation.h"
#include "host_options.h"

#include <QImage>
#include <QJsonObject>
#include <QStringList>

#include <functional>

namespace kelopane::host {

// What one operation made of one image.
struct ImageOutcome
{
    QJsonObject json;
    // Table rows, or the plain text lines with --text.
    QStringList lines;
    bool foundNothing = false;
    // Said on standard error instead of the lines when nothing was found.
    QString nothingNote;
    QList<Annotation> annotations;
};

// Returns ExitOk, or the exit status of its failure with the plugin's message.
using ImageOperation = std::function<int(const QImage &image, ImageOutcome *outcome, QString *error)>;

// Runs the operation on each IMAGE in order and prints the outcomes, labelled
// with their files when there are several; in JSON as {"files":[{"file":...,
// <the one-image object>}]}. A file that fails does not stop the others. The
// exit status is that of the first failure, else 3 when nothing was found in
// any image, else 0.
int runOnImages(const HostOptions &options, const ImageOperation &operation);

} // namespace kelopane::host
