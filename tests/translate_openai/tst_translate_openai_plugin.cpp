/*
 * Loads the built translation plugin as a host would and drives it through its interface against a
 * local chat server. The plugin is loaded once, while each test or data row gets its own
 * environment and server. A test writes a config file that points at that server, scripts the
 * replies, calls translate or isAvailable, and then compares the result with the requests the
 * server recorded. The cases cover matching answers to segments by id, errors, and recovery from
 * cut, incomplete or refused answers.
 */
#include "chat_test_server.h"
#include "isolated_environment.h"
#include "server_behaviours.h"
#include "plugin/provider_interfaces.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPluginLoader>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace kelopane::translate_openai::test;
using kelopane::plugin::TranslateProviderPlugin;
using kelopane::plugin::TranslateSegment;

using Segments = QList<TranslateSegment>;
// A list of a custom struct has to be declared before it can be a table column. IdList below needs
// no such line, since Qt already knows lists of int.
Q_DECLARE_METATYPE(Segments)
using IdList = QList<int>;

namespace {

const QString kApiKey = u"sk-plugin-9d31e07c55"_s;

// Turns segments into "id:text" lines, so a failed comparison prints readable strings and covers
// ids, texts and order at once.
QStringList describe(const Segments &segments)
{
    QStringList lines;
    for (const TranslateSegment &segment : segments)
        lines.append(u"%1:%2"_s.arg(segment.id).arg(segment.text));
    return lines;
}

// Builds the JSON the plugin reads, with all settings under "translation". Without the key the
// entry is left out altogether, which is not the same as an empty value.
QByteArray configFile(const QString &apiBase, bool withKey, int timeoutMs)
{
    QJsonObject translation{{u"apiBase"_s, apiBase},
                            {u"model"_s, u"test-model"_s},
                            {u"timeoutMs"_s, timeoutMs}};
    if (withKey)
        translation.insert(u"apiKey"_s, kApiKey);
    return QJsonDocument(QJsonObject{{u"translation"_s, translation}}).toJson();
}

// "0-9" for a run of ids, "2,5,8" for ids apart.
QString describeIds(const QList<int> &ids)
{
    QStringList parts;
    // Each pass takes one run. For 0,1,2,5 the inner loop moves end to index 2 and "0-2" is added,
    // then i jumps to 3 and adds "5", giving "0-2,5". Ids must come in ascending order to form a
    // run, and an empty list gives an empty string.
    for (qsizetype i = 0; i < ids.size();) {
        qsizetype end = i;
        while (end + 1 < ids.size() && ids.at(end + 1) == ids.at(end) + 1)
            ++end;
        parts.append(end > i ? u"%1-%2"_s.arg(ids.at(i)).arg(ids.at(end)) : QString::number(ids.at(i)));
        i = end + 1;
    }
    return parts.join(QLatin1Char(','));
}

// Ids run from 0 to count - 1 with source texts S0, S1 and so on. The scripted translations read
// T0, T1, so source and translation are easy to tell apart.
Segments numberedSegments(int count)
{
    Segments segments;
    for (int i = 0; i < count; ++i)
        segments.append({i, u"S%1"_s.arg(i)});
    return segments;
}

} // namespace

class TranslatePluginTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void identity();
    void availability_data();
    void availability();
    void nullOutput_data();
    void nullOutput();
    void emptyInputMakesNoRequest();
    void missingKeyMakesNoRequest();
    void matching_data();
    void matching();
    void failures_data();
    void failures();
    void brokenConfigMakesNoRequest();
    void recovery_data();
    void recovery();
    void recoveryWithinTheLimit();

private:
    bool configure(bool withKey, int timeoutMs = 10000);

    QPluginLoader m_loader;
    // Points at the loader's root object, which belongs to the loader and must not be deleted
    // here.
    TranslateProviderPlugin *m_plugin = nullptr;
    // This and the server are replaced for each data row, so recorded requests and connection
    // counts start from zero every time.
    std::unique_ptr<IsolatedEnvironment> m_env;
    std::unique_ptr<ChatTestServer> m_server;
};

void TranslatePluginTest::initTestCase()
{
    m_loader.setFileName(QDir(QStringLiteral(KELO_PANE_PLUGIN_DIR)).filePath(u"kelo-pane-translate-openai"_s));
    QVERIFY2(m_loader.load(), qPrintable(m_loader.errorString()));
    // The cast succeeds only if the plugin declares the same interface id as the header used here,
    // so it also checks that the two fit together.
    m_plugin = qobject_cast<TranslateProviderPlugin *>(m_loader.instance());
    QVERIFY(m_plugin);
}

