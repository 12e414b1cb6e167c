/*
 * Runs a callable inside a try block and turns whatever it throws into a false result, with a
 * message chosen by the exception's type.
 */
#include "rapid_call_guard.h"

#include "error_message.h"

#include <onnxruntime_cxx_api.h>

#include <exception>
#include <new>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

bool guardRapidCall(const std::function<bool()> &call, QString *error)
{
    // Ort::Exception and std::bad_alloc both derive from std::exception, so their handlers must
    // come before the general one.
    try {
        return call();
    } catch (const Ort::Exception &e) {
        setError(error, u"onnx runtime error: %1"_s.arg(QString::fromUtf8(e.what())));
    } catch (const std::bad_alloc &) {
        setError(error, u"out of memory during ocr"_s);
    } catch (const std::exception &e) {
        setError(error, u"ocr failed: %1"_s.arg(QString::fromUtf8(e.what())));
    } catch (...) {
        setError(error, u"ocr failed: unknown exception"_s);
    }
    return false;
}

} // namespace kelopane::ocr_rapid
