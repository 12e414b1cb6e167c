/*
 * Builds replies from the segment ids found in a chat-completions request, so that an answer fits
 * whatever was asked. sentIds() reads the ids through userContent(), translationsOf() turns ids
 * into the answer's JSON text, and answerLike() chooses by name whether that text goes out whole,
 * cut or thinned, or an HTTP error replaces it.
 */
#include "server_behaviours.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace kelopane::translate_openai::test {

namespace {

CannedReply cutAnswer(const QList<int> &ids)
{
    const QString whole = translationsOf(ids);
    // Half the text lacks its closing brackets and cannot parse, even without ids: 19 characters
    // become 9.
    return {200, chatAnswer(whole.left(whole.size() / 2), u"length"_s)};
}

QList<int> withoutEveryThird(const QList<int> &ids)
{
    QList<int> kept;
    for (const int id : ids) {
        // Goes by the id's value, not its position: 3, 5, 7 keeps 3 and 7.
        if (id % 3 != 2)
            kept.append(id);
    }
    return kept;
}

} // namespace

QJsonObject userContent(const QByteArray &requestBody)
{
    const QJsonArray messages = QJsonDocument::fromJson(requestBody).object().value("messages"_L1).toArray();
    // The second message's content is itself JSON inside a string, hence the second parse; a
    // missing message ends in an empty object.
    const QString content = messages.at(1).toObject().value("content"_L1).toString();
    return QJsonDocument::fromJson(content.toUtf8()).object();
}

QList<int> sentIds(const QByteArray &requestBody)
{
    QList<int> ids;
    for (const QJsonValue &segment : userContent(requestBody).value("segments"_L1).toArray())
        ids.append(segment.toObject().value("id"_L1).toInt());
    return ids;
}

QString translationsOf(const QList<int> &ids)
{
    QJsonArray translations;
    for (const int id : ids) {
        translations.append(
            QJsonObject{{u"id"_s, id}, {u"text"_s, u"T%1"_s.arg(id)}});
    }
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{u"translations"_s, translations}}).toJson(QJsonDocument::Compact));
}

CannedReply answerLike(const QString &behaviour, const RecordedRequest &request, int index)
{
    const QList<int> ids = sentIds(request.body);
    const CannedReply good{200, chatAnswer(translationsOf(ids), u"stop"_s)};
    if (behaviour == "cut above 10 segments"_L1)
        return ids.size() > 10 ? cutAnswer(ids) : good;
    if (behaviour == "always cut"_L1)
        return cutAnswer(ids);
    if ((behaviour == "skips every third once"_L1 && index == 0) ||
        behaviour == "skips every third always"_L1)
        return {200, chatAnswer(translationsOf(withoutEveryThird(ids)))};
    if (behaviour == "rate limit once"_L1 && index == 0)
        return {429, "Rate limit reached", {{"Retry-After", "1"}}};
    if (behaviour == "overloaded"_L1)
        return {503, "overloaded"};
    // Unknown names and later requests of the "once" behaviours end here.
    return good;
}

} // namespace kelopane::translate_openai::test
