#pragma once

#include <QtGlobal>

#include <functional>

namespace kelopane::code_scan_zxing {

// Calls task(0) .. task(count - 1), each once, on the calling thread and on
// those threads of Qt's global pool that are idle at the call, and returns
// when all have returned. Work no idle thread took is done by the caller, so
// a call never waits for work that has not started, also when the caller is
// itself one of the pool's threads. The first exception a task throws is
// rethrown here once every task has finished.
void forEachIndexOnIdleThreads(qsizetype count, const std::function<void(qsizetype)> &task);

} // namespace kelopane::code_scan_zxing
