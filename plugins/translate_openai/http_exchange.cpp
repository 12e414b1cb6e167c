#include "http_exchange.h"

#include "error_message.h"

#include <QEventLoop>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

#include <cstring>
#include <functional>

using namespace Qt::StringLiterals;

namespace kelopane::translate_openai {

namespace {

constexpr qsizetype kErrorBodyLimit = 500;
// Bounds what Qt's network thread buffers ahead of the reads below.
constexpr qint64 kReadBufferBytes = 256 * 1024;

// The request body, read by Qt only when its network thread sends it.
//
// Qt hands a reply's read-buffer size on to its HTTP layer only once the
// request has started on the network thread; a size set before that bounds
// only what crosses to this thread, and the HTTP layer then reads a body that
// arrives without pause (chunked, on an unencrypted socket) into memory for as
// long as it keeps coming, out of reach of the cap and the timer. Each sending
// of the body begins after that start, and its bytes reach the network thread
// after anything set before them, so the size set as a sending begins is in
// force before the server can have had the request, let alone answered it.
class RequestBody : public QIODevice
{
public:
    RequestBody(const QByteArray &body, std::function<void()> beforeSending)
        : m_body(body), m_beforeSending(std::move(beforeSending))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_body.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // A redirect or a resent request reads the body again from its start,
        // for a new reply in the HTTP layer.
        if (pos() == 0)
            m_beforeSending();
        const qint64 count = std::min(maxSize, m_body.size() - pos());
        std::memcpy(data, m_body.constData() + pos(), count);
        return count;
    }

    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_body;
    std::function<void()> m_beforeSending;
};

struct ExchangeOutcome
{
    bool timedOut = false;
    bool tooLarge = false;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    QString networkReason;
    int httpStatus = 0;
    QUrl redirectTarget;
    QByteArray retryAfter;
    QByteArray retryAfterMs;
    QByteArray body;
};

QNetworkRequest chatRequest(const OpenAiTranslateConfig &config)
{
    QNetworkRequest request(chatCompletionsUrl(config.apiBase));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
    request.setRawHeader("Authorization"_ba, "Bearer " + config.apiKey.toUtf8());
    // Qt would otherwise follow a redirect to any origin and send the bearer
    // token along with it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

// Appends what has arrived, up to one byte past the cap so that an
// oversized body shows itself.
void readArrived(QNetworkReply *reply, ExchangeOutcome *outcome)
{
    if (!reply->isOpen())
        return;
    // With a cap of 10 and 8 bytes held, this asks for 3: a body of exactly 10 passes, and an 11th
    // byte sets tooLarge.
    outcome->body += reply->read(kMaxResponseBytes + 1 - outcome->body.size());
    if (outcome->body.size() > kMaxResponseBytes) {
        outcome->tooLarge = true;
        reply->abort();
    }
}

void collectReplyState(QNetworkReply *reply, ExchangeOutcome *outcome)
{
    outcome->networkError = reply->error();
    outcome->networkReason = reply->errorString();
    // Stays 0 when no HTTP response arrived, for instance on a refused connection.
    outcome->httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    outcome->retryAfter = reply->rawHeader("retry-after"_ba);
    outcome->retryAfterMs = reply->rawHeader("retry-after-ms"_ba);
    // A refused redirect carries no target attribute, only the header.
    const QUrl target = QUrl::fromEncoded(reply->rawHeader("location"_ba));
    // A relative Location is resolved against the reply's URL; a missing header gives an empty,
    // hence invalid, URL.
    if (target.isValid())
        outcome->redirectTarget = reply->url().resolved(target);
}

ExchangeOutcome exchange(const QNetworkRequest &request, const QByteArray &body, const QDeadlineTimer &deadline)
{
    ExchangeOutcome outcome;
    if (deadline.hasExpired()) {
        outcome.timedOut = true;
        return outcome;
    }
    QNetworkReply *reply = nullptr;
    // Declared before the manager, which still reads it while taking its
    // replies down.
    RequestBody upload(body, [&reply] { reply->setReadBufferSize(kReadBufferBytes); });
    QNetworkAccessManager manager;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    reply = manager.post(request, &upload);
    reply->setReadBufferSize(kReadBufferBytes);
    const auto stopForTime = [reply, &outcome, &loop] {
        outcome.timedOut = true;
        reply->abort();
        loop.quit();
    };
    // Checking the clock on every arrival as well keeps a body that streams
    // without pause from crowding out the timer.
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [reply, &outcome, &deadline, &stopForTime] {
        if (deadline.hasExpired())
            stopForTime();
        else
            readArrived(reply, &outcome);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, stopForTime);
    timer.start(std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0)));
    if (!reply->isFinished())
        loop.exec();
    timer.stop();

    if (!outcome.timedOut && !outcome.tooLarge)
        readArrived(reply, &outcome);
    collectReplyState(reply, &outcome);
    reply->deleteLater();
    return outcome;
}

