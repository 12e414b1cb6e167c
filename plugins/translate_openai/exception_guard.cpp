#include "exception_guard.h"

#include <exception>
#include <new>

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
        *error = QStringLiteral("translation failed: out of memory");
    } catch (const std::exception &exception) {
        try {
            *error = QStringLiteral("translation failed: %1").arg(QString::fromLocal8Bit(exception.what()));
        } catch (...) {
            *error = QStringLiteral("translation failed");
        }
    } catch (...) {
        *error = QStringLiteral("translation failed: unknown error");
    }
}

} // namespace kelopane::translate_openai
