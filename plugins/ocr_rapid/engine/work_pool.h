#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace kelopane::ocr_rapid {

// The hardware threads this process may run on: those of its affinity mask,
// which taskset, a container or a job scheduler may narrow below the
// machine's. More threads than that only take turns on the same cores.
unsigned rapidHardwareThreads();

// Threads that work on one page at once: half the hardware threads, rounded
// up. Each recognition in flight keeps several megabytes in its thread's heap;
// twice as many measured no faster on a full-HD page. Pages of long
// recognition read on every hardware thread (RapidWideWork).
int rapidWorkThreads(unsigned hardwareThreads);

// Worker threads, each started when work comes that no started one is free
// for, and stopped by the destructor, which first runs what is still queued.
// At most workers jobs run at once, and up to wideWorkers while a
// RapidWideWork on the pool lives. Built on the standard library's threads
// and locks, which the race checker sees.
class RapidWorkPool
{
public:
    explicit RapidWorkPool(int workers, int wideWorkers = 0);
    ~RapidWorkPool();
    RapidWorkPool(const RapidWorkPool &) = delete;
    RapidWorkPool &operator=(const RapidWorkPool &) = delete;

    // Jobs that may run at once now.
    int workers() const;
    void post(std::function<void()> job);

private:
    friend class RapidWideWork;
    void widen(int change);

    struct Impl;
    std::unique_ptr<Impl> d;
};

// While one lives, its pool runs as many jobs at once as it may have
// threads: for work long enough that the time saved is worth the memory of
// more jobs in flight. Does nothing without a pool.
class RapidWideWork
{
public:
    explicit RapidWideWork(RapidWorkPool *pool);
    ~RapidWideWork();
    RapidWideWork(const RapidWideWork &) = delete;
    RapidWideWork &operator=(const RapidWideWork &) = delete;

private:
    RapidWorkPool *pool;
};

// The workers of every plugin object and call in the process, one fewer than
// rapidWorkThreads() because each caller works as well, and one fewer than
// the hardware threads in wide work; null on a single-threaded machine.
RapidWorkPool *rapidWorkPool();

// Calls task(0) .. task(count - 1), each once, on the calling thread and on
// idle workers of pool (none when null), and returns when all have returned.
// Work a busy pool has not started is done by the caller, so a call never
// waits for another's tasks. The first exception a task throws is rethrown
// here once every task has finished.
void forEachRapidIndex(qsizetype count, const std::function<void(qsizetype)> &task, RapidWorkPool *pool);

} // namespace kelopane::ocr_rapid
