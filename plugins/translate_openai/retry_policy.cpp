/*
 * Decides whether a failed exchange may be repeated and how long to wait first. The functions keep
 * no state: the caller supplies the clock time and the jitter.
 */
#include "retry_policy.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kelopane::translate_openai {

namespace {

constexpr qint64 kFirstBackoffMs = 500;
constexpr qint64 kMaxBackoffMs = 8000;
constexpr double kMaxJitterShare = 0.25;

// Gives -1 for no usable number, so that 0 stays a valid wait. Fractions round up: "0.0005"
// seconds is 0.5 ms and becomes 1.
qint64 waitFromNumber(const QByteArray &value, double unitMs)
{
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < 0)
        return -1;
    // Capped before the conversion so that a huge value cannot overflow.
    return static_cast<qint64>(std::ceil(std::min(number * unitMs, 1e15)));
}

// HTTP dates are IMF-fixdate, always in GMT.
QDateTime httpDate(const QByteArray &value)
{
    QDateTime date = QLocale::c().toDateTime(QString::fromLatin1(value.trimmed()),
                                             u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_s);
    if (!date.isValid())
        return date;
    // Changes the zone and keeps the clock reading; the quoted 'GMT' was mere text to the parser.
    date.setTimeZone(QTimeZone::UTC);
    return date;
}

} // namespace

bool isRetryableStatus(int httpStatus)
{
    return httpStatus == 0 || httpStatus == 408 || httpStatus == 409 || httpStatus == 429 || httpStatus >= 500;
}

qint64 serverRequestedWaitMs(const QByteArray &retryAfterMs, const QByteArray &retryAfter, const QDateTime &now)
{
    const qint64 fromMs = waitFromNumber(retryAfterMs, 1);
    if (fromMs >= 0)
        return fromMs;
    const qint64 fromSeconds = waitFromNumber(retryAfter, 1000);
    if (fromSeconds >= 0)
        return fromSeconds;
    const QDateTime date = httpDate(retryAfter);
    if (!date.isValid())
        return -1;
    return std::max<qint64>(now.msecsTo(date), 0);
}

qint64 backoffWaitMs(int retry, double jitter)
{
    // 500 << 4 already reaches 8000, so later retries skip the shift, which would overflow in the
    // end. Retry 2 with jitter 1 gives 2000 * 0.75 = 1500.
    const qint64 base = retry >= 5 ? kMaxBackoffMs : std::min(kFirstBackoffMs << std::max(retry, 0), kMaxBackoffMs);
    const double share = 1.0 - kMaxJitterShare * std::clamp(jitter, 0.0, 1.0);
    return static_cast<qint64>(std::llround(base * share));
}

} // namespace kelopane::translate_openai
