#pragma once

#include "openai_translate_config.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace kelopane::translate_openai {

// Takes the first choice's message content out of a chat-completions
// response body; a blank content counts as missing.
bool readChatCompletionContent(const QByteArray &body, QString *content, QString *error);

QUrl chatCompletionsUrl(const QString &apiBase);

// Posts body and waits, in a nested event loop on the calling thread, for at
// most config.timeoutMs. On success content holds the first choice's message
// content exactly as the server sent it.
bool postChatCompletion(const OpenAiTranslateConfig &config, const QByteArray &body, QString *content,
                        QString *error);

} // namespace kelopane::translate_openai