// QTest runs this before each data row, not just each test function. The server has to exist
// before configure(), which writes its address into the file.
void TranslatePluginTest::init()
{
    m_env = std::make_unique<IsolatedEnvironment>();
    m_server = std::make_unique<ChatTestServer>();
    QVERIFY(m_env->isValid());
    QVERIFY(m_server->isListening());
}

void TranslatePluginTest::cleanup()
{
    m_server.reset();
    m_env.reset();
}

// Call this before using the plugin. The same plugin instance serves all rows while the server
// address changes, so the tests depend on the settings being read at the time of a call, not at
// load time.
bool TranslatePluginTest::configure(bool withKey, int timeoutMs)
{
    const QString path = m_env->path(u"config.json"_s);
    m_env->set("KELO_PANE_CONFIG", path);
    return m_env->writeFile(path, configFile(m_server->url(), withKey, timeoutMs));
}

void TranslatePluginTest::identity()
{
    QCOMPARE(m_plugin->providerId(), u"openai-compatible"_s);
    QCOMPARE(m_plugin->displayName(), u"OpenAI Compatible"_s);
}

void TranslatePluginTest::availability_data()
{
    QTest::addColumn<bool>("keyInFile");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("message");

    QTest::newRow("no key anywhere") << false << ""
                                     << "missing api key: set OPENAI_API_KEY or translation.apiKey";
    QTest::newRow("key in the file") << true << "" << "";
    QTest::newRow("key in OPENAI_API_KEY") << false << "OPENAI_API_KEY=k" << "";
    QTest::newRow("key in KELO_PANE_LLM_API_KEY") << false << "KELO_PANE_LLM_API_KEY=k" << "";
}

void TranslatePluginTest::availability()
{
    QFETCH(bool, keyInFile);
    QFETCH(QString, environment);
    QFETCH(QString, message);

    QVERIFY(configure(keyInFile));
    m_env->setAll(environment);

    // On success the error string must keep this value; only a failure may write to it.
    QString error = u"untouched"_s;
    QCOMPARE(m_plugin->isAvailable(&error), message.isEmpty());
    QCOMPARE(error, message.isEmpty() ? u"untouched"_s : message);
    QCOMPARE(m_plugin->isAvailable(nullptr), message.isEmpty());
    // Availability is decided from the settings alone, without contacting the server.
    QCOMPARE(m_server->connectionCount(), 0);
}

void TranslatePluginTest::nullOutput_data()
{
    QTest::addColumn<Segments>("segments");
    QTest::newRow("no segments") << Segments{};
    QTest::newRow("one segment") << Segments{{0, u"Hello"_s}};
}

void TranslatePluginTest::nullOutput()
{
    QFETCH(Segments, segments);
    QVERIFY(configure(true));

    QString error;
    // The missing target is refused for both rows, so this check has to come before the shortcut
    // that lets an empty segment list succeed.
    QVERIFY(!m_plugin->translate(segments, u"French"_s, nullptr, &error));
    QCOMPARE(error, u"translation output target is missing"_s);
    QVERIFY(!m_plugin->translate(segments, u"French"_s, nullptr, nullptr));
    QCOMPARE(m_server->connectionCount(), 0);
}

void TranslatePluginTest::emptyInputMakesNoRequest()
{
    // No key is configured on purpose: an empty list must succeed before the key is looked at. The
    // stale entry shows that the output is cleared, not just left alone.
    QVERIFY(configure(false));

    Segments translated{{1, u"stale"_s}};
    QString error = u"untouched"_s;
    QVERIFY(m_plugin->translate({}, u"French"_s, &translated, &error));
    QVERIFY(translated.isEmpty());
    QCOMPARE(error, u"untouched"_s);
    QCOMPARE(m_server->connectionCount(), 0);
}

void TranslatePluginTest::missingKeyMakesNoRequest()
{
    QVERIFY(configure(false));
    // A key made of spaces counts as none. Sending it would only produce a refusal from the server
    // instead of the clear message below.
    m_env->set("OPENAI_API_KEY", u"   "_s);

    Segments translated{{1, u"stale"_s}};
    QString error;
    QVERIFY(!m_plugin->translate({{0, u"Hello"_s}}, u"French"_s, &translated, &error));
    // A failed call leaves the output empty, so a caller cannot take old entries for new
    // translations.
    QVERIFY(translated.isEmpty());
    QCOMPARE(error, u"missing api key: set OPENAI_API_KEY or translation.apiKey"_s);
    QCOMPARE(m_server->connectionCount(), 0);
}

