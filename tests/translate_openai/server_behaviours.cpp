#include "server_behaviours.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kelopane::translate_openai::test {

namespace {

CannedReply cutAnswer(const QList<int> &ids)
{
    const QString whole = translationsOf(ids);
    return {200, chatAnswer(whole.left(whole.size() / 2), QStringLiteral("length"))};
}

QList<int> withoutEveryThird(const QList<int> &ids)
{
    QList<int> kept;
    for (const int id : ids) {
        if (id % 3 != 2)
            kept.append(id);
    }
    return kept;
}

} // namespace

QJsonObject userContent(const QByteArray &requestBody)
{
    const QJsonArray messages = QJsonDocument::fromJson(requestBody).object().value(QLatin1String("messages")).toArray();
    const QString content = messages.at(1).toObject().value(QLatin1String("content")).toString();
    return QJsonDocument::fromJson(content.toUtf8()).object();
}

QList<int> sentIds(const QByteArray &requestBody)
{
    QList<int> ids;
    for (const QJsonValue &segment : userContent(requestBody).value(QLatin1String("segments")).toArray())
        ids.append(segment.toObject().value(QLatin1String("id")).toInt());
    return ids;
}

QString translationsOf(const QList<int> &ids)
{
    QJsonArray translations;
    for (const int id : ids) {
        translations.append(
            QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("text"), QStringLiteral("T%1").arg(id)}});
    }
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("translations"), translations}}).toJson(QJsonDocument::Compact));
}

CannedReply answerLike(const QString &behaviour, const RecordedRequest &request, int index)
{
    const QList<int> ids = sentIds(request.body);
    const CannedReply good{200, chatAnswer(translationsOf(ids), QStringLiteral("stop"))};
    if (behaviour == QLatin1String("cut above 10 segments"))
        return ids.size() > 10 ? cutAnswer(ids) : good;
    if (behaviour == QLatin1String("always cut"))
        return cutAnswer(ids);
    if ((behaviour == QLatin1String("skips every third once") && index == 0) ||
        behaviour == QLatin1String("skips every third always"))
        return {200, chatAnswer(translationsOf(withoutEveryThird(ids)))};
    if (behaviour == QLatin1String("rate limit once") && index == 0)
        return {429, "Rate limit reached", {{"Retry-After", "1"}}};
    if (behaviour == QLatin1String("overloaded"))
        return {503, "overloaded"};
    return good;
}

} // namespace kelopane::translate_openai::test
