#include "chat_test_server.h"
#include "http_exchange.h"
#include "openai_translate_config.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <memory>
#include <thread>

using namespace kelopane::translate_openai;
using namespace kelopane::translate_openai::test;

namespace {

const QString kApiKey = QStringLiteral("sk-test-4f7c2a9e1b");
const QByteArray kBody = R"({"model":"m","messages":[]})";

OpenAiTranslateConfig configFor(const QString &apiBase, int timeoutMs = 10000)
{
    OpenAiTranslateConfig config;
    config.apiBase = apiBase;
    config.apiKey = kApiKey;
    config.timeoutMs = timeoutMs;
    return config;
}

struct Outcome
{
    bool ok = false;
    QString content;
    QString error;
};

Outcome post(const OpenAiTranslateConfig &config)
{
    Outcome outcome;
    outcome.content = QStringLiteral("untouched");
    outcome.error = QStringLiteral("untouched");
    outcome.ok = postChatCompletion(config, kBody, &outcome.content, &outcome.error);
    return outcome;
}

} // namespace

class HttpExchangeTest : public QObject
{
    Q_OBJECT

private slots:
    void requestAsSent();
    void outcome_data();
    void outcome();
    void transportFailure_data();
    void transportFailure();
    void timeout();
    void redirect_data();
    void redirect();
    void concurrentQtThreads();
    void plainStdThread();
};

void HttpExchangeTest::requestAsSent()
{
    ChatTestServer server;
    QVERIFY(server.isListening());
    server.setReply({200, chatAnswer(QStringLiteral("ok"))});

    const Outcome outcome = post(configFor(server.url(QStringLiteral("/v1///"))));
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    QCOMPARE(outcome.error, QStringLiteral("untouched"));

    const QList<RecordedRequest> requests = server.requests();
    QCOMPARE(requests.size(), 1);
    const RecordedRequest &request = requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QStringLiteral("/v1/chat/completions"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.header("Authorization"), "Bearer " + kApiKey.toUtf8());
    QCOMPARE(request.body, kBody);
}

void HttpExchangeTest::outcome_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");

    const QString fenced = QStringLiteral("  ```json\n{\"translations\":[]}\n```\n");
    const QByteArray longBody = QByteArray(499, 'a') + QByteArray("\xc3\xa9") + QByteArray(499, 'b');
    const QString missingChoices = QStringLiteral("llm response missing choices");
    const QString missingContent = QStringLiteral("llm response missing message content");

    QTest::newRow("200 with content") << 200 << chatAnswer(QStringLiteral("Bonjour")) << true << "Bonjour";
    QTest::newRow("fenced content returned unchanged") << 200 << chatAnswer(fenced) << true << fenced;
    QTest::newRow("first of several choices")
        << 200
        << QByteArray(R"({"choices":[{"message":{"content":"first"}},{"message":{"content":"second"}}]})")
        << true << "first";
    QTest::newRow("401 with JSON body")
        << 401 << QByteArray(R"({"error":{"message":"invalid key"}})") << false
        << R"(llm http 401: {"error":{"message":"invalid key"}})";
    QTest::newRow("500 with empty body") << 500 << QByteArray() << false << "llm http 500: ";
    QTest::newRow("404 body cut at byte 500 inside a character")
        << 404 << longBody << false << QStringLiteral("llm http 404: ") + QString(499, 'a') + QChar(0xfffd);
    QTest::newRow("body not JSON") << 200 << QByteArray("Bonjour") << false << missingChoices;
    QTest::newRow("JSON array") << 200 << QByteArray(R"([{"choices":[]}])") << false << missingChoices;
    QTest::newRow("choices empty") << 200 << QByteArray(R"({"choices":[]})") << false << missingChoices;
    QTest::newRow("choices not an array") << 200 << QByteArray(R"({"choices":{"message":{}}})") << false
                                          << missingChoices;
    QTest::newRow("choice without message") << 200 << QByteArray(R"({"choices":[{"index":0}]})") << false
                                            << missingContent;
    QTest::newRow("content missing") << 200 << QByteArray(R"({"choices":[{"message":{"role":"assistant"}}]})")
                                     << false << missingContent;
    QTest::newRow("content null") << 200 << QByteArray(R"({"choices":[{"message":{"content":null}}]})") << false
                                  << missingContent;
    QTest::newRow("content a number") << 200 << QByteArray(R"({"choices":[{"message":{"content":42}}]})")
                                      << false << missingContent;
    QTest::newRow("content blank") << 200 << chatAnswer(QStringLiteral(" \n\t ")) << false << missingContent;
}

void HttpExchangeTest::outcome()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, expected);

    ChatTestServer server;
    QVERIFY(server.isListening());
    server.setReply({status, body});

    const Outcome outcome = post(configFor(server.url()));
    QCOMPARE(outcome.ok, ok);
    QCOMPARE(ok ? outcome.content : outcome.error, expected);
    QCOMPARE(ok ? outcome.error : outcome.content, QStringLiteral("untouched"));
    QVERIFY(!outcome.error.contains(kApiKey));
}

