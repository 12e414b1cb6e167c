#include "scan_workers.h"

#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <exception>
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

// Shared with the helpers, so that one that starts after the caller has
// returned finds nothing left to do and touches no freed memory. Standard
// locks, which the race checker sees into.
struct IndexRun
{
    IndexRun(qsizetype n, const std::function<void(qsizetype)> &t) : count(n), task(t) {}

    const qsizetype count;
    const std::function<void(qsizetype)> task;
    std::atomic<qsizetype> next{0};
    std::mutex mutex;
    std::condition_variable allDone;
    qsizetype done = 0;
    std::exception_ptr failure;

    void work()
    {
        for (qsizetype i = next++; i < count; i = next++) {
            std::exception_ptr thrown;
            try {
                task(i);
            } catch (...) {
                thrown = std::current_exception();
            }
            const std::lock_guard<std::mutex> lock(mutex);
            if (thrown && !failure)
                failure = thrown;
            if (++done == count)
                allDone.notify_all();
        }
    }

    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        allDone.wait(lock, [this] { return done == count; });
    }
};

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
    run->wait();
    if (run->failure)
        std::rethrow_exception(run->failure);
}

} // namespace kelopane::code_scan_zxing
