/*
 * Tests the chat-completion client against HTTP servers on this machine: the URL it builds, the
 * request it sends, the text it reports on failure, and its limits on time, size, retries and
 * redirects. Data goes from a row through configFor() into post(), which makes a single attempt
 * and returns an Outcome, or into postChatCompletionWithRetries() where repeated attempts matter.
 * The server then tells what arrived, so a test can compare both ends of the exchange. The memory
 * test also reads this process's figures from /proc, which ties it to Linux, and needs the peak
 * mark reset before the baseline is taken.
 */
#include "chat_test_server.h"
#include "http_exchange.h"
#include "openai_translate_config.h"
#include "retrying_exchange.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>

#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

using namespace kelopane::translate_openai;
using namespace kelopane::translate_openai::test;

using Replies = QList<CannedReply>;
// Lets addColumn() and QFETCH carry a whole reply sequence as one cell. The macro has to stand at
// global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(Replies)

namespace {

// Whether this build runs under AddressSanitizer, whose heap keeps freed blocks a while.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in an #if of its own because a compiler without __has_feature could not
// parse the call on the same line as defined().
constexpr bool kSanitizedHeap = true;
#else
constexpr bool kSanitizedHeap = false;
#endif
#else
constexpr bool kSanitizedHeap = false;
#endif

// Tests search error texts for this value, so it must be distinctive enough not to turn up in a
// message by chance.
const QString kApiKey = u"sk-test-4f7c2a9e1b"_s;
// Compared byte for byte with what the server received, on the first attempt and on retries.
const QByteArray kBody = R"({"model":"m","messages":[]})";

// Fields not set here keep the config's own defaults. That matters for maxRetries:
// transportFailureRetried() relies on the default, while retries() sets its own.
OpenAiTranslateConfig configFor(const QString &apiBase, int timeoutMs = 10000)
{
    OpenAiTranslateConfig config;
    config.apiBase = apiBase;
    config.apiKey = kApiKey;
    config.timeoutMs = timeoutMs;
    return config;
}

// What one call returned and left in its two output strings. A default Outcome counts as failed,
// so a thread that never ran its call cannot pass for a success.
struct Outcome
{
    bool ok = false;
    QString content;
    QString error;
};

// Pads with spaces up to exactly kMaxResponseBytes. JSON allows whitespace after the document, so
// the answer still parses. The answer must not be longer than the cap to begin with.
QByteArray atCap(QByteArray answer)
{
    return answer.append(QByteArray(kMaxResponseBytes - answer.size(), ' '));
}

// Both strings start as "untouched", so that a test can tell whether the call wrote to them:
// success must leave the error alone, and failure must leave the content alone.
Outcome post(const OpenAiTranslateConfig &config)
{
    Outcome outcome;
    outcome.content = u"untouched"_s;
    outcome.error = u"untouched"_s;
    outcome.ok = postChatCompletion(config, kBody, &outcome.content, &outcome.error);
    return outcome;
}

// A figure of this process's memory from /proc/self/status, in KiB: "VmRSS"
// resident now, "VmHWM" the most resident since the mark was last reset.
qint64 statusKiB(const QByteArray &field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report a size of 0, so the text is read in one go instead of looping on
    // atEnd().
    for (const QByteArray &line : status.readAll().split('\n')) {
        // For "VmRSS:\t   5120 kB" the part after the colon trims to "5120 kB", and its first word
        // gives 5120. The colon in the prefix keeps a field from matching a longer name that
        // begins the same way.
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    // Reached when the field is absent. As with a file that cannot be opened, -1 stands apart from
    // any real figure.
    return -1;
}

// Writing 5 to clear_refs makes the kernel set VmHWM back to the current resident size. The file
// is closed on return, which flushes the buffered byte before the caller takes its baseline.
bool resetResidentHighWaterMark()
{
    QFile clearRefs(u"/proc/self/clear_refs"_s);
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

} // namespace

// Qt Test runs a slot once for every row that its _data slot adds. The class has no fields, so
// nothing carries over from one test to the next except the state of the process itself, such as
// its memory peak.
class HttpExchangeTest : public QObject
{
    Q_OBJECT

private slots:
    void url_data();
    void url();
    void requestAsSent_data();
    void requestAsSent();
    void outcome_data();
    void outcome();
    void transportFailure_data();
    void transportFailure();
    void timeout_data();
    void timeout();
    void endlessBody();
    void unpacedBody_data();
    void unpacedBody();
    void retries_data();
    void retries();
    void transportFailureRetried();
    void redirect_data();
    void redirect();
    void concurrentQtThreads();
    void plainStdThread();
};

void HttpExchangeTest::url_data()
{
    QTest::addColumn<QString>("apiBase");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "http://h/v1" << "http://h/v1/chat/completions";
    QTest::newRow("trailing slashes") << "http://h/v1///" << "http://h/v1/chat/completions";
    QTest::newRow("no path") << "http://h:8080" << "http://h:8080/chat/completions";
    QTest::newRow("query stays a query") << "http://h/v1?x=1" << "http://h/v1/chat/completions?x=1";
    QTest::newRow("query and fragment after a slash")
        << "https://h/openai/v1/?api-version=2024-06-01#part"
        << "https://h/openai/v1/chat/completions?api-version=2024-06-01#part";
    // Decoding %3F would turn it into a "?" and cut the path short there, so the escapes must
    // survive.
    QTest::newRow("encoded path kept") << "http://h/a%20b%3F/" << "http://h/a%20b%3F/chat/completions";
}

void HttpExchangeTest::url()
{
    QFETCH(QString, apiBase);
    QFETCH(QString, expected);

    // Compared fully encoded, since QUrl's default form shows %20 as a space and would hide a
    // change in the escapes.
    QCOMPARE(chatCompletionsUrl(apiBase).toString(QUrl::FullyEncoded), expected);
}

void HttpExchangeTest::requestAsSent_data()
{
    QTest::addColumn<QString>("apiBasePath");
    QTest::addColumn<QString>("query");

    QTest::newRow("trailing slashes") << "/v1///" << "";
    QTest::newRow("query string") << "/v1?x=1&y=two" << "x=1&y=two";
}

// Checks the request as the server parsed it, not as the client meant it, so that URL joining,
// headers and body are covered together.
void HttpExchangeTest::requestAsSent()
{
    QFETCH(QString, apiBasePath);
    QFETCH(QString, query);

    ChatTestServer server;
    QVERIFY(server.isListening());
    server.setReply({200, chatAnswer(u"ok"_s)});

    const Outcome outcome = post(configFor(server.url(apiBasePath)));
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    QCOMPARE(outcome.error, u"untouched"_s);

    const QList<RecordedRequest> requests = server.requests();
    QCOMPARE(requests.size(), 1);
    const RecordedRequest &request = requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, u"/v1/chat/completions"_s);
    QCOMPARE(request.query, query);
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.header("Authorization"), "Bearer " + kApiKey.toUtf8());
    QCOMPARE(request.body, kBody);
}

