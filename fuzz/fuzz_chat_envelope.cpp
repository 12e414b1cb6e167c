/*
 * Feeds arbitrary bytes to readChatCompletionEnvelope and aborts when a success comes with blank
 * content or a failure comes without an error message.
 */
#include "http_exchange.h"

#include <cstdint>
#include <cstdlib>

using namespace kelopane::translate_openai;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    ChatCompletionAnswer answer;
    QString error;
    const bool ok = readChatCompletionEnvelope(body, &answer, &error);
    if (ok ? answer.content.trimmed().isEmpty() : error.isEmpty())
        std::abort();
    return 0;
}
