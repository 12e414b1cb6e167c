#include "http_exchange.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace kelopane::translate_openai {

namespace {

constexpr qsizetype kErrorBodyLimit = 500;

struct ExchangeOutcome
{
    bool finishedInTime = false;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    int httpStatus = 0;
    QByteArray body;
};

QNetworkRequest chatRequest(const OpenAiTranslateConfig &config)
{
    QNetworkRequest request(chatCompletionsUrl(config.apiBase));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + config.apiKey.toUtf8());
    // Qt would otherwise follow a redirect to any origin and send the bearer
    // token along with it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

ExchangeOutcome exchange(const QNetworkRequest &request, const QByteArray &body, int timeoutMs)
{
    QNetworkAccessManager manager;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QNetworkReply *reply = manager.post(request, body);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, [reply, &loop] {
        reply->abort();
        loop.quit();
    });
    timer.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec();

    ExchangeOutcome outcome;
    outcome.finishedInTime = timer.isActive();
    timer.stop();
    // An aborted reply is closed and has nothing left to read.
    if (reply->isOpen())
        outcome.body = reply->readAll();
    outcome.networkError = reply->error();
    outcome.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return outcome;
}

} // namespace

bool readChatCompletionContent(const QByteArray &body, QString *content, QString *error)
{
    const QJsonArray choices = QJsonDocument::fromJson(body).object().value(QLatin1String("choices")).toArray();
    if (choices.isEmpty()) {
        if (error)
            *error = QStringLiteral("llm response missing choices");
        return false;
    }
    const QString text = choices.first()
                             .toObject()
                             .value(QLatin1String("message"))
                             .toObject()
                             .value(QLatin1String("content"))
                             .toString();
    if (text.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("llm response missing message content");
        return false;
    }
    if (content)
        *content = text;
    return true;
}

QUrl chatCompletionsUrl(const QString &apiBase)
{
    QString base = apiBase;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/chat/completions"), QUrl::TolerantMode);
}

bool postChatCompletion(const OpenAiTranslateConfig &config, const QByteArray &body, QString *content,
                        QString *error)
{
    const ExchangeOutcome outcome = exchange(chatRequest(config), body, config.timeoutMs);
    if (!outcome.finishedInTime) {
        if (error)
            *error = QStringLiteral("llm request timed out");
        return false;
    }
    if (outcome.networkError != QNetworkReply::NoError) {
        if (error)
            *error = QStringLiteral("llm http %1: %2")
                         .arg(QString::number(outcome.httpStatus),
                              QString::fromUtf8(outcome.body.left(kErrorBodyLimit)));
        return false;
    }
    return readChatCompletionContent(outcome.body, content, error);
}

} // namespace kelopane::translate_openai
