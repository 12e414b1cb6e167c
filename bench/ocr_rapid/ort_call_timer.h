#pragma once

#include <cstdint>

// Time spent inside ONNX Runtime's Run and CreateSession, summed over every
// thread and session of the process, including those of loaded plugins.
namespace ort_call_timer {

int64_t runNanoseconds();
int64_t createSessionNanoseconds();

} // namespace ort_call_timer