void HttpExchangeTest::outcome_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<HeaderList>("headers");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");

    // The code fence and the whitespace around it belong to the content: the exchange must hand
    // them on, not strip them.
    const QString fenced = u"  ```json\n{\"translations\":[]}\n```\n"_s;
    // The two bytes of the é are bytes 500 and 501, so a cut after 500 bytes would fall inside the
    // character. The expected text therefore stops after the 499 letters.
    const QByteArray longBody = QByteArray(499, 'a') + QByteArray("\xc3\xa9") + QByteArray(499, 'b');
    const QString missingChoices = u"llm response missing choices"_s;
    const QString missingContent = u"llm response missing message content"_s;

    const HeaderList json = {{"Content-Type", "application/json"}};
    const QByteArray key = kApiKey.toUtf8();

    QTest::newRow("200 with content") << 200 << chatAnswer(u"Bonjour"_s) << json << true << "Bonjour";
    QTest::newRow("fenced content returned unchanged") << 200 << chatAnswer(fenced) << json << true << fenced;
    QTest::newRow("first of several choices")
        << 200
        << QByteArray(R"({"choices":[{"message":{"content":"first"}},{"message":{"content":"second"}}]})")
        << json << true << "first";
    QTest::newRow("401 with JSON body")
        << 401 << QByteArray(R"({"error":{"message":"invalid key"}})") << json << false
        << R"(llm http 401: {"error":{"message":"invalid key"}})";
    QTest::newRow("500 with empty body") << 500 << QByteArray() << json << false << "llm http 500: ";
    QTest::newRow("404 body cut before a character that does not fit")
        << 404 << longBody << json << false << u"llm http 404: "_s + QString(499, u'a');
    // The key appears once as a bearer value and once bare, and both places must be masked.
    QTest::newRow("400 echoing the request headers")
        << 400 << "authorization: Bearer " + key + "\r\nx-api-key: " + key << HeaderList{} << false
        << "llm http 400: authorization: Bearer ***\r\nx-api-key: ***";
    // This token is not the configured key, so masking cannot rest on a search for that key alone.
    // It must also ignore the case of "bearer" and stop at the closing quote, which the expected
    // text keeps.
    QTest::newRow("any bearer value masked")
        << 401 << QByteArray(R"({"seen":"bearer abc.DEF-123=="})") << json << false
        << R"(llm http 401: {"seen":"bearer ***"})";
    // Order matters here. Masking first gives 495 + 3 = 498 characters, which fit whole. Cutting
    // at 500 first would leave the key's first five characters, which no longer match the full key
    // and would be shown.
    QTest::newRow("key masked before the cut")
        << 403 << QByteArray(495, 'a') + key << json << false << u"llm http 403: "_s + QString(495, u'a') + u"***"_s;
    // The length is passed explicitly because the data contains zero bytes, where a plain C string
    // would end.
    QTest::newRow("binary body not shown")
        << 500 << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << HeaderList{{"Content-Type", "image/png"}} << false
        << "llm http 500: 10 bytes of compressed or binary data not shown";
    // Together with the next row this fixes the cap as inclusive: exactly kMaxResponseBytes is
    // accepted, one byte more is refused.
    QTest::newRow("body past the cap") << 200 << QByteArray(kMaxResponseBytes + 1, ' ') << json << false
                                       << "llm response too large";
    QTest::newRow("body at the cap")
        << 200 << atCap(chatAnswer(u"ok"_s)) << json << true << "ok";
    // qCompress() puts a four-byte length before the zlib stream. mid(4) drops it, which leaves
    // what HTTP calls "deflate". 64 MiB of one repeated character shrink to a small body, so the
    // size on the wire gives no warning, and Qt's own decompression limit ends the request despite
    // status 200.
    QTest::newRow("compression bomb")
        << 200 << qCompress(QByteArray(64 * 1024 * 1024, '{'), 9).mid(4)
        << HeaderList{{"Content-Type", "application/json"}, {"Content-Encoding", "deflate"}} << false
        << "llm http 200: Decompression failed: The decompressed output exceeds the limits specified by "
           "QNetworkRequest::decompressedSafetyCheckThreshold()";
    // Starts like gzip and then breaks off into rubbish. The expected value is a marker that
    // outcome() handles apart: the exact wording is left open, but the raw bytes must not show.
    QTest::newRow("broken compressed error body")
        << 503 << QByteArray("\x1f\x8b\x08\x00garbage\xff\xfe", 13)
        << HeaderList{{"Content-Type", "application/json"}, {"Content-Encoding", "gzip"}} << false
        << "<not raw>";
    // From here on the shape of the JSON decides the message. Without an object holding a
    // non-empty "choices" array it is missingChoices; once there is a first choice, anything but a
    // non-blank string as its content gives missingContent.
    QTest::newRow("body not JSON") << 200 << QByteArray("Bonjour") << json << false << missingChoices;
    QTest::newRow("JSON array") << 200 << QByteArray(R"([{"choices":[]}])") << json << false << missingChoices;
    QTest::newRow("choices empty") << 200 << QByteArray(R"({"choices":[]})") << json << false << missingChoices;
    QTest::newRow("choices not an array") << 200 << QByteArray(R"({"choices":{"message":{}}})") << json << false
                                          << missingChoices;
    QTest::newRow("choice without message") << 200 << QByteArray(R"({"choices":[{"index":0}]})") << json << false
                                            << missingContent;
    QTest::newRow("content missing") << 200 << QByteArray(R"({"choices":[{"message":{"role":"assistant"}}]})")
                                     << json << false << missingContent;
    QTest::newRow("content null") << 200 << QByteArray(R"({"choices":[{"message":{"content":null}}]})") << json
                                  << false << missingContent;
    QTest::newRow("content a number") << 200 << QByteArray(R"({"choices":[{"message":{"content":42}}]})") << json
                                      << false << missingContent;
    QTest::newRow("content blank") << 200 << chatAnswer(u" \n\t "_s) << json << false
                                   << missingContent;
}

