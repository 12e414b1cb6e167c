#include "chat_completions_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kelopane::translate_openai {

namespace {

QJsonArray segmentsArray(const QList<plugin::TranslateSegment> &segments)
{
    QJsonArray array;
    for (const plugin::TranslateSegment &segment : segments)
        array.append(QJsonObject{{QStringLiteral("id"), segment.id}, {QStringLiteral("text"), segment.text}});
    return array;
}

QJsonArray instructions()
{
    return QJsonArray{
        QStringLiteral("Translate each segment into target_language."),
        QStringLiteral("Return JSON exactly as {\"translations\":[{\"id\":0,\"text\":\"...\"}]} with no markdown."),
        QStringLiteral("Do not add explanations."),
    };
}

// The model gets the segments as one JSON text inside the user message, so
// ids survive the round trip and the answer can be matched back by id.
QString userContent(const QList<plugin::TranslateSegment> &segments, const QString &targetLanguage)
{
    QString language = targetLanguage.trimmed();
    if (language.isEmpty())
        language = defaultTargetLanguage();
    const QJsonObject content{
        {QStringLiteral("target_language"), language},
        {QStringLiteral("instructions"), instructions()},
        {QStringLiteral("segments"), segmentsArray(segments)},
    };
    return QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact));
}

QJsonObject message(const QString &role, const QString &content)
{
    return QJsonObject{{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
}

} // namespace

QString defaultTargetLanguage()
{
    return QStringLiteral("Simplified Chinese");
}

QByteArray buildChatRequestBody(const OpenAiTranslateConfig &config, const QList<plugin::TranslateSegment> &segments,
                                const QString &targetLanguage)
{
    const QJsonObject body{
        {QStringLiteral("model"), config.model},
        {QStringLiteral("temperature"), config.temperature},
        {QStringLiteral("messages"),
         QJsonArray{message(QStringLiteral("system"), config.systemPrompt),
                    message(QStringLiteral("user"), userContent(segments, targetLanguage))}},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

} // namespace kelopane::translate_openai