void TranslatePluginTest::matching_data()
{
    QTest::addColumn<Segments>("segments");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<Segments>("expected");
    QTest::addColumn<IdList>("askedAgain");

    // The answer comes in reverse order, so the texts must be matched by id and not by position.
    QTest::newRow("every segment answered")
        << Segments{{0, u"Hello"_s}, {1, u"World"_s}}
        << R"({"translations":[{"id":1,"text":"Monde"},{"id":0,"text":"Bonjour"}]})"
        << Segments{{0, u"Bonjour"_s}, {1, u"Monde"_s}} << IdList{};
    // Id 1 is missing and is asked for once more. The server repeats the same answer, so it stays
    // missing and the source "b" is kept without failing the call.
    QTest::newRow("left-out segment keeps its source")
        << Segments{{0, u"a"_s}, {1, u"b"_s}, {2, u"c"_s}} << R"({"translations":[{"id":0,"text":"A"},{"id":2,"text":"C"}]})"
        << Segments{{0, u"A"_s}, {1, u"b"_s}, {2, u"C"_s}} << IdList{1};
    // A blank text counts as an answer: the source stays, with its own spaces, and no second
    // request is made. Usable answers are trimmed, so " B " becomes "B".
    QTest::newRow("blank answer keeps the source")
        << Segments{{0, u" a "_s}, {1, u"b"_s}} << R"({"translations":[{"id":0,"text":"   "},{"id":1,"text":" B "}]})"
        << Segments{{0, u" a "_s}, {1, u"B"_s}} << IdList{};
    QTest::newRow("ids without input dropped")
        << Segments{{0, u"a"_s}} << R"({"translations":[{"id":0,"text":"A"},{"id":9,"text":"nine"}]})"
        << Segments{{0, u"A"_s}} << IdList{};
    // Two inputs carry id 1 and the answer names it once; both entries receive the same text and
    // neither is reported as missing.
    QTest::newRow("shared ids share the text")
        << Segments{{1, u"a"_s}, {1, u"b"_s}} << R"({"translations":[{"id":1,"text":"X"}]})"
        << Segments{{1, u"X"_s}, {1, u"X"_s}} << IdList{};
    // The ids are neither sorted nor consecutive, and the answer is reversed and wrapped in a code
    // fence. The output follows the input order, and the fence has to be removed before parsing.
    QTest::newRow("input order and ids kept")
        << Segments{{7, u"seven"_s}, {3, u"three"_s}}
        << "```json\n{\"translations\":[{\"id\":3,\"text\":\"drei\"},{\"id\":7,\"text\":\"sieben\"}]}\n```"
        << Segments{{7, u"sieben"_s}, {3, u"drei"_s}} << IdList{};
    QTest::newRow("empty translations array")
        << Segments{{0, u"a"_s}} << R"({"translations":[]})" << Segments{{0, u"a"_s}} << IdList{0};
}

void TranslatePluginTest::matching()
{
    QFETCH(Segments, segments);
    QFETCH(QString, answer);
    QFETCH(Segments, expected);
    QFETCH(IdList, askedAgain);

    QVERIFY(configure(true));
    m_server->setReply({200, chatAnswer(answer)});

    Segments translated{{42, u"stale"_s}};
    QString error = u"untouched"_s;
    QVERIFY2(m_plugin->translate(segments, u" German "_s, &translated, &error), qPrintable(error));
    QCOMPARE(describe(translated), describe(expected));
    QCOMPARE(error, u"untouched"_s);

    const QList<RecordedRequest> requests = m_server->requests();
    // One request normally, and exactly one more when ids were left out; a second gap does not
    // lead to a third request.
    QCOMPARE(requests.size(), askedAgain.isEmpty() ? 1 : 2);
    if (!askedAgain.isEmpty())
        QCOMPARE(sentIds(requests.last().body), askedAgain);
    QCOMPARE(requests.first().header("Authorization"), "Bearer " + kApiKey.toUtf8());
    const QJsonObject sent = userContent(requests.first().body);
    // The call passes " German " with spaces around it, and the request must carry the trimmed
    // name.
    QCOMPARE(sent.value("target_language"_L1).toString(), u"German"_s);
    QCOMPARE(sent.value("segments"_L1).toArray().size(), segments.size());
}

