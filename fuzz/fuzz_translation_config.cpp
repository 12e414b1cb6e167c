#include "openai_translate_config.h"

#include <QJsonObject>
#include <QProcessEnvironment>

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

using namespace kelopane::translate_openai;

// Each input is the contents of a configuration file, read against an empty
// environment, so nothing of the machine running the fuzzer is involved.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray contents(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = u"/fuzz/config.json"_s;
    QJsonObject section;
    QString error;
    if (!parseOpenAiTranslateConfigFile(contents, path, &section, &error)) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    OpenAiTranslateConfig config;
    if (!resolveOpenAiTranslateConfig(section, path, QProcessEnvironment(), &config, &error)) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    validateOpenAiTranslateConfig(config, &error);
    // The documented bounds hold for whatever a file that was accepted says.
    if (config.timeoutMs < 1000 || config.timeoutMs > 300000 || config.maxRetries < 0 || config.maxRetries > 10)
        std::abort();
    return 0;
}
