/*
 * Table-driven checks of the retry rules and of the guard that turns exceptions into error text.
 * Qt Test runs each slot once per row of the slot whose name adds _data, so a row's values must
 * match the column order, and QFETCH must use the same names and types. The time and the jitter
 * are passed in as arguments, so the expected waits are exact.
 */
#include "exception_guard.h"
#include "retry_policy.h"

#include <QTest>

#include <new>
#include <stdexcept>

using namespace kelopane::translate_openai;

class FailurePolicyTest : public QObject
{
    Q_OBJECT

private slots:
    void retryableStatus_data();
    void retryableStatus();
    void serverRequestedWait_data();
    void serverRequestedWait();
    void backoff_data();
    void backoff();
    void exceptionsBecomeMessages_data();
    void exceptionsBecomeMessages();
};

void FailurePolicyTest::retryableStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("retryable");

    // Status 0 is no HTTP status, yet it must count as retryable, as must 599 at the top of the
    // 5xx range.
    for (const int status : {0, 408, 409, 429, 500, 502, 503, 504, 599})
        QTest::addRow("%d", status) << status << true;
    for (const int status : {200, 307, 400, 401, 403, 404, 413, 422})
        QTest::addRow("%d", status) << status << false;
}

void FailurePolicyTest::retryableStatus()
{
    QFETCH(int, status);
    QFETCH(bool, retryable);
    QCOMPARE(isRetryableStatus(status), retryable);
}

void FailurePolicyTest::serverRequestedWait_data()
{
    QTest::addColumn<QByteArray>("retryAfterMs");
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<qint64>("waitMs");

    QTest::newRow("neither") << QByteArray() << QByteArray() << qint64(-1);
    QTest::newRow("milliseconds") << QByteArray("250") << QByteArray() << qint64(250);
    // A fraction is rounded up, so the wait is never shorter than asked: 1.2 becomes 2.
    QTest::newRow("fractional milliseconds round up") << QByteArray("1.2") << QByteArray() << qint64(2);
    QTest::newRow("milliseconds win") << QByteArray("250") << QByteArray("30") << qint64(250);
    QTest::newRow("unreadable milliseconds give way") << QByteArray("soon") << QByteArray("2") << qint64(2000);
    QTest::newRow("seconds") << QByteArray() << QByteArray(" 1 ") << qint64(1000);
    QTest::newRow("zero seconds") << QByteArray() << QByteArray("0") << qint64(0);
    // 1e300 seconds would overflow qint64 once in milliseconds; the expected result is a fixed
    // 10^15 instead.
    QTest::newRow("huge seconds stay large") << QByteArray() << QByteArray("1e300") << qint64(1000000000000000);
    // -1 in waitMs means no usable wait, which differs from 0, meaning retry at once.
    QTest::newRow("negative seconds") << QByteArray() << QByteArray("-1") << qint64(-1);
    QTest::newRow("HTTP date ahead") << QByteArray() << QByteArray("Tue, 22 Dec 2026 18:01:30 GMT") << qint64(90000);
    // This date is 60 seconds before now, and the result is 0 rather than -60000 or -1.
    QTest::newRow("HTTP date past") << QByteArray() << QByteArray("Tue, 22 Dec 2026 17:59:00 GMT") << qint64(0);
    QTest::newRow("not a date") << QByteArray() << QByteArray("tomorrow") << qint64(-1);
}

void FailurePolicyTest::serverRequestedWait()
{
    QFETCH(QByteArray, retryAfterMs);
    QFETCH(QByteArray, retryAfter);
    QFETCH(qint64, waitMs);

    // The date rows are measured from this instant: 18:01:30 minus 18:00:00 gives 90000 ms.
    const QDateTime now(QDate(2026, 12, 22), QTime(18, 0), QTimeZone::UTC);
    QCOMPARE(serverRequestedWaitMs(retryAfterMs, retryAfter, now), waitMs);
}

void FailurePolicyTest::backoff_data()
{
    QTest::addColumn<int>("retry");
    QTest::addColumn<double>("jitter");
    QTest::addColumn<qint64>("waitMs");

    QTest::newRow("first") << 0 << 0.0 << qint64(500);
    QTest::newRow("second") << 1 << 0.0 << qint64(1000);
    QTest::newRow("fifth reaches the cap") << 4 << 0.0 << qint64(8000);
    // Doubling 500 forty times would far exceed the cap, so a large retry number must still give
    // 8000.
    QTest::newRow("capped") << 40 << 0.0 << qint64(8000);
    QTest::newRow("full jitter takes a quarter") << 0 << 1.0 << qint64(375);
    // The base is 500 * 2^3 = 4000; jitter 0.5 takes off half of a quarter, 500, leaving 3500.
    QTest::newRow("half jitter") << 3 << 0.5 << qint64(3500);
}

void FailurePolicyTest::backoff()
{
    QFETCH(int, retry);
    QFETCH(double, jitter);
    QFETCH(qint64, waitMs);
    QCOMPARE(backoffWaitMs(retry, jitter), waitMs);
}

void FailurePolicyTest::exceptionsBecomeMessages_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");

    QTest::newRow("out of memory") << 0 << "translation failed: out of memory";
    QTest::newRow("standard exception") << 1 << "translation failed: vector too long";
    QTest::newRow("anything else") << 2 << "translation failed: unknown error";
}

void FailurePolicyTest::exceptionsBecomeMessages()
{
    QFETCH(int, kind);
    QFETCH(QString, message);

    // The explicit bool is needed: with no return statement the lambda's type would be deduced as
    // void.
    const auto throwing = [kind](QString *) -> bool {
        if (kind == 0)
            throw std::bad_alloc();
        if (kind == 1)
            throw std::length_error("vector too long");
        // An int does not derive from std::exception, so only a catch-all handler can stop it.
        throw 42;
    };
    QString error;
    QVERIFY(!callCatchingExceptions(throwing, &error));
    QCOMPARE(error, message);
    // A null error pointer must be accepted, with failure still reported as false.
    QVERIFY(!callCatchingExceptions(throwing, nullptr));

    QVERIFY(callCatchingExceptions([](QString *) { return true; }, &error));
}

QTEST_GUILESS_MAIN(FailurePolicyTest)
#include "tst_translate_openai_policy.moc"
