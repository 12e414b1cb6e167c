#include "image_batch.h"

#include "host_output.h"
#include "image_input.h"

#include <QJsonArray>
#include <QThreadPool>

#include <condition_variable>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>
#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

namespace kelopane::host {

namespace {

// What an image's outcome freed once printed goes back to the system: the
// table of a dense page is tens of thousands of small strings, whose freed
// memory the heap would otherwise keep while the host waits for the next
// image, as an application does between captures.
void giveBackFreedHeap()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

QString labelled(const QString &file, const QString &text, bool several)
{
    return several ? u"%1: %2"_s.arg(file, text) : text;
}

void printOutcome(const QString &file, const ImageOutcome &outcome, const HostOptions &options, bool *firstBlock)
{
    const bool several = options.arguments.size() > 1;
    if (outcome.foundNothing) {
        printError(labelled(file, outcome.nothingNote, several));
        return;
    }
    if (options.text) {
        for (const QString &line : outcome.lines)
            printLine(labelled(file, line, several));
        return;
    }
    // Tables of several files come in blocks headed by the file, as ls shows several folders.
    if (several) {
        if (!*firstBlock)
            printLine(QString());
        printLine(file + QLatin1Char(':'));
    }
    *firstBlock = false;
    for (const QString &line : outcome.lines)
        printLine(line);
}

QJsonObject withFile(const QString &file, const QJsonObject &object)
{
    QJsonObject labelledObject = object;
    labelledObject.insert(u"file"_s, file);
    return labelledObject;
}

// The pool hands a task over inside Qt, unseen by the race checker; taking
// this lock once on each side orders the task after the caller's set-up for
// it as well. Constant-initialised, so it exists before any thread uses it.
std::mutex handOverLock;

void handOver()
{
    const std::lock_guard<std::mutex> lock(handOverLock);
}

// One image's way through the operation, kept until its turn to be printed.
struct ImageRun
{
    bool read = false;
    int code = ExitOk;
    QString error;
    ImageOutcome outcome;
    QImage image;   // kept only for the annotated copy
};

ImageRun runOnImage(const QString &file, const ImageOperation &operation, bool keepImage)
{
    ImageRun run;
    QImage image;
    run.read = readImage(file, &image, &run.error);
    if (!run.read)
        return run;
    run.code = operation(image, &run.outcome, &run.error);
    if (keepImage && run.code == ExitOk)
        run.image = image;
    return run;
}

} // namespace

void forEachInOrder(qsizetype count, QThreadPool *pool, const std::function<void(qsizetype)> &work,
                    const std::function<void(qsizetype)> &deliver)
{
    if (!pool || count < 2) {
        for (qsizetype i = 0; i < count; ++i) {
            work(i);
            deliver(i);
        }
        return;
    }
    // Held by every task as well, so that none touches a lock that is gone.
    // Standard locks, which the race checker sees into.
    struct Progress
    {
        std::mutex mutex;
        std::condition_variable finished;
        std::vector<bool> done;
    };
    const auto progress = std::make_shared<Progress>();
    progress->done.assign(size_t(count), false);
    handOver();
    for (qsizetype i = 0; i < count; ++i) {
        pool->start([progress, &work, i] {
            handOver();
            work(i);
            const std::lock_guard<std::mutex> lock(progress->mutex);
            progress->done[size_t(i)] = true;
            progress->finished.notify_all();
        });
    }
    for (qsizetype i = 0; i < count; ++i) {
        {
            std::unique_lock<std::mutex> lock(progress->mutex);
            progress->finished.wait(lock, [&] { return bool(progress->done[size_t(i)]); });
        }
        deliver(i);
    }
}

int runOnImages(const HostOptions &options, const ImageOperation &operation, BatchThreads threads)
{
    const QStringList &files = options.arguments;
    const bool several = files.size() > 1;
    int failure = ExitOk;
    const auto fail = [&failure](int code) {
        if (failure == ExitOk)
            failure = code;
    };
    bool anyOutcome = false;
    bool anyFound = false;
    bool firstBlock = true;
    QJsonArray labelledFiles;
    QJsonObject single;
    std::vector<ImageRun> runs(size_t(files.size()));
    const bool keepImages = !options.annotatePath.isEmpty();
    const auto work = [&](qsizetype i) { runs[size_t(i)] = runOnImage(files.at(i), operation, keepImages); };
    const auto deliver = [&](qsizetype i) {
        // Taken out of the list, so that what it holds goes once it is printed.
        const ImageRun run = std::move(runs[size_t(i)]);
        const QString &file = files.at(i);
        if (!run.read) {
            printError(run.error);
            fail(ExitUsage);
            return;
        }
        if (run.code != ExitOk) {
            printError(labelled(file, run.error, several));
            fail(run.code);
            return;
        }
        anyOutcome = true;
        anyFound = anyFound || !run.outcome.foundNothing;
        if (!options.json)
            printOutcome(file, run.outcome, options, &firstBlock);
        else if (several)
            labelledFiles.append(withFile(file, run.outcome.json));
        else
            single = run.outcome.json;
        if (!writeAnnotatedImage(run.image, run.outcome.annotations, options.annotatePath))
            fail(ExitFailed);
    };
    // The global pool, with a thread per hardware thread, is also where a scan
    // reads its further passes side by side when threads are idle.
    const auto deliverAndRelease = [&](qsizetype i) {
        deliver(i);
        giveBackFreedHeap();
    };
    forEachInOrder(files.size(), threads == BatchThreads::PerHardware ? QThreadPool::globalInstance() : nullptr, work,
                   deliverAndRelease);
    if (options.json && anyOutcome)
        printJson(several ? QJsonObject{{u"files"_s, labelledFiles}} : single);
    if (failure != ExitOk)
        return failure;
    return anyFound ? ExitOk : ExitNothingFound;
}

} // namespace kelopane::host
