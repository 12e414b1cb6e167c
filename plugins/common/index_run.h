#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

namespace kelopane {

// The indices 0 .. count - 1 of one call, handed out one at a time to the
// caller and to whichever helper threads join it. Held by a shared pointer
// in the caller and its helpers, so that a helper that starts after the
// caller has returned finds nothing left and touches no freed memory.
// Standard locks keep the hand-over visible to the race checker.
struct IndexRun
{
    IndexRun(qsizetype n, const std::function<void(qsizetype)> &t) : count(n), task(&t) {}

    const qsizetype count;
    const std::function<void(qsizetype)> *task;
    std::atomic<qsizetype> next{0};
    std::mutex mutex;
    std::condition_variable allDone;
    qsizetype done = 0;
    std::exception_ptr failure;

    // Runs tasks until none is left; an exception is kept for finish().
    void work()
    {
        for (qsizetype i = next++; i < count; i = next++) {
            std::exception_ptr thrown;
            try {
                (*task)(i);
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

    // Waits for every task, then rethrows the first exception one threw.
    void finish()
    {
        {
            std::unique_lock<std::mutex> lock(mutex);
            allDone.wait(lock, [this] { return done == count; });
        }
        if (failure)
            std::rethrow_exception(failure);
    }
};

} // namespace kelopane