void HttpExchangeTest::transportFailure_data()
{
    QTest::addColumn<QString>("apiBase");

    const quint16 port = closedLocalPort();
    QVERIFY(port != 0);
    QTest::newRow("closed port") << QStringLiteral("http://127.0.0.1:%1/v1").arg(port);
    QTest::newRow("no scheme") << QStringLiteral("not a url");
}

void HttpExchangeTest::transportFailure()
{
    QFETCH(QString, apiBase);

    const Outcome outcome = post(configFor(apiBase));
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.error, QStringLiteral("llm http 0: "));
    QCOMPARE(outcome.content, QStringLiteral("untouched"));
}

void HttpExchangeTest::timeout()
{
    constexpr int limitMs = 1000;
    ChatTestServer server;
    QVERIFY(server.isListening());
    server.setReply({200, chatAnswer(QStringLiteral("late")), {}, limitMs + 1500});

    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = post(configFor(server.url(), limitMs));
    const qint64 elapsedMs = clock.elapsed();

    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.error, QStringLiteral("llm request timed out"));
    // Generous margin: this only tells an aborted wait from one that waited
    // for the server.
    QVERIFY2(elapsedMs < limitMs + 1000, qPrintable(QString::number(elapsedMs)));
}

void HttpExchangeTest::redirect_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("followed");

    QTest::newRow("307 to another port") << 307 << "http://127.0.0.1:<other>/v1/chat/completions" << false;
    QTest::newRow("302 to another port") << 302 << "http://127.0.0.1:<other>/v1/chat/completions" << false;
    QTest::newRow("308 to another scheme") << 308 << "https://127.0.0.1:<other>/v1/chat/completions" << false;
    QTest::newRow("307 to another host name") << 307 << "http://localhost:<same>/v1/moved" << false;
    QTest::newRow("307 within the origin") << 307 << "/v1/moved" << true;
}

void HttpExchangeTest::redirect()
{
    QFETCH(int, status);
    QFETCH(QString, location);
    QFETCH(bool, followed);

    ChatTestServer first;
    ChatTestServer second;
    QVERIFY(first.isListening() && second.isListening());
    location.replace(QLatin1String("<other>"), QString::number(second.port()))
        .replace(QLatin1String("<same>"), QString::number(first.port()));
    // The redirect closes its connection: when Qt re-sends the POST on a kept-alive
    // connection, Qt 6.8 now and then ends it with UnknownNetworkError under load.
    first.setReplyForPath(QStringLiteral("/v1/chat/completions"),
                          {status, QByteArray(), {{"Location", location.toUtf8()}, {"Connection", "close"}}});
    first.setReplyForPath(QStringLiteral("/v1/moved"), {200, chatAnswer(QStringLiteral("moved"))});
    second.setReply({200, chatAnswer(QStringLiteral("second"))});

    const Outcome outcome = post(configFor(first.url()));

    QCOMPARE(second.connectionCount(), 0);
    QVERIFY(second.requests().isEmpty());
    QVERIFY(!outcome.error.contains(kApiKey));
    if (followed) {
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(outcome.content, QStringLiteral("moved"));
        QCOMPARE(first.requests().size(), 2);
    } else {
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.error, QStringLiteral("llm http %1: ").arg(status));
        QCOMPARE(first.requests().size(), 1);
    }
}

void HttpExchangeTest::concurrentQtThreads()
{
    ChatTestServer server;
    QVERIFY(server.isListening());
    server.setReply({200, chatAnswer(QStringLiteral("done")), {}, 100});
    const OpenAiTranslateConfig config = configFor(server.url());

    Outcome outcomes[2];
    std::unique_ptr<QThread> threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i].reset(QThread::create([&config, &outcome = outcomes[i]] { outcome = post(config); }));
    for (auto &thread : threads)
        thread->start();
    for (auto &thread : threads)
        QVERIFY(thread->wait(config.timeoutMs + 5000));

    for (const Outcome &outcome : outcomes) {
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(outcome.content, QStringLiteral("done"));
    }
    QCOMPARE(server.requests().size(), 2);
}

void HttpExchangeTest::plainStdThread()
{
    ChatTestServer server;
    QVERIFY(server.isListening());
    server.setReply({200, chatAnswer(QStringLiteral("done"))});
    const OpenAiTranslateConfig config = configFor(server.url());

    Outcome outcome;
    std::thread worker([&config, &outcome] { outcome = post(config); });
    worker.join();

    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    QCOMPARE(outcome.content, QStringLiteral("done"));
}

QTEST_GUILESS_MAIN(HttpExchangeTest)
#include "tst_translate_openai_exchange.moc"
