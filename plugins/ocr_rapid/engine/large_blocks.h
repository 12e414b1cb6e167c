#pragma once

#include <cstddef>

struct OrtAllocator;

namespace kelopane::ocr_rapid {

// Large blocks of every thread in one store of their own, outside the heap.
// The heap keeps what a thread freed for that thread, and once a large block
// has gone back to the system it serves blocks of that size from the heap
// too, so each recognition thread would hold a page's worth of large buffers
// of its own from the second page on. Blocks taken here are reused by any
// thread and given back to the system by releaseRapidLargeBlocks().
void *takeRapidBlock(std::size_t size);
void giveRapidBlock(void *block);
// Unmaps the free blocks of the store; blocks in use stay.
void releaseRapidLargeBlocks();
// Bytes of the free blocks the store keeps.
std::size_t rapidLargeBlocksKept();

// ONNX Runtime's blocks below this go to the heap (bytes). A line's
// activations run from some 100 KiB to a few MiB; from the heap, those of
// each worker thread stayed in its own heap, some 2 MiB each after a page,
// where the store serves any thread and gives them all back when the call ends.
constexpr std::size_t kRapidLargeBlockBytes = std::size_t(64) << 10;
// ONNX Runtime's allocator for CPU tensors: its blocks of that size and more
// come from the store; it lives as long as the process.
OrtAllocator *rapidLargeBlockAllocator();

} // namespace kelopane::ocr_rapid
