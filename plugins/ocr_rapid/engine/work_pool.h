#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace kelopane::ocr_rapid {

// Threads that work on one page at once: half the hardware threads, rounded
// up. Each recognition in flight keeps several megabytes in its thread's heap;
// twice as many measured no faster on a full-HD page.
int rapidWorkThreads(unsigned hardwareThreads);

// At most a fixed number of worker threads, each started when work comes
// that no started one is free for, and stopped by the destructor, which
// first runs what is still queued. Built on the standard
// library's threads and locks, which the race checker sees.
class RapidWorkPool
{
public:
    explicit RapidWorkPool(int workers);
    ~RapidWorkPool();
    RapidWorkPool(const RapidWorkPool &) = delete;
    RapidWorkPool &operator=(const RapidWorkPool &) = delete;

    int workers() const;
    void post(std::function<void()> job);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The workers of every plugin object and call in the process, one fewer than
// rapidWorkThreads() because each caller works as well; null on a
// single-threaded machine.
RapidWorkPool *rapidWorkPool();

// Calls task(0) .. task(count - 1), each once, on the calling thread and on
// idle workers of pool (none when null), and returns when all have returned.
// Work a busy pool has not started is done by the caller, so a call never
// waits for another's tasks. The first exception a task throws is rethrown
// here once every task has finished.
void forEachRapidIndex(qsizetype count, const std::function<void(qsizetype)> &task, RapidWorkPool *pool);

} // namespace kelopane::ocr_rapid