void HttpExchangeTest::outcome()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(HeaderList, headers);
    QFETCH(bool, ok);
    QFETCH(QString, expected);

    ChatTestServer server;
    QVERIFY(server.isListening());
    server.setReply({status, body, headers});

    const Outcome outcome = post(configFor(server.url()));
    QCOMPARE(outcome.ok, ok);
    if (expected == "<not raw>"_L1) {
        QVERIFY2(outcome.error.startsWith(u"llm http %1: "_s.arg(status)), qPrintable(outcome.error));
        QVERIFY2(!outcome.error.contains("garbage"_L1), qPrintable(outcome.error));
    } else {
        QCOMPARE(ok ? outcome.content : outcome.error, expected);
    }
    // The string that does not belong to the result must still hold the value post() gave it.
    QCOMPARE(ok ? outcome.error : outcome.content, u"untouched"_s);
    QVERIFY(!outcome.error.contains(kApiKey));
}

void HttpExchangeTest::transportFailure_data()
{
    QTest::addColumn<QString>("apiBase");
    QTest::addColumn<QString>("message");

    // The refused connection depends on nothing listening on this port. If the check below fails,
    // the function returns before adding rows.
    const quint16 port = closedLocalPort();
    QVERIFY(port != 0);
    QTest::newRow("closed port") << u"http://127.0.0.1:%1/v1"_s.arg(port)
                                 << "llm http 0: Connection refused";
    // This parses as a relative URL with an empty scheme, hence the empty quotes in Qt's message.
    // Status 0 means that no HTTP response arrived.
    QTest::newRow("no scheme") << u"not a url"_s << R"(llm http 0: Protocol "" is unknown)";
    QTest::newRow("unsupported scheme") << u"gopher://127.0.0.1/v1"_s
                                        << R"(llm http 0: Protocol "gopher" is unknown)";
}

