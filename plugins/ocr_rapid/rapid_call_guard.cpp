#include "rapid_call_guard.h"

#include "error_message.h"

#include <onnxruntime_cxx_api.h>

#include <exception>
#include <new>

namespace kelopane::ocr_rapid {

bool guardRapidCall(const std::function<bool()> &call, QString *error)
{
    try {
        return call();
    } catch (const Ort::Exception &e) {
        setError(error, QStringLiteral("onnx runtime error: %1").arg(QString::fromUtf8(e.what())));
    } catch (const std::bad_alloc &) {
        setError(error, QStringLiteral("out of memory during ocr"));
    } catch (const std::exception &e) {
        setError(error, QStringLiteral("ocr failed: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        setError(error, QStringLiteral("ocr failed: unknown exception"));
    }
    return false;
}

} // namespace kelopane::ocr_rapid
