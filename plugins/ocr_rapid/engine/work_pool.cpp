#include "engine/work_pool.h"

#include "index_run.h"

#include <sched.h>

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
    int wideWorkers = 0;
    // RapidWideWork objects alive.
    int widened = 0;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    std::vector<std::thread> threads;
    // Threads started and not busy with a job.
    qsizetype ready = 0;
    int running = 0;
    bool stopping = false;

    int limit() const { return widened > 0 ? wideWorkers : workers; }

    // Starts a thread for each queued job that no started thread is free for,
    // within the limit: a call that needs two never pays for the rest, nor do
    // their heaps. Called with the mutex held.
    void startThreads()
    {
        while (qsizetype(queue.size()) > ready && int(threads.size()) < limit()) {
            threads.emplace_back([this] { serve(); });
            ++ready;
        }
    }

    void serve()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            // Past the limit a job waits for a running one to end; once
            // stopping, what is left runs regardless.
            wake.wait(lock, [this] { return stopping || (!queue.empty() && running < limit()); });
            if (queue.empty())
                return;
            std::function<void()> job = std::move(queue.front());
            queue.pop_front();
            --ready;
            ++running;
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
            ++ready;
            --running;
        }
    }
};

RapidWorkPool::RapidWorkPool(int workers, int wideWorkers)
    : d(std::make_unique<Impl>())
{
    d->workers = std::max(workers, 1);
    d->wideWorkers = std::max(wideWorkers, d->workers);
}

RapidWorkPool::~RapidWorkPool()
{
    {
        const std::lock_guard<std::mutex> lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_all();
    for (std::thread &thread : d->threads)
        thread.join();
}

int RapidWorkPool::workers() const
{
    const std::lock_guard<std::mutex> lock(d->mutex);
    return d->limit();
}

void RapidWorkPool::widen(int change)
{
    {
        const std::lock_guard<std::mutex> lock(d->mutex);
        d->widened += change;
        d->startThreads();
    }
    // Jobs held back by the narrower limit may start now.
    d->wake.notify_all();
}

void RapidWorkPool::post(std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> lock(d->mutex);
        d->queue.push_back(std::move(job));
        d->startThreads();
    }
    d->wake.notify_one();
}

RapidWideWork::RapidWideWork(RapidWorkPool *pool)
    : pool(pool)
{
    if (pool)
        pool->widen(1);
}

RapidWideWork::~RapidWideWork()
{
    if (pool)
        pool->widen(-1);
}

unsigned rapidHardwareThreads()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return unsigned(CPU_COUNT(&allowed));
    return std::max(1u, std::thread::hardware_concurrency());
}

int rapidWorkThreads(unsigned hardwareThreads)
{
    return std::max(1, int((hardwareThreads + 1) / 2));
}

RapidWorkPool *rapidWorkPool()
{
    static const unsigned hardware = rapidHardwareThreads();
    static const int workers = rapidWorkThreads(hardware) - 1;
    if (workers < 1)
        return nullptr;
    // Destroyed when the library is unloaded, after the helpers still queued have run.
    static RapidWorkPool pool(workers, int(hardware) - 1);
    return &pool;
}

void forEachRapidIndex(qsizetype count, const std::function<void(qsizetype)> &task, RapidWorkPool *pool)
{
    if (count <= 0)
        return;
    const auto run = std::make_shared<IndexRun>(count, task);
    if (pool) {
        const qsizetype helpers = std::min<qsizetype>(count - 1, pool->workers());
        for (qsizetype h = 0; h < helpers; ++h)
            pool->post([run] { run->work(); });
    }
    run->work();
    run->finish();
}

} // namespace kelopane::ocr_rapid
