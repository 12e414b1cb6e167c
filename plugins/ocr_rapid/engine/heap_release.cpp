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
// (bytes). ONNX Runtime's buffers of this size and more come from the store
// of large blocks; ours are page copies, maps and line tensors.
constexpr int kMappedBlockBytes = 1 << 20;
// A heap gives back its free end once it exceeds this (bytes): glibc's
// default, which it would raise to twice the largest block freed. Measured
// on a full-HD page: 3 MiB kept against 33 MiB, for 2% more processor time.
constexpr int kKeptHeapEndBytes = 128 << 10;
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