void HttpExchangeTest::transportFailure()
{
    QFETCH(QString, apiBase);
    QFETCH(QString, message);

    const Outcome outcome = post(configFor(apiBase));
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.error, message);
    QCOMPARE(outcome.content, u"untouched"_s);
}

void HttpExchangeTest::timeout_data()
{
    QTest::addColumn<bool>("trickle");
    QTest::newRow("server answers late") << false;
    QTest::newRow("body that never ends") << true;
}

void HttpExchangeTest::timeout()
{
    QFETCH(bool, trickle);

    constexpr int limitMs = 1000;
    ChatTestServer late;
    // Sends 16 bytes every 20 ms, so the connection is never idle for long. A limit that started
    // again with each piece of data would not fire; only one on the whole request does.
    EndlessBodyServer endless(QByteArray(16, ' '), 20);
    QVERIFY(late.isListening() && endless.isListening());
    // Answers after 2500 ms, well past the 1000 ms limit and also past the 2000 ms allowed below,
    // so a client that waited for the answer fails the time check.
    late.setReply({200, chatAnswer(u"late"_s), {}, limitMs + 1500});

    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = post(configFor(trickle ? endless.url() : late.url(), limitMs));
    const qint64 elapsedMs = clock.elapsed();

    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.error, u"llm request timed out"_s);
    // Generous margin: this only tells an aborted wait from one that waited
    // for the server.
    QVERIFY2(elapsedMs < limitMs + 1000, qPrintable(QString::number(elapsedMs)));
}

// 64 KiB per millisecond at most: faster than most links. The server stops
// after 256 MiB to keep a failing run from eating memory.
void HttpExchangeTest::endlessBody()
{
    EndlessBodyServer server(QByteArray(64 * 1024, ' '), 1, 256 * 1024 * 1024);
    QVERIFY(server.isListening());

    // The time limit is generous so that the size cap, not the clock, ends the request.
    const Outcome outcome = post(configFor(server.url(), 20000));
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.error, u"llm response too large"_s);
    // The server may have a few buffers in flight when the client goes away.
    QTest::qWait(100);
    // Reporting the error is not enough: the client must also drop the connection, or the server
    // would go on sending during the wait above.
    QVERIFY2(server.bytesSent() < 4 * kMaxResponseBytes, qPrintable(QString::number(server.bytesSent())));
}

