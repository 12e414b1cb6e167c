/*
 * Builds the JSON body of a translation request. The segments, the target language and the
 * instructions are put into a compact JSON document, which becomes the text of the user message;
 * the system message carries the configured prompt. QJsonObject sorts its keys, so the output
 * order differs from the order written here.
 */
#include "chat_completions_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace kelopane::translate_openai {

namespace {

// Each segment keeps the caller's id rather than its place in the list, so ids need not start at 0
// or be consecutive.
QJsonArray segmentsArray(const QList<plugin::TranslateSegment> &segments)
{
    QJsonArray array;
    for (const plugin::TranslateSegment &segment : segments)
        array.append(QJsonObject{{u"id"_s, segment.id}, {u"text"_s, segment.text}});
    return array;
}

QJsonArray instructions()
{
    return QJsonArray{
        u"Translate each segment into target_language."_s,
        u"Return JSON exactly as {\"translations\":[{\"id\":0,\"text\":\"...\"}]} with no markdown."_s,
        u"Do not add explanations."_s,
    };
}

// The model gets the segments as one JSON text inside the user message, so
// ids survive the round trip and the answer can be matched back by id.
QString userContent(const QList<plugin::TranslateSegment> &segments, const QString &targetLanguage)
{
    QString language = targetLanguage.trimmed();
    // A blank language falls back to the default, so target_language is never empty.
    if (language.isEmpty())
        language = defaultTargetLanguage();
    const QJsonObject content{
        {u"target_language"_s, language},
        {u"instructions"_s, instructions()},
        {u"segments"_s, segmentsArray(segments)},
    };
    // The document is stored as a string, so the outer toJson escapes its quotes; the receiver has
    // to parse it a second time.
    return QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact));
}

QJsonObject message(const QString &role, const QString &content)
{
    return QJsonObject{{u"role"_s, role}, {u"content"_s, content}};
}

} // namespace

QString defaultTargetLanguage()
{
    return u"Simplified Chinese"_s;
}

QByteArray buildChatRequestBody(const OpenAiTranslateConfig &config, const QList<plugin::TranslateSegment> &segments,
                                const QString &targetLanguage)
{
    const QJsonObject body{
        {u"model"_s, config.model},
        {u"temperature"_s, config.temperature},
        {u"messages"_s,
         QJsonArray{message(u"system"_s, config.systemPrompt),
                    message(u"user"_s, userContent(segments, targetLanguage))}},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

} // namespace kelopane::translate_openai