void TranslatePluginTest::failures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("attempts");

    QTest::newRow("server refuses") << 401 << QByteArray(R"({"error":"bad key"})")
                                    << R"(llm http 401: {"error":"bad key"})" << 1;
    // The message for an empty body already ends in a space, so the suffix has to follow without
    // adding a second one.
    QTest::newRow("server error") << 500 << QByteArray() << "llm http 500: (after 3 attempts)" << 3;
    QTest::newRow("no choices") << 200 << QByteArray(R"({"choices":[]})") << "llm response missing choices" << 1;
    // The HTTP exchange succeeds here and the failure comes from reading the content. Such an
    // answer is final, which is why one attempt is expected.
    QTest::newRow("content not JSON") << 200 << chatAnswer(u"Sorry, I can't."_s)
                                      << "llm response is not valid JSON" << 1;
    QTest::newRow("content without translations")
        << 200 << chatAnswer(uR"({"segments":[]})"_s) << "llm response missing translations array" << 1;
    QTest::newRow("key echoed back")
        << 403 << QByteArray("authorization: Bearer " + kApiKey.toUtf8()) << "llm http 403: authorization: Bearer ***"
        << 1;
}

void TranslatePluginTest::failures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(int, attempts);

    QVERIFY(configure(true));
    // This one reply answers all requests, so the 500 row fails on each of its three attempts.
    m_server->setReply({status, body});

    Segments translated{{42, u"stale"_s}};
    QString error;
    QVERIFY(!m_plugin->translate({{0, u"Hello"_s}}, u"French"_s, &translated, &error));
    QVERIFY(translated.isEmpty());
    QCOMPARE(error, message);
    QVERIFY(!error.contains(kApiKey));
    QCOMPARE(m_server->requests().size(), attempts);
}

void TranslatePluginTest::brokenConfigMakesNoRequest()
{
    const QString path = m_env->path(u"config.json"_s);
    m_env->set("KELO_PANE_CONFIG", path);
    // The environment holds a complete, working setup. The calls must still fail, which proves
    // that an unreadable file is reported and not passed over in favour of these values.
    m_env->set("OPENAI_API_KEY", kApiKey);
    m_env->set("OPENAI_BASE_URL", m_server->url());
    // The raw strings join to an object with a comma before its closing brace and no outer brace,
    // so it is not valid JSON even though the address in it is readable.
    QVERIFY(m_env->writeFile(path, R"({"translation":{"apiBase":")" + m_server->url().toUtf8() + R"(",})"));

    const QString prefix = u"cannot read configuration file %1: "_s.arg(path);
    QString error;
    QVERIFY(!m_plugin->isAvailable(&error));
    // Only the part with the path is compared; what follows depends on the parser's wording.
    QVERIFY2(error.startsWith(prefix), qPrintable(error));
    Segments translated{{42, u"stale"_s}};
    QVERIFY(!m_plugin->translate({{0, u"Hello"_s}}, u"French"_s, &translated, &error));
    QVERIFY2(error.startsWith(prefix), qPrintable(error));
    QVERIFY(translated.isEmpty());
    QCOMPARE(m_server->connectionCount(), 0);
}

void TranslatePluginTest::recovery_data()
{
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<int>("minimumMs");

    // A cut answer is split in half and the left half is finished before the right one starts: 40
    // is cut, 20 is cut, then two tens succeed, and the same follows for 20-39. That makes seven
    // requests, in this exact order.
    QTest::newRow("answer cut on 40 segments")
        << "cut above 10 segments" << 40 << ""
        << QStringList{u"0-39"_s, u"0-19"_s, u"0-9"_s, u"10-19"_s, u"20-39"_s, u"20-29"_s, u"30-39"_s} << 0;
    // One segment cannot be split further, so the cut becomes the final error after a single
    // request.
    QTest::newRow("single segment still cut")
        << "always cut" << 1 << "llm answer cut at the output limit" << QStringList{u"0"_s} << 0;
    // Three segments split into one and two. Id 0 alone is still cut, which fails the whole call,
    // so ids 1 and 2 are never sent on their own.
    QTest::newRow("cut down to a single segment")
        << "always cut" << 3 << "llm answer cut at the output limit" << QStringList{u"0-2"_s, u"0"_s} << 0;
    // The 13 ids with a remainder of 2 when divided by 3 are collected in one follow-up request
    // instead of one request each.
    QTest::newRow("skipped ids asked for once")
        << "skips every third once" << 40 << "" << QStringList{u"0-39"_s, u"2,5,8,11,14,17,20,23,26,29,32,35,38"_s} << 0;
    // Ids 2 and 5 are left out twice. The call still succeeds and returns their source texts S2
    // and S5.
    QTest::newRow("ids skipped again keep their source")
        << "skips every third always" << 6 << "" << QStringList{u"0-5"_s, u"2,5"_s} << 0;
    // A refused request is sent again with all 40 ids; only a cut answer leads to splitting.
    QTest::newRow("rate limited once on 40 segments")
        << "rate limit once" << 40 << "" << QStringList{u"0-39"_s, u"0-39"_s} << 1000;
    // The lower bound is the sum of the two shortest backoff waits, 375 + 750 ms.
    QTest::newRow("overloaded on every attempt")
        << "overloaded" << 2 << "llm http 503: overloaded (after 3 attempts)" << QStringList{u"0-1"_s, u"0-1"_s, u"0-1"_s}
        << 1125;
}

