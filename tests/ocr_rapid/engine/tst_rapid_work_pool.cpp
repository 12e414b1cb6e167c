/*
 * Checks how many threads the work uses, the pool that runs posted jobs, and the loop that spreads
 * indices over a pool and the calling thread. Jobs are held on a shared future, so a test can look
 * at the pool while its workers are occupied, and atomic counters record what ran and how much at
 * once. The future must be released before the pool goes out of scope, because the pool waits for
 * its jobs.
 */
#include "engine/work_pool.h"

#include <QTest>
#include <QThread>

#include <QElapsedTimer>
#include <QScopeGuard>

#include <sched.h>

#include <atomic>
#include <future>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

using kelopane::ocr_rapid::forEachRapidIndex;
using kelopane::ocr_rapid::rapidHardwareThreads;
using kelopane::ocr_rapid::rapidWorkThreads;
using kelopane::ocr_rapid::RapidWideWork;
using kelopane::ocr_rapid::RapidWorkPool;

namespace {

// Waits up to a few seconds for value to reach wanted; true when it did.
bool reaches(const std::atomic<int> &value, int wanted)
{
    QElapsedTimer timer;
    timer.start();
    while (value.load() < wanted && timer.elapsed() < 5000)
        QThread::msleep(1);
    // Reads the value once more, so an arrival right at the deadline still counts.
    return value.load() >= wanted;
}

} // namespace

class TestRapidWorkPool : public QObject
{
    Q_OBJECT

private slots:
    void workThreads_data();
    void workThreads();
    void hardwareThreadsFollowTheAffinityMask();
    void everyIndexOnce_data();
    void everyIndexOnce();
    void busyPoolLeavesTheWorkToTheCaller();
    void exceptionAfterTheOthersFinish();
    void wideWorkRunsMoreAtOnce_data();
    void wideWorkRunsMoreAtOnce();
};

void TestRapidWorkPool::workThreads_data()
{
    QTest::addColumn<unsigned>("hardware");
    QTest::addColumn<int>("threads");
    // A hardware count of 0 means that it is not known, and one thread must still come out.
    QTest::newRow("unknown") << 0u << 1;
    QTest::newRow("one") << 1u << 1;
    QTest::newRow("two") << 2u << 1;
    QTest::newRow("fifteen") << 15u << 8;
    QTest::newRow("sixteen") << 16u << 8;
}

void TestRapidWorkPool::workThreads()
{
    QFETCH(unsigned, hardware);
    QFETCH(int, threads);
    QCOMPARE(rapidWorkThreads(hardware), threads);
}

void TestRapidWorkPool::hardwareThreadsFollowTheAffinityMask()
{
    QVERIFY(rapidHardwareThreads() >= 1);
    // A thread narrowed to one processor, as taskset narrows a process.
    unsigned narrowed = 0;
    // A pid of 0 makes the affinity calls act on the calling thread, so narrowing a short-lived
    // thread leaves the test's own mask as it was. Joining it at once makes narrowed readable
    // without a race.
    std::thread([&narrowed] {
        cpu_set_t mask;
        CPU_ZERO(&mask);
        if (sched_getaffinity(0, sizeof(mask), &mask) != 0)
            return;
        int first = 0;
        // Looks for a processor the thread may already use, since processor 0 need not be among
        // them. A successful call gives a mask with at least one bit set, so the search ends.
        while (!CPU_ISSET(first, &mask))
            ++first;
        CPU_ZERO(&mask);
        CPU_SET(first, &mask);
        if (sched_setaffinity(0, sizeof(mask), &mask) == 0)
            narrowed = rapidHardwareThreads();
    }).join();
    QCOMPARE(narrowed, 1u);
}

void TestRapidWorkPool::everyIndexOnce_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("workers");
    QTest::newRow("nothing") << 0 << 3;
    QTest::newRow("one, no pool") << 1 << 0;
    QTest::newRow("many, no pool") << 50 << 0;
    QTest::newRow("fewer than workers") << 2 << 3;
    QTest::newRow("many") << 500 << 3;
}

