#pragma once

#include "openai_translate_config.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QUrl>

namespace kelopane::translate_openai {

// The most of a response body that is ever held; a longer body is abandoned
// while it arrives.
constexpr qsizetype kMaxResponseBytes = 8 * 1024 * 1024;

// What the first choice of a chat-completions answer says.
struct ChatCompletionAnswer
{
    QString content;
    QString finishReason;
};

// How one exchange ended, for deciding whether another attempt may help.
struct ExchangeStatus
{
    int httpStatus = 0; // 0: no HTTP answer
    bool timedOut = false;
    QByteArray retryAfter;
    QByteArray retryAfterMs;
};

// The path of apiBase gets "/chat/completions"; its query and fragment stay.
QUrl chatCompletionsUrl(const QString &apiBase);

// Posts body and waits, in a nested event loop on the calling thread, until
// the deadline at the latest, body included.
bool postChatCompletion(const OpenAiTranslateConfig &config, const QByteArray &body, const QDeadlineTimer &deadline,
                        ChatCompletionAnswer *answer, ExchangeStatus *status, QString *error);

// The same within config.timeoutMs; content is the first choice's message
// content exactly as the server sent it.
bool postChatCompletion(const OpenAiTranslateConfig &config, const QByteArray &body, QString *content,
                        QString *error);

// Reads the first choice of a chat-completions response body.
bool readChatCompletionEnvelope(const QByteArray &body, ChatCompletionAnswer *answer, QString *error);

// Body text fit for a message: secrets masked, at most maxBytes of UTF-8 cut
// at a character boundary, and empty for compressed or binary data.
QString displayableBody(const QByteArray &body, const QString &apiKey, qsizetype maxBytes);

} // namespace kelopane::translate_openai
