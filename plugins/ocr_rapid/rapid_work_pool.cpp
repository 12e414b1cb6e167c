/*
 * Spreads numbered tasks over a process-wide set of threads and the thread that asks for them.
 * forEachRapidIndex posts helpers that share one IndexRun with the caller, then works on that run
 * itself. Posted jobs pass through one queue, guarded with the stop flag by a single mutex, and
 * the threads take them out oldest first.
 */
#include "rapid_work_pool.h"

#include "index_run.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kelopane::ocr_rapid {

struct RapidWorkPool::Impl
{
    int workers = 0;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    std::vector<std::thread> threads;
    bool stopping = false;

    void serve()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return stopping || !queue.empty(); });
                // Tests the queue and not the stop flag, so jobs queued before the stop still run
                // before the thread ends.
                if (queue.empty())
                    return;
                job = std::move(queue.front());
                queue.pop_front();
            }
            // Runs outside the lock so that other threads can post and take jobs meanwhile. A job
            // must not throw: an exception leaving a thread's function ends the process.
            job();
        }
    }
};

RapidWorkPool::RapidWorkPool(int workers)
    : d(std::make_unique<Impl>())
{
    d->workers = std::max(workers, 1);
}

RapidWorkPool::~RapidWorkPool()
{
    {
        // Set under the lock, or a worker that has just tested the condition but not yet gone to
        // sleep could miss the wake-up and make join() wait forever.
        const std::lock_guard<std::mutex> lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_all();
    for (std::thread &thread : d->threads)
        thread.join();
}

int RapidWorkPool::workers() const
{
    return d->workers;
}

void RapidWorkPool::post(std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> lock(d->mutex);
        d->queue.push_back(std::move(job));
        // Threads start with the first job, under the lock, so two first callers cannot both start
        // a set.
        if (d->threads.empty()) {
            for (int i = 0; i < d->workers; ++i)
                d->threads.emplace_back([this] { d->serve(); });
        }
    }
    d->wake.notify_one();
}

int rapidWorkThreads(unsigned hardwareThreads)
{
    return hardwareThreads > 0 ? int(hardwareThreads) : 1;
}

RapidWorkPool *rapidWorkPool()
{
    static const int workers = rapidWorkThreads(std::thread::hardware_concurrency()) - 1;
    if (workers < 1)
        return nullptr;
    // Destroyed when the library is unloaded, after the helpers still queued have run.
    static RapidWorkPool pool(workers);
    return &pool;
}

void forEachRapidIndex(qsizetype count, const std::function<void(qsizetype)> &task, RapidWorkPool *pool)
{
    if (count <= 0)
        return;
    // Shared ownership keeps the run alive for a helper that leaves the queue after this call has
    // returned.
    const auto run = std::make_shared<IndexRun>(count, task);
    if (pool) {
        // The caller takes a share too: 5 tasks need at most 4 helpers, and a single task posts
        // none.
        const qsizetype helpers = std::min<qsizetype>(count - 1, pool->workers());
        for (qsizetype h = 0; h < helpers; ++h)
            pool->post([run] { run->work(); });
    }
    run->work();
    run->finish();
}

} // namespace kelopane::ocr_rapid
