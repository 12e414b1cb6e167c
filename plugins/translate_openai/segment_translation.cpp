/*
 * Turns a list of segments into translated ones through the chat service. translateSegments loads
 * the settings, starts the deadline and calls requestTranslations, which gathers texts by segment
 * id in one hash; applyTranslations then puts them back into input order. The hash is what the
 * halves of a split page and the second try share.
 */
#include "segment_translation.h"

#include "chat_completions_request.h"
#include "error_message.h"
#include "retrying_exchange.h"
#include "translation_content.h"

using namespace Qt::StringLiterals;

namespace kelopane::translate_openai {

namespace {

using plugin::TranslateSegment;

// Holds references to the arguments of requestTranslations, so it must not outlive that call.
struct PageContext
{
    const OpenAiTranslateConfig &config;
    const QString &targetLanguage;
    const QDeadlineTimer &deadline;
};

// Only the page's own ids are taken, so that an answer naming ids of another
// page cannot overwrite them.
void mergePage(const QList<TranslateSegment> &segments, const QHash<int, QString> &page,
               QHash<int, QString> *translations)
{
    for (const TranslateSegment &segment : segments) {
        const auto found = page.constFind(segment.id);
        if (found != page.constEnd())
            translations->insert(segment.id, *found);
    }
}

// Calls itself on two halves when the answer was cut, down to a single segment, which fails
// instead. Five segments split into two and three. If the second half fails, the first half's
// texts stay in translations.
bool translatePage(const PageContext &context, const QList<TranslateSegment> &segments,
                   QHash<int, QString> *translations, QString *error)
{
    ChatCompletionAnswer answer;
    const QByteArray body = buildChatRequestBody(context.config, segments, context.targetLanguage);
    if (!postChatCompletionWithRetries(context.config, body, context.deadline, &answer, error))
        return false;
    if (answer.finishReason == "length"_L1) {
        if (segments.size() == 1)
            return fail(error, u"llm answer cut at the output limit"_s);
        const qsizetype half = segments.size() / 2;
        return translatePage(context, segments.first(half), translations, error) &&
               translatePage(context, segments.sliced(half), translations, error);
    }
    // A hash of its own, because parseTranslationContent clears its target and would wipe out what
    // earlier halves stored.
    QHash<int, QString> page;
    if (!parseTranslationContent(answer.content, &page, error))
        return false;
    mergePage(segments, page, translations);
    return true;
}

// A segment answered with a blank text counts as answered and is not asked for again.
QList<TranslateSegment> untranslated(const QList<TranslateSegment> &segments, const QHash<int, QString> &translations)
{
    QList<TranslateSegment> missing;
    for (const TranslateSegment &segment : segments) {
        if (!translations.contains(segment.id))
            missing.append(segment);
    }
    return missing;
}

} // namespace

// Appends without clearing, so the caller empties the list first.
void applyTranslations(const QList<TranslateSegment> &segments, const QHash<int, QString> &translations,
                       QList<TranslateSegment> *translated)
{
    translated->reserve(translated->size() + segments.size());
    for (const TranslateSegment &segment : segments) {
        // A missing id gives an empty string here, so left-out and blank answers take the same
        // path.
        const QString text = translations.value(segment.id).trimmed();
        translated->append({segment.id, text.isEmpty() ? segment.text : text});
    }
}

bool requestTranslations(const OpenAiTranslateConfig &config, const QList<TranslateSegment> &segments,
                         const QString &targetLanguage, const QDeadlineTimer &deadline,
                         QHash<int, QString> *translations, QString *error)
{
    const PageContext context{config, targetLanguage, deadline};
    if (!translatePage(context, segments, translations, error))
        return false;
    const QList<TranslateSegment> missing = untranslated(segments, *translations);
    // The answer was good: a failed second try costs only the left-out
    // segments, which keep their source text.
    if (!missing.isEmpty())
        translatePage(context, missing, translations, nullptr);
    return true;
}

bool translateSegments(const QList<TranslateSegment> &segments, const QString &targetLanguage,
                       QList<TranslateSegment> *translated, QString *error)
{
    if (!translated)
        return fail(error, u"translation output target is missing"_s);
    // Cleared before anything can fail, so a failed call hands back no old entries. With no
    // segments, the configuration is not even read.
    translated->clear();
    if (segments.isEmpty())
        return true;

    OpenAiTranslateConfig config;
    if (!readOpenAiTranslateConfig(&config, error) || !validateOpenAiTranslateConfig(config, error))
        return false;
    // One time limit for the whole call: every attempt, pause and split.
    const QDeadlineTimer deadline(config.timeoutMs, Qt::PreciseTimer);
    QHash<int, QString> translations;
    if (!requestTranslations(config, segments, targetLanguage, deadline, &translations, error))
        return false;
    applyTranslations(segments, translations, translated);
    return true;
}

} // namespace kelopane::translate_openai
