#pragma once

namespace kelopane::ocr_rapid {

// Sets the C library's heaps, once per process, to give freed memory back to
// the system instead of keeping it for the thread that freed it. Left alone,
// glibc raises its limits to the largest block freed so far: after a page
// the heap of each worker thread kept up to twice that, some 35 MiB in all
// while the plugin sat idle. The limits hold for the whole process, the
// host's own blocks too.
void keepRapidHeapsSmall();

// Gives back what the store of large blocks and the heaps hold free now.
void releaseRapidFreedMemory();

} // namespace kelopane::ocr_rapid
