#pragma once

#include <QString>

namespace kelopane::translate_openai {

// Stores the message for the exception being handled; call it only inside a
// catch block. Never throws, also when there is no memory for the message.
void storeCurrentExceptionMessage(QString *error) noexcept;

// Runs call(error) and turns every exception it throws into false and a
// message: nothing may unwind across the plugin interface into the host.
// A template, so that wrapping the call allocates nothing.
template <typename Call>
bool callCatchingExceptions(Call &&call, QString *error) noexcept
{
    try {
        return call(error);
    } catch (...) {
        storeCurrentExceptionMessage(error);
        return false;
    }
}

} // namespace kelopane::translate_openai
