/*
 * Parses arbitrary bytes, decoded as UTF-8 with replacement characters for invalid sequences, and
 * aborts when a refusal breaks its contract; the entries of a successful parse are not checked.
 */
#include "translation_content.h"

#include <cstdint>
#include <cstdlib>

using namespace kelopane::translate_openai;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString content = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QHash<int, QString> translations;
    QString error;
    const bool ok = parseTranslationContent(content, &translations, &error);
    // A failed parse leaves no half-read translations behind.
    if (!ok && (!translations.isEmpty() || error.isEmpty()))
        std::abort();
    return 0;
}
