#include "retrying_exchange.h"

#include "error_message.h"
#include "retry_policy.h"

#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace kelopane::translate_openai {

namespace {

// -1 when no further attempt is to be made.
qint64 pauseBeforeRetry(const ExchangeStatus &status, int retry)
{
    if (!isRetryableStatus(status.httpStatus) || status.timedOut)
        return -1;
    const qint64 asked =
        serverRequestedWaitMs(status.retryAfterMs, status.retryAfter, QDateTime::currentDateTimeUtc());
    if (asked > kMaxServerWaitMs)
        return -1;
    if (asked >= 0)
        return asked;
    return backoffWaitMs(retry, QRandomGenerator::global()->generateDouble());
}

// Waits in an event loop, like the exchange itself, so that the thread's
// other events are still served.
void pause(qint64 ms)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// "llm http 500: " has no detail to separate from the count.
QString withAttempts(QString message, int attempts)
{
    while (message.endsWith(QLatin1Char(' ')))
        message.chop(1);
    return u"%1 (after %2 attempts)"_s.arg(message).arg(attempts);
}

} // namespace

bool postChatCompletionWithRetries(const OpenAiTranslateConfig &config, const QByteArray &body,
                                   const QDeadlineTimer &deadline, ChatCompletionAnswer *answer, QString *error)
{
    QString lastError;
    for (int attempt = 1;; ++attempt) {
        ExchangeStatus status;
        if (postChatCompletion(config, body, deadline, answer, &status, &lastError))
            return true;
        const qint64 wait = attempt <= config.maxRetries ? pauseBeforeRetry(status, attempt - 1) : -1;
        if (wait < 0 || wait >= deadline.remainingTime())
            return fail(error, attempt > 1 ? withAttempts(lastError, attempt) : lastError);
        pause(wait);
    }
}

} // namespace kelopane::translate_openai
