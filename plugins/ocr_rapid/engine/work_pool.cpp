#include "engine/work_pool.h"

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
    // Threads started and not busy with a job.
    qsizetype ready = 0;
    bool stopping = false;

    void serve()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty())
                return;
            std::function<void()> job = std::move(queue.front());
            queue.pop_front();
            --ready;
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
            ++ready;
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
        // A thread is started only for work no started thread is free for:
        // a call that needs two never pays for the rest, nor do their heaps.
        if (qsizetype(d->queue.size()) > d->ready && int(d->threads.size()) < d->workers) {
            d->threads.emplace_back([this] { d->serve(); });
            ++d->ready;
        }
    }
    d->wake.notify_one();
}

int rapidWorkThreads(unsigned hardwareThreads)
{
    return std::max(1, int((hardwareThreads + 1) / 2));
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
