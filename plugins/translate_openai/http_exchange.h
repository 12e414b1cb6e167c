#pragma once

#include "openai_translate_config.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace kelopane::translate_openai {

QUrl chatCompletionsUrl(const QString &apiBase);

// Posts body and waits, in a nested event loop on the calling thread, for at
// most config.timeoutMs. On success content holds the first choice's message
// content exactly as the server sent it.
bool postChatCompletion(const OpenAiTranslateConfig &config, const QByteArray &body, QString *content,
                        QString *error);

} // namespace kelopane::translate_openai
