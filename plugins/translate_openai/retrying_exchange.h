#pragma once

#include "http_exchange.h"
#include "openai_translate_config.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

namespace kelopane::translate_openai {

// postChatCompletion again, up to config.maxRetries more times, while the
// failure may pass and the pause before the next attempt ends before the
// deadline.
bool postChatCompletionWithRetries(const OpenAiTranslateConfig &config, const QByteArray &body,
                                   const QDeadlineTimer &deadline, ChatCompletionAnswer *answer, QString *error);

} // namespace kelopane::translate_openai
