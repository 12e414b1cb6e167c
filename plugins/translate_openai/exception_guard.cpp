#include "exception_guard.h"

#include <exception>
#include <new>

namespace kelopane::translate_openai {

namespace {

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

bool callCatchingExceptions(const std::function<bool(QString *error)> &call, QString *error)
{
    try {
        return call(error);
    } catch (const std::bad_alloc &) {
        return fail(error, QStringLiteral("translation failed: out of memory"));
    } catch (const std::exception &exception) {
        return fail(error, QStringLiteral("translation failed: %1").arg(QString::fromLocal8Bit(exception.what())));
    } catch (...) {
        return fail(error, QStringLiteral("translation failed: unknown error"));
    }
}

} // namespace kelopane::translate_openai
