#include "scan_workers.h"

#include "index_run.h"

#include <QThreadPool>

#include <memory>
#include <mutex>

namespace kelopane::code_scan_zxing {

namespace {

// The pool hands a task over inside Qt, unseen by the race checker; taking
// this lock once on each side orders the helper after the caller's set-up for
// it as well. Constant-initialised, so it exists before any thread uses it.
std::mutex handOverLock;

void handOver()
{
    const std::lock_guard<std::mutex> lock(handOverLock);
}

} // namespace

void forEachIndexOnIdleThreads(qsizetype count, const std::function<void(qsizetype)> &task)
{
    if (count <= 0)
        return;
    const auto run = std::make_shared<IndexRun>(count, task);
    QThreadPool *pool = QThreadPool::globalInstance();
    handOver();
    for (qsizetype helper = 1; helper < count; ++helper) {
        const bool started = pool->tryStart([run] {
            handOver();
            run->work();
        });
        if (!started)
            break;
    }
    run->work();
    run->finish();
}

} // namespace kelopane::code_scan_zxing
