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

// ONNX Runtime's blocks below this go to the heap (bytes): the largest of
// its small buffers are under a few hundred KiB, a line's scores 4 MiB and
// detection's maps 16 MiB. Blocks from 64 KiB on here kept no less memory
// idle, the heaps' limits set, and took 10% longer on a full-HD page: each
// fresh block is mapped and faulted in, where the heap reuses its own.
constexpr std::size_t kRapidLargeBlockBytes = std::size_t(1) << 20;
// ONNX Runtime's allocator for CPU tensors: its blocks of that size and more
// come from the store; it lives as long as the process.
OrtAllocator *rapidLargeBlockAllocator();

} // namespace kelopane::ocr_rapid