void HttpExchangeTest::retries_data()
{
    QTest::addColumn<Replies>("replies");
    QTest::addColumn<int>("maxRetries");
    QTest::addColumn<int>("timeoutMs");
    // An empty message stands for expected success, and retries() derives the wanted result from
    // that.
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("attempts");
    // The least total wait between attempts. For backoff without a server hint the rows add up
    // 375, 750 and 1500 ms: one retry gives 375, two give 1125, three give 2625.
    QTest::addColumn<int>("minimumWaitMs");
    QTest::addColumn<int>("maximumMs");
    // A call that must not wait at all ends well within this.
    constexpr int noWait = 1000;

    const CannedReply good{200, chatAnswer(u"ok"_s)};
    const auto status = [](int code, const QByteArray &body, const HeaderList &headers = {}) {
        return CannedReply{code, body, headers};
    };
    const CannedReply overloaded = status(503, "overloaded");

    QTest::newRow("429 with Retry-After 1, then an answer")
        << Replies{status(429, "Rate limit reached", {{"Retry-After", "1"}}), good} << 2 << 10000 << "" << 2 << 1000
        << 10000;
    // The two headers disagree on purpose. Waiting 30 s would not fit into the 10 s limit, so an
    // answer after two attempts shows that the 300 ms were used.
    QTest::newRow("retry-after-ms before Retry-After")
        << Replies{status(429, "slow down", {{"retry-after-ms", "300"}, {"Retry-After", "30"}}), good} << 2 << 10000
        << "" << 2 << 300 << 10000;
    // maxRetries counts the attempts after the first, so 2 allows three. The single reply has to
    // serve all of them.
    QTest::newRow("503 on every attempt")
        << Replies{overloaded} << 2 << 10000 << "llm http 503: overloaded (after 3 attempts)" << 3 << 1125 << 10000;
    QTest::newRow("408, 409 and 500 retried")
        << Replies{status(408, "t"), status(409, "c"), status(500, "e"), good} << 3 << 20000 << "" << 4 << 2625
        << 20000;
    QTest::newRow("Retry-After over 60 s is not waited for")
        << Replies{status(429, "later", {{"Retry-After", "120"}}), good} << 2 << 5000 << "llm http 429: later" << 1
        << 0 << noWait;
    // A wait of 3 s cannot fit into 2 s, so the call gives up at once instead of sleeping until
    // the deadline. With one attempt made, the message has no attempt count.
    QTest::newRow("Retry-After past the time limit")
        << Replies{status(429, "later", {{"Retry-After", "3"}}), good} << 2 << 2000 << "llm http 429: later" << 1
        << 0 << noWait;
    // Ten retries are allowed, but time runs out first: after waits of at least 375 and 750 ms, a
    // third of at least 1500 ms would bring the total to 2625 ms, past the 2000 ms limit. The call
    // must return before that limit.
    QTest::newRow("backoff past the time limit")
        << Replies{overloaded} << 10 << 2000 << "llm http 503: overloaded (after 3 attempts)" << 3 << 1125 << 2000;
    // The good reply in second place is a trap: a retry that should not happen would turn the
    // expected failure into a success.
    QTest::newRow("maxRetries 0") << Replies{overloaded, good} << 0 << 10000 << "llm http 503: overloaded" << 1 << 0
                                  << noWait;
    // The 401 ends the call although a retry is left, and its text replaces that of the earlier
    // 503.
    QTest::newRow("a refusal after a retry")
        << Replies{overloaded, status(401, "bad key")} << 2 << 10000 << "llm http 401: bad key (after 2 attempts)"
        << 2 << 375 << 10000;
    for (const int code : {400, 401, 403, 404, 422}) {
        QTest::addRow("%d never retried", code)
            << Replies{status(code, "no"), good} << 2 << 10000 << u"llm http %1: no"_s.arg(code) << 1
            << 0 << noWait;
    }
    // The HTTP exchange itself succeeded, so an unusable answer is reported rather than asked for
    // again.
    QTest::newRow("unusable 200 answer not retried")
        << Replies{status(200, "{}"), good} << 2 << 10000 << "llm response missing choices" << 1 << 0 << noWait;
}

