#pragma once

#include <QtGlobal>

#include <functional>

class QThreadPool;

namespace kelopane::ocr_rapid {

// Threads that work on one page at once: every hardware thread, at least one.
int rapidWorkThreads(unsigned hardwareThreads);

// The worker threads of every plugin object and call in the process, one
// fewer than rapidWorkThreads() because each caller works as well; null on a
// single-threaded machine.
QThreadPool *rapidWorkPool();

// Calls task(0) .. task(count - 1), each once, on the calling thread and on
// idle workers of pool (none when null), and returns when all have returned.
// Work a busy pool has not started is done by the caller, so a call never
// waits for another's tasks. The first exception a task throws is rethrown
// here once every task has finished.
void forEachRapidIndex(qsizetype count, const std::function<void(qsizetype)> &task, QThreadPool *pool);

} // namespace kelopane::ocr_rapid