void TranslatePluginTest::recovery()
{
    QFETCH(QString, behaviour);
    QFETCH(int, count);
    QFETCH(QString, message);
    QFETCH(QStringList, requests);
    QFETCH(int, minimumMs);

    QVERIFY(configure(true));
    // The behaviour name is captured by value because the responder is stored in the server and
    // runs later, once requests arrive. The index lets a scripted behaviour answer a first request
    // differently from later ones.
    m_server->setResponder([behaviour](const RecordedRequest &request, int index) {
        return answerLike(behaviour, request, index);
    });
    const Segments segments = numberedSegments(count);

    QElapsedTimer clock;
    clock.start();
    Segments translated;
    QString error;
    const bool ok = m_plugin->translate(segments, u"French"_s, &translated, &error);
    const qint64 elapsedMs = clock.elapsed();

    QCOMPARE(error, message);
    QCOMPARE(ok, message.isEmpty());
    QStringList sent;
    for (const RecordedRequest &request : m_server->requests())
        sent.append(describeIds(sentIds(request.body)));
    // Compares the ids of every request in order, so a superfluous, missing or wrongly split
    // request fails the row even if the translations are right.
    QCOMPARE(sent, requests);
    QVERIFY2(elapsedMs >= minimumMs, qPrintable(QString::number(elapsedMs)));
    if (!ok) {
        QVERIFY(translated.isEmpty());
        return;
    }
    QStringList expected;
    for (const TranslateSegment &segment : segments) {
        // Repeats the rule of the skipping behaviour to work out which segments keep their source
        // text: for six segments these are ids 2 and 5.
        const bool kept = behaviour == "skips every third always"_L1 && segment.id % 3 == 2;
        const QString text = kept ? segment.text : u"T%1"_s.arg(segment.id);
        expected.append(u"%1:%2"_s.arg(segment.id).arg(text));
    }
    QCOMPARE(describe(translated), expected);
}

// Splitting and retrying share the call's one time limit.
void TranslatePluginTest::recoveryWithinTheLimit()
{
    constexpr int limitMs = 1000;
    QVERIFY(configure(true, limitMs));
    m_server->setResponder([](const RecordedRequest &request, int index) {
        CannedReply reply = answerLike(u"cut above 10 segments"_s, request, index);
        // At 400 ms per reply, two requests finish by 800 ms and the third is still open when the
        // limit of 1000 is reached. All seven would need about 2800 ms.
        reply.delayMs = 400;
        return reply;
    });

    QElapsedTimer clock;
    clock.start();
    Segments translated;
    QString error;
    QVERIFY(!m_plugin->translate(numberedSegments(40), u"French"_s, &translated, &error));
    const qint64 elapsedMs = clock.elapsed();

    QCOMPARE(error, u"llm request timed out"_s);
    // Parts that were already translated before the limit are not handed out; the output is
    // complete or empty.
    QVERIFY(translated.isEmpty());
    // If each request had its own 1000 ms, all seven would go through and the call would succeed.
    // Fewer than seven shows that the limit covers the whole call.
    QVERIFY2(m_server->requests().size() < 7, qPrintable(QString::number(m_server->requests().size())));
    QVERIFY2(elapsedMs < limitMs + 1000, qPrintable(QString::number(elapsedMs)));
}

QTEST_GUILESS_MAIN(TranslatePluginTest)
#include "tst_translate_openai_plugin.moc"