// %2 of "llm http %1: %2": what the server said when it answered with an
// error status, otherwise why there was no usable answer.
QString failureDetail(const ExchangeOutcome &outcome, const QString &apiKey)
{
    if (outcome.networkError == QNetworkReply::InsecureRedirectError && outcome.redirectTarget.isValid()) {
        return u"redirect to another origin not followed: %1"_s
            .arg(outcome.redirectTarget.toString(QUrl::RemoveUserInfo));
    }
    if (outcome.httpStatus >= 400) {
        if (outcome.body.isEmpty())
            return QString();
        const QString shown = displayableBody(outcome.body, apiKey, kErrorBodyLimit);
        if (!shown.isNull())
            return shown;
        return u"%1 bytes of compressed or binary data not shown"_s.arg(outcome.body.size());
    }
    return displayableBody(outcome.networkReason.toUtf8(), apiKey, kErrorBodyLimit);
}

bool decideOutcome(const ExchangeOutcome &outcome, const QString &apiKey, ChatCompletionAnswer *answer,
                   QString *error)
{
    // The order matters: an aborted reply also carries a network error, which would hide the
    // timeout or the size limit.
    if (outcome.timedOut)
        return fail(error, u"llm request timed out"_s);
    if (outcome.tooLarge)
        return fail(error, u"llm response too large"_s);
    if (outcome.networkError != QNetworkReply::NoError) {
        // One arg call fills both places in a single pass, so a %1 or %2 inside the server's text
        // is left alone.
        return fail(error, u"llm http %1: %2"_s
                               .arg(QString::number(outcome.httpStatus), failureDetail(outcome, apiKey)));
    }
    return readChatCompletionEnvelope(outcome.body, answer, error);
}

bool looksBinary(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n') && c != QLatin1Char('\r') &&
            c != QLatin1Char('\t'))
            return true;
    }
    return false;
}

QString maskSecrets(QString text, const QString &apiKey)
{
    // The token ends at a space, quote, comma or semicolon, so the text around it survives:
    // "Bearer abc, next" becomes "Bearer ***, next".
    static const QRegularExpression bearer(u"(Bearer\\s+)[^\\s\"',;]+"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    // A blank key is skipped because replacing an empty string would insert the asterisks between
    // all characters.
    if (!apiKey.trimmed().isEmpty())
        text.replace(apiKey.trimmed(), u"***"_s);
    return text.replace(bearer, u"\\1***"_s);
}

// The longest prefix of at most maxBytes that ends on a character boundary.
QByteArray utf8Prefix(const QByteArray &bytes, qsizetype maxBytes)
{
    if (bytes.size() <= maxBytes)
        return bytes;
    // For the bytes 61 C3 A9 and a limit of 2, the byte at 2 is a continuation byte, so end moves
    // back to 1 and only 61 is kept.
    qsizetype end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    return bytes.left(end);
}

} // namespace

QUrl chatCompletionsUrl(const QString &apiBase)
{
    QUrl url(apiBase, QUrl::TolerantMode);
    // The path is handled in encoded form so that escapes such as %2F stay as they are; /v1/ and
    // /v1 both give /v1/chat/completions.
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + u"/chat/completions"_s, QUrl::TolerantMode);
    return url;
}

bool postChatCompletion(const OpenAiTranslateConfig &config, const QByteArray &body, const QDeadlineTimer &deadline,
                        ChatCompletionAnswer *answer, ExchangeStatus *status, QString *error)
{
    const ExchangeOutcome outcome = exchange(chatRequest(config), body, deadline);
    // Filled in before the outcome is judged, so the caller has the status code and the retry
    // headers for a failed request too.
    if (status) {
        status->httpStatus = outcome.httpStatus;
        status->timedOut = outcome.timedOut;
        status->retryAfter = outcome.retryAfter;
        status->retryAfterMs = outcome.retryAfterMs;
    }
    return decideOutcome(outcome, config.apiKey, answer, error);
}

bool postChatCompletion(const OpenAiTranslateConfig &config, const QByteArray &body, QString *content,
                        QString *error)
{
    ChatCompletionAnswer answer;
    // The deadline starts here and covers the whole exchange; the finish reason is dropped.
    if (!postChatCompletion(config, body, QDeadlineTimer(config.timeoutMs, Qt::PreciseTimer), &answer, nullptr,
                            error))
        return false;
    if (content)
        *content = answer.content;
    return true;
}

bool readChatCompletionEnvelope(const QByteArray &body, ChatCompletionAnswer *answer, QString *error)
{
    // Malformed JSON or a wrong type gives empty values all along this chain, so it ends up as
    // missing choices rather than as a parse error.
    const QJsonArray choices = QJsonDocument::fromJson(body).object().value("choices"_L1).toArray();
    if (choices.isEmpty())
        return fail(error, u"llm response missing choices"_s);
    const QJsonObject choice = choices.first().toObject();
    const QString text =
        choice.value("message"_L1).toObject().value("content"_L1).toString();
    // Trimming serves the test only; the answer gets the text with its white space, and is left
    // untouched on failure.
    if (text.trimmed().isEmpty())
        return fail(error, u"llm response missing message content"_s);
    if (answer) {
        answer->content = text;
        answer->finishReason = choice.value("finish_reason"_L1).toString();
    }
    return true;
}

QString displayableBody(const QByteArray &body, const QString &apiKey, qsizetype maxBytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(body);
    // Null tells the caller that the data cannot be shown as text.
    if (decoder.hasError() || looksBinary(text))
        return QString();
    // Masking comes before cutting: a key split by the limit would no longer match and its first
    // part would be shown.
    return QString::fromUtf8(utf8Prefix(maskSecrets(text, apiKey).toUtf8(), maxBytes));
}

} // namespace kelopane::translate_openai
