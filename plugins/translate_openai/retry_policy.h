#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QtGlobal>

namespace kelopane::translate_openai {

// A server asking for a longer pause is not waited for.
constexpr qint64 kMaxServerWaitMs = 60000;

// Transport failures (status 0), 408, 409, 429 and 5xx may pass on their own.
bool isRetryableStatus(int httpStatus);

// The pause the server asked for through retry-after-ms or Retry-After
// (seconds or an HTTP date), in milliseconds; -1 when it asked for none.
qint64 serverRequestedWaitMs(const QByteArray &retryAfterMs, const QByteArray &retryAfter, const QDateTime &now);

// 0.5 s doubled for each earlier retry up to 8 s, less jitter (0 to 1) times 25%.
qint64 backoffWaitMs(int retry, double jitter);

} // namespace kelopane::translate_openai
