/*
 * Checks a byte budget shared between threads, where a take waits until its amount fits and a give
 * makes room again. Most tests put a take that should wait on its own thread, see that it has not
 * returned after a short pause, then make room and join it. Scope objects are covered too: one
 * holds a share for its lifetime, the other raises the limit for its own.
 */
#include "engine/memory_budget.h"

#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace kelopane::ocr_rapid;

class TestRapidMemoryBudget : public QObject
{
    Q_OBJECT

private slots:
    void admits_data();
    void admits();
    void waitsForRoom();
    void raisedBudgetAdmitsWhatWaited();
    void manyThreadsStayWithin();
};

// With a budget of 64, 40 + 24 fits exactly and 40 + 25 is one too many. A request above the whole
// budget is let in only when nothing is held, as otherwise it could never be met.
void TestRapidMemoryBudget::admits_data()
{
    QTest::addColumn<qint64>("held");
    QTest::addColumn<qint64>("asked");
    QTest::addColumn<bool>("admitted");
    QTest::newRow("fits beside") << qint64(40) << qint64(24) << true;
    QTest::newRow("one byte too many") << qint64(40) << qint64(25) << false;
    QTest::newRow("larger than all, nothing held") << qint64(0) << qint64(1000) << true;
    QTest::newRow("larger than all, some held") << qint64(1) << qint64(1000) << false;
}

// A take that should wait is run on a thread of its own; the budget is then
// given room, so that a wrong wait ends the test instead of hanging it.
void TestRapidMemoryBudget::admits()
{
    QFETCH(qint64, held);
    QFETCH(qint64, asked);
    QFETCH(bool, admitted);
    RapidMemoryBudget budget(64);
    if (held > 0)
        budget.take(held);
    std::atomic<bool> taken{false};
    std::thread asker([&] {
        budget.take(asked);
        taken = true;
    });
    if (admitted) {
        asker.join();
        QCOMPARE(budget.held(), held + asked);
        return;
    }
    // Gives the thread time to get through if the budget wrongly lets it.
    QTest::qWait(50);
    QVERIFY(!taken);
    // Giving back all that was held leaves nothing, so even the request for 1000 now passes and
    // only asked remains held.
    budget.give(held);
    asker.join();
    QCOMPARE(budget.held(), asked);
}

void TestRapidMemoryBudget::waitsForRoom()
{
    RapidMemoryBudget budget(64);
    std::atomic<bool> second{false};
    // Declared outside the block so that it can be joined after share has given its 48 back;
    // joining inside would wait forever, as 48 + 32 exceeds 64.
    std::thread first;
    {
        const RapidBudgetShare share(&budget, 48);
        first = std::thread([&] {
            const RapidBudgetShare other(&budget, 32);
            second = true;
        });
        QTest::qWait(50);
        QVERIFY(!second);
    }
    first.join();
    QVERIFY(second);
    QCOMPARE(budget.held(), qint64(0));
}

void TestRapidMemoryBudget::raisedBudgetAdmitsWhatWaited()
{
    RapidMemoryBudget budget(64);
    budget.take(48);
    std::atomic<bool> second{false};
    std::thread waiter([&] {
        budget.take(32);
        second = true;
    });
    QTest::qWait(50);
    QVERIFY(!second);
    {
        // Raises the limit to 64 + 16 = 80, exactly the 48 held plus the 32 waiting.
        const RapidBudgetRaise raise(&budget, 16);
        waiter.join();
        QVERIFY(second);
        QCOMPARE(budget.held(), qint64(80));
    }
    budget.give(80);
    // Back at 64, a take of 65 waits again until nothing is held: here nothing is.
    budget.take(65);
    QCOMPARE(budget.held(), qint64(65));
}

// However the threads interleave, what is held never passes the budget.
void TestRapidMemoryBudget::manyThreadsStayWithin()
{
    constexpr qint64 limit = 100;
    RapidMemoryBudget budget(limit);
    std::atomic<qint64> inFlight{0};
    std::atomic<qint64> most{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Amounts run from 10 to 49, all below the limit, so the exception for oversized
                // requests never applies. Eight threads could hold far more than 100 together if
                // takes did not wait.
                const qint64 bytes = 10 + (t * 7 + i) % 40;
                // The share is taken before inFlight grows and given back after it shrinks, so
                // inFlight never counts bytes the budget has already released.
                const RapidBudgetShare share(&budget, bytes);
                const qint64 now = inFlight += bytes;
                qint64 seen = most;
                // Raises most to now unless another thread has recorded more; a failed exchange
                // reloads seen and the comparison is made again.
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                inFlight -= bytes;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QVERIFY(most <= limit);
    QCOMPARE(budget.held(), qint64(0));
}

QTEST_MAIN(TestRapidMemoryBudget)
#include "tst_rapid_memory_budget.moc"
