#include "segment_translation.h"

#include "chat_completions_request.h"
#include "http_exchange.h"
#include "openai_translate_config.h"
#include "translation_content.h"

namespace kelopane::translate_openai {

void applyTranslations(const QList<plugin::TranslateSegment> &segments, const QHash<int, QString> &translations,
                       QList<plugin::TranslateSegment> *translated)
{
    translated->reserve(translated->size() + segments.size());
    for (const plugin::TranslateSegment &segment : segments) {
        const QString text = translations.value(segment.id).trimmed();
        translated->append({segment.id, text.isEmpty() ? segment.text : text});
    }
}

bool translateSegments(const QList<plugin::TranslateSegment> &segments, const QString &targetLanguage,
                       QList<plugin::TranslateSegment> *translated, QString *error)
{
    if (!translated) {
        if (error)
            *error = QStringLiteral("translation output target is missing");
        return false;
    }
    translated->clear();
    if (segments.isEmpty())
        return true;

    const OpenAiTranslateConfig config = readOpenAiTranslateConfig();
    if (!validateOpenAiTranslateConfig(config, error))
        return false;
    QString content;
    if (!postChatCompletion(config, buildChatRequestBody(config, segments, targetLanguage), &content, error))
        return false;
    QHash<int, QString> translations;
    if (!parseTranslationContent(content, &translations, error))
        return false;
    applyTranslations(segments, translations, translated);
    return true;
}

} // namespace kelopane::translate_openai