void TestRapidWorkPool::everyIndexOnce()
{
    QFETCH(int, count);
    QFETCH(int, workers);
    RapidWorkPool pool(workers);
    // One counter per index, starting at zero: an index that is skipped leaves 0 and one handed
    // out twice gives 2, so both fail the check below.
    std::vector<std::atomic<int>> calls(count);
    forEachRapidIndex(count, [&](qsizetype i) { ++calls[i]; }, workers > 0 ? &pool : nullptr);
    for (int i = 0; i < count; ++i)
        QCOMPARE(calls[i].load(), 1);
}

void TestRapidWorkPool::busyPoolLeavesTheWorkToTheCaller()
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    {
        RapidWorkPool pool(1);
        // Occupies the only worker, so the five calls can finish only on the calling thread. A
        // loop that waited for the pool to pick up its share would hang here.
        pool.post([released] { released.wait(); });
        std::atomic<int> done = 0;
        forEachRapidIndex(5, [&](qsizetype) { ++done; }, &pool);
        // Comes before the check because a failing check returns at once, and the pool would then
        // wait for a job that is never released.
        release.set_value();
        QCOMPARE(done.load(), 5);
    }
}

void TestRapidWorkPool::exceptionAfterTheOthersFinish()
{
    RapidWorkPool pool(3);
    std::atomic<int> finished = 0;
    // One of the 20 indices throws while the others sleep briefly, so many are still to finish at
    // that moment. A count of 19 right after the throw shows that the exception is held back until
    // the rest are done.
    const auto task = [&](qsizetype i) {
        if (i == 3)
            throw std::runtime_error("box 3");
        QThread::usleep(500);
        ++finished;
    };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, forEachRapidIndex(20, task, &pool));
    QCOMPARE(finished.load(), 19);
}

// The pool runs one job at a time, and up to three while a RapidWideWork exists, whether that was
// created before the jobs were posted or while they were queued.
void TestRapidWorkPool::wideWorkRunsMoreAtOnce_data()
{
    QTest::addColumn<bool>("wideBefore");
    QTest::addColumn<bool>("wideWhileQueued");
    QTest::addColumn<int>("atOnce");
    QTest::newRow("narrow") << false << false << 1;
    QTest::newRow("wide from the start") << true << false << 3;
    QTest::newRow("widened while jobs wait") << false << true << 3;
}

void TestRapidWorkPool::wideWorkRunsMoreAtOnce()
{
    QFETCH(bool, wideBefore);
    QFETCH(bool, wideWhileQueued);
    QFETCH(int, atOnce);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> running = 0;
    std::atomic<int> most = 0;
    {
        RapidWorkPool pool(1, 3);
        // Released before the pool waits for its jobs, also when a check fails.
        const auto releaseJobs = qScopeGuard([&] { release.set_value(); });
        // Optional so that it can be created at either of two points. Locals are destroyed in
        // reverse order: the widening ends first, then the guard releases the jobs, then the pool
        // waits for them.
        std::optional<RapidWideWork> wide;
        if (wideBefore)
            wide.emplace(&pool);
        QCOMPARE(pool.workers(), wideBefore ? 3 : 1);
        // Four jobs are one more than the wide limit, so at least one has to stay queued in each
        // row.
        for (int i = 0; i < 4; ++i) {
            // The counters are captured by reference and live outside the block, so they outlast
            // the pool and its jobs.
            pool.post([&, released] {
                const int now = ++running;
                for (int seen = most.load(); seen < now && !most.compare_exchange_weak(seen, now);) {
                }
                released.wait();
                --running;
            });
        }
        // With one job running and held, the others are known to be waiting when the pool is
        // widened below.
        QVERIFY(reaches(running, 1));
        if (wideWhileQueued)
            wide.emplace(&pool);
        QVERIFY(reaches(running, atOnce));
        // Time for a job beyond the limit to start, which must not happen.
        QThread::msleep(50);
        QCOMPARE(running.load(), atOnce);
    }
    // Read after the pool is gone, so it also covers jobs that started only while the pool was
    // finishing.
    QCOMPARE(most.load(), atOnce);
}

QTEST_APPLESS_MAIN(TestRapidWorkPool)
#include "tst_rapid_work_pool.moc"
