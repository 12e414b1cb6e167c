/*
 * Checks an ONNX Runtime allocator that keeps large freed blocks for later requests. The tests
 * allocate and free through two small helpers, then read the kept byte count or compare addresses
 * to see what became of a freed block. What is kept carries over from one call to the next, so it
 * is emptied before and after each test.
 */
#include "engine/large_blocks.h"

#include <QTest>

#include <onnxruntime_cxx_api.h>

#include <cstring>
#include <vector>

using kelopane::ocr_rapid::kRapidLargeBlockBytes;
using kelopane::ocr_rapid::rapidLargeBlockAllocator;
using kelopane::ocr_rapid::rapidLargeBlocksKept;
using kelopane::ocr_rapid::releaseRapidLargeBlocks;

namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

// The allocator is a C struct of function pointers, so it is passed to its own Alloc. Filling the
// block touches each requested byte, which shows that it is writable to its end; a null result is
// handed back for the caller to check.
void *allocate(std::size_t size)
{
    OrtAllocator *allocator = rapidLargeBlockAllocator();
    void *p = allocator->Alloc(allocator, size);
    if (p)
        std::memset(p, 0x5a, size);
    return p;
}

void release(void *p)
{
    OrtAllocator *allocator = rapidLargeBlockAllocator();
    allocator->Free(allocator, p);
}

} // namespace

class TestRapidLargeBlocks : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each data row as well, so a block kept by one row
    // cannot serve the next.
    void init() { releaseRapidLargeBlocks(); }
    void cleanup() { releaseRapidLargeBlocks(); }
    void alignedAndWritable_data();
    void alignedAndWritable();
    void freedBlockServesASimilarSize_data();
    void freedBlockServesASimilarSize();
    void releaseGivesTheFreeBlocksBack();
    void keepsABoundedAmount();
};

void TestRapidLargeBlocks::alignedAndWritable_data()
{
    QTest::addColumn<qulonglong>("size");
    QTest::newRow("small") << qulonglong(24);
    QTest::newRow("just under large") << qulonglong(kRapidLargeBlockBytes - 1);
    QTest::newRow("large") << qulonglong(kRapidLargeBlockBytes);
    // Comes to 4,187,000 bytes, slightly under 4 MiB and not a power of two.
    QTest::newRow("a line's scores") << qulonglong(158 * 6625 * 4);
}

void TestRapidLargeBlocks::alignedAndWritable()
{
    QFETCH(qulonglong, size);
    void *p = allocate(size);
    QVERIFY(p);
    QCOMPARE(reinterpret_cast<quintptr>(p) % 64, quintptr(0));
    release(p);
    // Holds in both directions because init emptied the store: a block one byte under the
    // threshold must leave nothing kept, and one exactly at it must be kept.
    QCOMPARE(rapidLargeBlocksKept() > 0, size >= kRapidLargeBlockBytes);
}

// A kept block may serve a request half its size, 4 MiB for 2, but not one an eighth of its size,
// 16 MiB for 2, nor one larger than itself.
void TestRapidLargeBlocks::freedBlockServesASimilarSize_data()
{
    QTest::addColumn<qulonglong>("first");
    QTest::addColumn<qulonglong>("second");
    QTest::addColumn<bool>("reused");
    QTest::newRow("same size") << qulonglong(4 * kMiB) << qulonglong(4 * kMiB) << true;
    QTest::newRow("smaller") << qulonglong(4 * kMiB) << qulonglong(2 * kMiB) << true;
    QTest::newRow("far smaller") << qulonglong(16 * kMiB) << qulonglong(2 * kMiB) << false;
    QTest::newRow("larger") << qulonglong(2 * kMiB) << qulonglong(4 * kMiB) << false;
}

void TestRapidLargeBlocks::freedBlockServesASimilarSize()
{
    QFETCH(qulonglong, first);
    QFETCH(qulonglong, second);
    QFETCH(bool, reused);
    void *a = allocate(first);
    QVERIFY(a);
    release(a);
    void *b = allocate(second);
    QVERIFY(b);
    // Equal addresses mean reuse. A kept block that was passed over still occupies its memory, so
    // the second request cannot land on the same address by chance.
    QCOMPARE(a == b, reused);
    release(b);
}

void TestRapidLargeBlocks::releaseGivesTheFreeBlocksBack()
{
    // Both blocks are held at once, so they are distinct and freeing one leaves the other in use.
    void *inUse = allocate(4 * kMiB);
    void *freed = allocate(4 * kMiB);
    release(freed);
    QVERIFY(rapidLargeBlocksKept() >= 4 * kMiB);
    releaseRapidLargeBlocks();
    QCOMPARE(rapidLargeBlocksKept(), std::size_t(0));
    // The block in use stays valid.
    static_cast<char *>(inUse)[4 * kMiB - 1] = 1;
    release(inUse);
}

void TestRapidLargeBlocks::keepsABoundedAmount()
{
    // All twenty blocks are allocated before the first is freed. Freeing each one straight away
    // would let the next request reuse it, and the limit would never be tested; this way 320 MiB
    // is offered to a store that may keep 64.
    std::vector<void *> blocks;
    for (int i = 0; i < 20; ++i)
        blocks.push_back(allocate(16 * kMiB));
    for (void *p : blocks)
        release(p);
    QVERIFY(rapidLargeBlocksKept() > 0);
    QVERIFY(rapidLargeBlocksKept() <= 64 * kMiB);
}

QTEST_GUILESS_MAIN(TestRapidLargeBlocks)
#include "tst_rapid_large_blocks.moc"
