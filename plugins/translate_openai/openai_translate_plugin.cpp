/*
 * Connects the configuration checks and translateSegments to the plugin interface. Both run inside
 * callCatchingExceptions, so an exception ends as a failed call with a message instead of reaching
 * the host.
 */
#include "openai_translate_plugin.h"

#include "exception_guard.h"
#include "openai_translate_config.h"
#include "segment_translation.h"

using namespace Qt::StringLiterals;

namespace kelopane::translate_openai {

QString OpenAiTranslatePlugin::providerId() const
{
    return u"openai-compatible"_s;
}

QString OpenAiTranslatePlugin::displayName() const
{
    return u"OpenAI Compatible"_s;
}

// Reads the configuration afresh on each call and sends no request: true means that an address, a
// model and a key are set, not that the server answers.
bool OpenAiTranslatePlugin::isAvailable(QString *error) const
{
    return callCatchingExceptions(
        [](QString *message) {
            OpenAiTranslateConfig config;
            return readOpenAiTranslateConfig(&config, message) && validateOpenAiTranslateConfig(config, message);
        },
        error);
}

bool OpenAiTranslatePlugin::translate(const QList<plugin::TranslateSegment> &segments, const QString &targetLanguage,
                                      QList<plugin::TranslateSegment> *translated, QString *error)
{
    const bool ok = callCatchingExceptions(
        [&](QString *message) { return translateSegments(segments, targetLanguage, translated, message); }, error);
    // An exception may have left the list half filled.
    if (!ok && translated)
        translated->clear();
    return ok;
}

} // namespace kelopane::translate_openai
