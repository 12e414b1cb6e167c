#include "engine/heap_release.h"

#include "engine/large_blocks.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kelopane::ocr_rapid {

namespace {

#if defined(__GLIBC__)
// Blocks from this size on are mapped for themselves and unmapped when freed
// (bytes): the most glibc would raise the limit to itself, so that page copies,
// maps and tensors are reused from the heap as they would be.
constexpr int kMappedBlockBytes = 32 << 20;
// A heap gives back its free end once it exceeds this (bytes), where glibc
// would let it grow to twice the largest block freed. Measured on a full-HD
// page, against glibc's own limits, same run: 128 KiB kept a few MiB less
// but took 6 to 8% longer, 512 KiB 3% longer, and both peaked some 28 MiB
// lower; 1 MiB kept 3 MiB more while idle.
constexpr int kKeptHeapEndBytes = 512 << 10;
#endif

} // namespace

void keepRapidHeapsSmall()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
        mallopt(M_TRIM_THRESHOLD, kKeptHeapEndBytes);
    });
#endif
}

void releaseRapidFreedMemory()
{
    releaseRapidLargeBlocks();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace kelopane::ocr_rapid
