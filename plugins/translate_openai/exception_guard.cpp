#include "exception_guard.h"

#include <exception>
#include <new>

using namespace Qt::StringLiterals;

namespace kelopane::translate_openai {

void storeCurrentExceptionMessage(QString *error) noexcept
{
    if (!error)
        return;
    // Literals need no allocation, so they are safe to store when memory
    // has run out.
    try {
        throw;
    } catch (const std::bad_alloc &) {
        *error = u"translation failed: out of memory"_s;
    } catch (const std::exception &exception) {
        try {
            *error = u"translation failed: %1"_s.arg(QString::fromLocal8Bit(exception.what()));
        } catch (...) {
            *error = u"translation failed"_s;
        }
    } catch (...) {
        *error = u"translation failed: unknown error"_s;
    }
}

} // namespace kelopane::translate_openai