void HttpExchangeTest::retries()
{
    QFETCH(Replies, replies);
    QFETCH(int, maxRetries);
    QFETCH(int, timeoutMs);
    QFETCH(QString, message);
    QFETCH(int, attempts);
    QFETCH(int, minimumWaitMs);
    QFETCH(int, maximumMs);

    ChatTestServer server;
    QVERIFY(server.isListening());
    server.setReplySequence(replies);
    OpenAiTranslateConfig config = configFor(server.url(), timeoutMs);
    config.maxRetries = maxRetries;

    QElapsedTimer clock;
    clock.start();
    ChatCompletionAnswer answer;
    QString error;
    // The deadline starts here and covers all attempts and the waits between them, whereas
    // config.timeoutMs is also the limit post() uses for a single request.
    const bool ok = postChatCompletionWithRetries(config, kBody, QDeadlineTimer(timeoutMs), &answer, &error);
    const qint64 elapsedMs = clock.elapsed();

    QCOMPARE(ok, message.isEmpty());
    QCOMPARE(ok ? answer.content : error, ok ? u"ok"_s : message);
    QCOMPARE(server.requests().size(), attempts);
    for (const RecordedRequest &request : server.requests())
        QCOMPARE(request.body, kBody);
    // The lower bound shows that the waits really took place, the upper one that refusals and
    // hopeless waits return early.
    QVERIFY2(elapsedMs >= minimumWaitMs, qPrintable(QString::number(elapsedMs)));
    QVERIFY2(elapsedMs < maximumMs, qPrintable(QString::number(elapsedMs)));
}

void HttpExchangeTest::transportFailureRetried()
{
    const quint16 port = closedLocalPort();
    QVERIFY(port != 0);
    // maxRetries is left at its default, so the three attempts expected below also pin that
    // default to two retries.
    OpenAiTranslateConfig config = configFor(u"http://127.0.0.1:%1/v1"_s.arg(port));

    QString error;
    QVERIFY(!postChatCompletionWithRetries(config, kBody, QDeadlineTimer(config.timeoutMs), nullptr, &error));
    QCOMPARE(error, u"llm http 0: Connection refused (after 3 attempts)"_s);
}

void HttpExchangeTest::unpacedBody_data()
{
    QTest::addColumn<qint64>("announcedLength");
    // The values are spelled as qint64 because Qt Test requires a cell's type to match its column
    // exactly. Zero selects the chunked body, which announces no length.
    QTest::newRow("chunked, without end") << qint64(0);
    QTest::newRow("2 GB with a Content-Length") << qint64(2'000'000'000);
}

// The server writes whenever its socket has room, faster than the client
// reads. Qt's HTTP layer reads such a body without pause unless the reply's
// read-buffer size reached it in time, and then holds all of it.
void HttpExchangeTest::unpacedBody()
{
    QFETCH(qint64, announcedLength);

    // Only a failing run gets this far, and stops there instead of at the
    // machine's memory.
    constexpr qint64 stopAfterBytes = 512 * 1024 * 1024;
    EndlessBodyServer server(QByteArray(64 * 1024, ' '), 0, stopAfterBytes, announcedLength);
    QVERIFY(server.isListening());
    // Without the reset the peak could still stem from an earlier test, such as the 64 MiB array
    // built for the compression row, and would be counted against this request.
    QVERIFY(resetResidentHighWaterMark());
    const qint64 residentKiB = statusKiB("VmRSS");
    QVERIFY(residentKiB > 0);

    const Outcome outcome = post(configFor(server.url(), 20000));
    // The peak is used rather than the current size because buffers freed before the call returns
    // would no longer show in VmRSS.
    const qint64 grownKiB = statusKiB("VmHWM") - residentKiB;

    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.error, u"llm response too large"_s);
    // The body up to the cap, held while its array grows (twice the cap at
    // most), and the server's own write-ahead. AddressSanitizer keeps freed
    // arrays in its quarantine for a while, so that the grown copies add up
    // there: 33 to 34 MiB were measured under it. A body read without bound
    // would still pass either figure by hundreds of MiB.
    const qint64 boundKiB = kSanitizedHeap ? 6 * kMaxResponseBytes / 1024 : 4 * kMaxResponseBytes / 1024;
    QVERIFY2(grownKiB < boundKiB, qPrintable(u"%1 KiB more at the peak"_s.arg(grownKiB)));
}

