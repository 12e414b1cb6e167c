#include "openai_translate_plugin.h"

#include "openai_translate_config.h"
#include "segment_translation.h"

namespace kelopane::translate_openai {

QString OpenAiTranslatePlugin::providerId() const
{
    return QStringLiteral("openai-compatible");
}

QString OpenAiTranslatePlugin::displayName() const
{
    return QStringLiteral("OpenAI Compatible");
}

bool OpenAiTranslatePlugin::isAvailable(QString *error) const
{
    return validateOpenAiTranslateConfig(readOpenAiTranslateConfig(), error);
}

bool OpenAiTranslatePlugin::translate(const QList<plugin::TranslateSegment> &segments, const QString &targetLanguage,
                                      QList<plugin::TranslateSegment> *translated, QString *error)
{
    return translateSegments(segments, targetLanguage, translated, error);
}

} // namespace kelopane::translate_openai
