#include "scan_workers.h"

#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <exception>
#include <memory>

namespace kelopane::code_scan_zxing {

namespace {

// Shared with the helpers, so that one that starts after the caller has
// returned finds nothing left to do and touches no freed memory.
struct IndexRun
{
    IndexRun(qsizetype n, const std::function<void(qsizetype)> &t) : count(n), task(t) {}

    const qsizetype count;
    const std::function<void(qsizetype)> task;
    std::atomic<qsizetype> next{0};
    QMutex mutex;
    QWaitCondition allDone;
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
            const QMutexLocker locker(&mutex);
            if (thrown && !failure)
                failure = thrown;
            if (++done == count)
                allDone.wakeAll();
        }
    }

    void wait()
    {
        QMutexLocker locker(&mutex);
        while (done < count)
            allDone.wait(&mutex);
    }
};

} // namespace

void forEachIndexOnIdleThreads(qsizetype count, const std::function<void(qsizetype)> &task)
{
    if (count <= 0)
        return;
    const auto run = std::make_shared<IndexRun>(count, task);
    QThreadPool *pool = QThreadPool::globalInstance();
    for (qsizetype helper = 1; helper < count; ++helper)
        if (!pool->tryStart([run] { run->work(); }))
            break;
    run->work();
    run->wait();
    if (run->failure)
        std::rethrow_exception(run->failure);
}

} // namespace kelopane::code_scan_zxing