void HttpExchangeTest::redirect_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("followed");

    // The ports are known only once the servers listen, so redirect() fills in the two
    // placeholders.
    QTest::newRow("307 to another port") << 307 << "http://127.0.0.1:<other>/v1/chat/completions" << false;
    QTest::newRow("302 to another port") << 302 << "http://127.0.0.1:<other>/v1/chat/completions" << false;
    QTest::newRow("308 to another scheme") << 308 << "https://127.0.0.1:<other>/v1/chat/completions" << false;
    // Both names reach the same machine and port, but an origin is compared by its host name as
    // written, so this counts as another one.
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
    location.replace("<other>"_L1, QString::number(second.port()))
        .replace("<same>"_L1, QString::number(first.port()));
    // The redirect closes its connection: when Qt re-sends the POST on a kept-alive
    // connection, Qt 6.8 now and then ends it with UnknownNetworkError under load.
    first.setReplyForPath(u"/v1/chat/completions"_s,
                          {status, QByteArray(), {{"Location", location.toUtf8()}, {"Connection", "close"}}});
    // Also answers the localhost row: a client that wrongly followed it would get a good answer
    // and fail the test plainly instead of meeting some other error.
    first.setReplyForPath(u"/v1/moved"_s, {200, chatAnswer(u"moved"_s)});
    second.setReply({200, chatAnswer(u"second"_s)});

    const Outcome outcome = post(configFor(first.url()));

    // Counts connections as well as requests, because an attempt at the https row would open one
    // without ever delivering a readable request.
    QCOMPARE(second.connectionCount(), 0);
    QVERIFY(second.requests().isEmpty());
    QVERIFY(!outcome.error.contains(kApiKey));
    if (followed) {
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(outcome.content, u"moved"_s);
        QCOMPARE(first.requests().size(), 2);
    } else {
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.error, u"llm http %1: redirect to another origin not followed: %2"_s
                                    .arg(QString::number(status), location));
        QCOMPARE(first.requests().size(), 1);
    }
}

void HttpExchangeTest::concurrentQtThreads()
{
    ChatTestServer server;
    QVERIFY(server.isListening());
    // The delay of 100 ms keeps the first request open while the second starts, so that the two
    // overlap.
    server.setReply({200, chatAnswer(u"done"_s), {}, 100});
    const OpenAiTranslateConfig config = configFor(server.url());

    Outcome outcomes[2];
    std::unique_ptr<QThread> threads[2];
    // The init-capture binds a reference to this round's element. Capturing i by reference instead
    // would let a thread read it after the loop had moved on.
    for (int i = 0; i < 2; ++i)
        threads[i].reset(QThread::create([&config, &outcome = outcomes[i]] { outcome = post(config); }));
    for (auto &thread : threads)
        thread->start();
    // The wait is bounded at 15 s, beyond the request's own limit of 10 s, so a hanging call fails
    // the test. The outcomes are read only after both threads have ended.
    for (auto &thread : threads)
        QVERIFY(thread->wait(config.timeoutMs + 5000));

    for (const Outcome &outcome : outcomes) {
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(outcome.content, u"done"_s);
    }
    QCOMPARE(server.requests().size(), 2);
}

void HttpExchangeTest::plainStdThread()
{
    ChatTestServer server;
    QVERIFY(server.isListening());
    server.setReply({200, chatAnswer(u"done"_s)});
    const OpenAiTranslateConfig config = configFor(server.url());

    Outcome outcome;
    // Qt did not start this thread and no event loop runs in it, so the call must bring along
    // whatever it needs to wait for the network.
    std::thread worker([&config, &outcome] { outcome = post(config); });
    // join() blocks this thread without handling events, so the server must be able to answer
    // without this thread's event loop.
    worker.join();

    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    QCOMPARE(outcome.content, u"done"_s);
}

// Creates a QCoreApplication, which is enough without a GUI. The class is declared in a .cpp file,
// so its moc output has to be included after it.
QTEST_GUILESS_MAIN(HttpExchangeTest)
#include "tst_translate_openai_exchange.moc"
