#include "engine/large_blocks.h"

#include <QtMath>

#include <onnxruntime_cxx_api.h>

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <mutex>

namespace kelopane::ocr_rapid {

namespace {

// Sizes are rounded up to a quarter of their power of two, so that lines of
// similar width share blocks for at most a quarter more memory.
constexpr int kClassSteps = 4;
// A free block serves a request up to this many times smaller: a line's
// buffers vary with its width, and a fresh block costs a fault per page
// where a kept one costs none.
constexpr std::size_t kReuseSlack = 4;
// Free blocks kept at most (bytes); past it, freed blocks go back to the
// system. Twice as much measured a little faster on many pages in one call
// but let it peak some 40 MiB higher.
constexpr std::size_t kKeptBytes = std::size_t(64) << 20;
// Each block starts with its size, 0 for a heap block; the data after it
// stays aligned for any vector type (bytes).
constexpr std::size_t kHeaderBytes = 64;

std::size_t classBytes(std::size_t size)
{
    const std::size_t power = std::size_t(qNextPowerOfTwo(quint64(size))) / 2;
    const std::size_t step = std::max<std::size_t>(power / kClassSteps, 1);
    return (size + step - 1) / step * step;
}

struct Store
{
    std::mutex mutex;
    std::multimap<std::size_t, void *> free;
    std::size_t freeBytes = 0;
};

Store &store()
{
    // Never destroyed: ONNX Runtime may free its last tensors while the process exits.
    static Store *const s = new Store;
    return *s;
}

std::size_t &sizeOf(void *block)
{
    return *static_cast<std::size_t *>(block);
}

void *dataOf(void *block)
{
    return static_cast<char *>(block) + kHeaderBytes;
}

void *blockOf(void *data)
{
    return static_cast<char *>(data) - kHeaderBytes;
}

} // namespace

void *takeRapidBlock(std::size_t size)
{
    const std::size_t bytes = classBytes(size + kHeaderBytes);
    Store &s = store();
    void *block = nullptr;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        const auto it = s.free.lower_bound(bytes);
        if (it != s.free.end() && it->first <= bytes * kReuseSlack) {
            block = it->second;
            s.freeBytes -= it->first;
            s.free.erase(it);
        }
    }
    if (!block) {
        block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            return nullptr;
        // Faulted in a huge page at a time where the system allows it: a
        // fresh block of ordinary pages costs more than the heap's reuse.
        madvise(block, bytes, MADV_HUGEPAGE);
        sizeOf(block) = bytes;
    }
    return dataOf(block);
}

void giveRapidBlock(void *data)
{
    void *block = blockOf(data);
    const std::size_t bytes = sizeOf(block);
    {
        Store &s = store();
        const std::lock_guard<std::mutex> lock(s.mutex);
        if (s.freeBytes + bytes <= kKeptBytes) {
            // First among its size, so that the block freed last, the one
            // most likely still in a processor's cache, is taken first.
            s.free.emplace_hint(s.free.lower_bound(bytes), bytes, block);
            s.freeBytes += bytes;
            return;
        }
    }
    munmap(block, bytes);
}

void releaseRapidLargeBlocks()
{
    std::multimap<std::size_t, void *> blocks;
    {
        Store &s = store();
        const std::lock_guard<std::mutex> lock(s.mutex);
        blocks.swap(s.free);
        s.freeBytes = 0;
    }
    for (const auto &[bytes, block] : blocks)
        munmap(block, bytes);
}

std::size_t rapidLargeBlocksKept()
{
    Store &s = store();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.freeBytes;
}

namespace {

struct LargeBlockAllocator : OrtAllocator
{
    Ort::MemoryInfo info = Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeDefault);
};

} // namespace

OrtAllocator *rapidLargeBlockAllocator()
{
    static LargeBlockAllocator *const allocator = [] {
        auto *a = new LargeBlockAllocator;
        a->version = ORT_API_VERSION;
        a->Alloc = [](OrtAllocator *, size_t size) -> void * {
            if (size >= kRapidLargeBlockBytes)
                return takeRapidBlock(size);
            void *block = std::aligned_alloc(kHeaderBytes, (size + 2 * kHeaderBytes - 1) / kHeaderBytes * kHeaderBytes);
            if (!block)
                return nullptr;
            sizeOf(block) = 0;
            return dataOf(block);
        };
        a->Free = [](OrtAllocator *, void *p) {
            if (!p)
                return;
            if (sizeOf(blockOf(p)) > 0)
                giveRapidBlock(p);
            else
                std::free(blockOf(p));
        };
        a->Info = [](const OrtAllocator *self) -> const OrtMemoryInfo * {
            return static_cast<const LargeBlockAllocator *>(self)->info;
        };
        a->Reserve = nullptr;
        return a;
    }();
    return allocator;
}

} // namespace kelopane::ocr_rapid
