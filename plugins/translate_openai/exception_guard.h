#pragma once

#include <QString>

#include <functional>

namespace kelopane::translate_openai {

// Runs call and turns every exception it throws into false and a message:
// nothing may unwind across the plugin interface into the host.
bool callCatchingExceptions(const std::function<bool(QString *error)> &call, QString *error);

} // namespace kelopane::translate_openai
