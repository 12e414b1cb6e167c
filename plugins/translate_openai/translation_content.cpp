/*
 * Extracts id and text pairs from a model's answer. The whole answer is tried as JSON first, then
 * the span between its outer braces; unusable entries are skipped, while an answer without the
 * array fails.
 */
#include "translation_content.h"

#include "error_message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace kelopane::translate_openai {

namespace {

QJsonDocument parseContentDocument(const QString &content)
{
    const QString trimmed = content.trimmed();
    QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8());
    if (document.isObject())
        return document;
    // Greedy on purpose: the span runs from the first "{" to the last "}" so
    // nested objects stay whole.
    static const QRegularExpression objectSpan(u"\\{.*\\}"_s,
                                               QRegularExpression::DotMatchesEverythingOption);
    // Reached for text around the object as well as for a bare array. If nothing matches, the
    // document returned is still not an object, which the caller reports.
    const QRegularExpressionMatch match = objectSpan.match(trimmed);
    if (match.hasMatch())
        document = QJsonDocument::fromJson(match.captured(0).toUtf8());
    return document;
}

// A repeated id keeps its last text. A text that is not a string is stored as empty, and the
// segment then keeps its source text.
void storeEntry(const QJsonValue &element, QHash<int, QString> *translations)
{
    if (!element.isObject())
        return;
    const QJsonObject entry = element.toObject();
    const auto id = entry.constFind("id"_L1);
    if (id == entry.constEnd())
        return;
    translations->insert(id->toInt(0), entry.value("text"_L1).toString().trimmed());
}

} // namespace

bool parseTranslationContent(const QString &content, QHash<int, QString> *translations, QString *error)
{
    if (!translations)
        return fail(error, u"translation output target is missing"_s);
    // Entries from an earlier call are lost, even when parsing fails.
    translations->clear();

    const QJsonDocument document = parseContentDocument(content);
    if (!document.isObject())
        return fail(error, u"llm response is not valid JSON"_s);
    const QJsonValue list = document.object().value("translations"_L1);
    if (!list.isArray())
        return fail(error, u"llm response missing translations array"_s);
    for (const QJsonValue &element : list.toArray())
        storeEntry(element, translations);
    return true;
}

} // namespace kelopane::translate_openai
