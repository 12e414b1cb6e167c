#pragma once

#include "annotation.h"
#include "host_options.h"

#include <QImage>
#include <QJsonObject>
#include <QStringList>

#include <functional>

class QThreadPool;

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

// How the images of one call are spread over threads.
enum class BatchThreads {
    Calling,       // one after another on the calling thread
    PerHardware,   // several at once on Qt's global pool, one thread per hardware thread
};

// Runs the operation on each IMAGE and prints the outcomes in the order of
// the arguments, labelled with their files when there are several; in JSON
// as {"files":[{"file":..., <the one-image object>}]}. A file that fails does
// not stop the others. The exit status is that of the first failure, else 3
// when nothing was found in any image, else 0. With PerHardware the
// operation must be safe to call from several threads at once.
int runOnImages(const HostOptions &options, const ImageOperation &operation,
                BatchThreads threads = BatchThreads::Calling);

// Calls work(0) .. work(count - 1) on the threads of pool (on the calling
// thread when pool is null) and deliver(i) on the calling thread, in index
// order, each as soon as work(i) and every earlier delivery are done.
void forEachInOrder(qsizetype count, QThreadPool *pool, const std::function<void(qsizetype)> &work,
                    const std::function<void(qsizetype)> &deliver);

} // namespace kelopane::host
