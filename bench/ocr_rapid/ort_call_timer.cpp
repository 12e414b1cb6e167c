/*
 * Stands in for ONNX Runtime's entry point and measures the time spent behind it. A caller that
 * gets this OrtGetApiBase asks it for the API table; the real library is then looked up, its table
 * copied and three entries replaced by wrappers. The wrappers forward to the real table and add
 * their elapsed time to two totals. These are never reset, so a reader interested in one stretch
 * takes a difference.
 */
#include "ort_call_timer.h"

#include <onnxruntime_c_api.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// The benchmark exports its own OrtGetApiBase, so that the plugin it loads
// and the code it links both reach ONNX Runtime through a copy of the API
// table whose Run and session creation entries measure the time they take.

namespace {

// Atomic because calls can end on several threads at once. Overlapping calls each add their full
// length: two of 10 ms side by side count as 20 ms.
std::atomic<int64_t> runTotal{0};
std::atomic<int64_t> createTotal{0};
// Written once inside call_once, before timedApi is handed out, so the wrappers read it without a
// lock.
const OrtApi *realApi = nullptr;
OrtApi timedApi;

int64_t now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A failed call is timed too, and its status goes to the caller untouched, who still has to
// release it.
OrtStatusPtr ORT_API_CALL timedRun(OrtSession *session, const OrtRunOptions *options, const char *const *inputNames,
                                   const OrtValue *const *inputs, size_t inputCount, const char *const *outputNames,
                                   size_t outputCount, OrtValue **outputs) NO_EXCEPTION
{
    const int64_t start = now();
    OrtStatusPtr status = realApi->Run(session, options, inputNames, inputs, inputCount, outputNames, outputCount, outputs);
    runTotal += now() - start;
    return status;
}

OrtStatusPtr ORT_API_CALL timedCreateSession(const OrtEnv *env, const ORTCHAR_T *modelPath,
                                             const OrtSessionOptions *options, OrtSession **out) NO_EXCEPTION
{
    const int64_t start = now();
    OrtStatusPtr status = realApi->CreateSession(env, modelPath, options, out);
    createTotal += now() - start;
    return status;
}

OrtStatusPtr ORT_API_CALL timedCreateSessionFromArray(const OrtEnv *env, const void *data, size_t length,
                                                      const OrtSessionOptions *options, OrtSession **out) NO_EXCEPTION
{
    const int64_t start = now();
    OrtStatusPtr status = realApi->CreateSessionFromArray(env, data, length, options, out);
    createTotal += now() - start;
    return status;
}

const OrtApiBase *realApiBase()
{
    using GetApiBase = const OrtApiBase *(ORT_API_CALL *)();
    static const OrtApiBase *base = [] {
        // RTLD_NEXT searches behind this object. A plain call to OrtGetApiBase would come back to
        // the definition below.
        auto real = reinterpret_cast<GetApiBase>(dlsym(RTLD_NEXT, "OrtGetApiBase"));
        if (!real) {
            std::fprintf(stderr, "bench-ocr: ONNX Runtime not found behind the timer\n");
            std::abort();
        }
        return real();
    }();
    return base;
}

const OrtApi *ORT_API_CALL timedGetApi(uint32_t version) NO_EXCEPTION
{
    static std::once_flag once;
    std::call_once(once, [version] {
        realApi = realApiBase()->GetApi(version);
        // With no table for this version the caller gets null, as from the runtime itself.
        if (!realApi)
            return;
        // The copy has to come before the three assignments, or it would overwrite them. The other
        // entries keep pointing into the runtime and are not measured.
        std::memcpy(&timedApi, realApi, sizeof(OrtApi));
        timedApi.Run = timedRun;
        timedApi.CreateSession = timedCreateSession;
        timedApi.CreateSessionFromArray = timedCreateSessionFromArray;
    });
    return realApi ? &timedApi : nullptr;
}

const char *ORT_API_CALL versionString() NO_EXCEPTION
{
    return realApiBase()->GetVersionString();
}

} // namespace

extern "C" const OrtApiBase *ORT_API_CALL OrtGetApiBase(void) NO_EXCEPTION
{
    static const OrtApiBase timedBase = {timedGetApi, versionString};
    return &timedBase;
}

namespace ort_call_timer {

int64_t runNanoseconds()
{
    return runTotal.load();
}

int64_t createSessionNanoseconds()
{
    return createTotal.load();
}

} // namespace ort_call_timer
