#pragma once

#include <QString>

#include <functional>

namespace kelopane::ocr_rapid {

// Runs call and turns any exception it lets out into false and a message:
// nothing may cross the plugin interface, where the host would terminate.
bool guardRapidCall(const std::function<bool()> &call, QString *error);

} // namespace kelopane::ocr_rapid
