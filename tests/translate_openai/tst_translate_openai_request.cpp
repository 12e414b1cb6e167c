/*
 * Checks the JSON body built for a chat completion request, once as exact bytes and then field by
 * field over a table of configurations. The user message carries a second JSON document as a
 * string, so the field test parses twice: first the body, then that message's content. Small
 * helpers parse objects, build the expected segment array and cut the temperature out of the raw
 * text.
 */
#include "chat_completions_request.h"
#include "openai_translate_config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace kelopane::translate_openai;
using kelopane::plugin::TranslateSegment;

// The segments column stores this list type in the test table, and QFETCH reads it back by its
// metatype.
Q_DECLARE_METATYPE(QList<TranslateSegment>)

namespace {

QJsonObject parsedObject(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Bad input only logs a warning here. The returned object is then empty, so the caller's
    // comparisons against real values are what fail the test.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qWarning("not a JSON object (%s): %s", qPrintable(error.errorString()), json.constData());
    return document.object();
}

QJsonArray segmentsJson(const QList<TranslateSegment> &segments)
{
    // Array comparison depends on order, so building this in input order also checks that segments
    // are not sorted or regrouped.
    QJsonArray array;
    for (const TranslateSegment &segment : segments)
        array.append(QJsonObject{{u"id"_s, segment.id}, {u"text"_s, segment.text}});
    return array;
}

// The temperature as the body writes it, which shows the form of the number.
QByteArray writtenTemperature(const QByteArray &body)
{
    // The quotes are part of the key. Inside a JSON string they would be escaped, so prompt or
    // segment text cannot match by accident.
    const QByteArray key = "\"temperature\":";
    const qsizetype start = body.indexOf(key);
    if (start < 0)
        return {};
    qsizetype end = start + key.size();
    // A number holds neither a comma nor a closing brace, so the first of these ends it, whether
    // or not another member follows.
    while (end < body.size() && body[end] != ',' && body[end] != '}')
        ++end;
    return body.mid(start + key.size(), end - start - key.size());
}

} // namespace

class ChatRequestTest : public QObject
{
    Q_OBJECT

private slots:
    void goldenBody();
    void fields_data();
    void fields();
};

// The whole body byte for byte once: the envelope, the fixed instructions and
// the user text that is JSON inside a JSON string, so escaped twice.
void ChatRequestTest::goldenBody()
{
    OpenAiTranslateConfig defaults;
    // Only the prompt is set here; model and temperature keep the defaults of the struct, so
    // changing either default changes the golden bytes too.
    defaults.systemPrompt = defaultSystemPrompt();
    const QList<TranslateSegment> segments{{5, u"say \"hi\" \\ back\nline\ttwo\x01 é漢😀"_s}};
    const QByteArray golden =
        R"json({"messages":[{"content":"You translate OCR text segments. Preserve meaning, keep segment count and ids unchanged, and return only valid JSON.","role":"system"},{"content":"{\"instructions\":[\"Translate each segment into target_language.\",\"Return JSON exactly as {\\\"translations\\\":[{\\\"id\\\":0,\\\"text\\\":\\\"...\\\"}]} with no markdown.\",\"Do not add explanations.\"],\"segments\":[{\"id\":5,\"text\":\"say \\\"hi\\\" \\\\ back\\nline\\ttwo\\u0001 é漢😀\"}],\"target_language\":\"Français\"}","role":"user"}],"model":"gpt-4o-mini","temperature":0.2})json";
    // QJsonObject keeps its keys sorted, which is why content comes before role and messages
    // before model in the expected text.
    QCOMPARE(buildChatRequestBody(defaults, segments, u"Français"_s), golden);
}

void ChatRequestTest::fields_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<double>("temperature");
    QTest::addColumn<QString>("systemPrompt");
    QTest::addColumn<QList<TranslateSegment>>("segments");
    QTest::addColumn<QString>("targetLanguage");
    QTest::addColumn<QString>("sentLanguage");
    QTest::addColumn<QByteArray>("sentTemperature");

    const OpenAiTranslateConfig defaults;
    const QString prompt = defaultSystemPrompt();

    // A blank target language falls back to Simplified Chinese.
    QTest::newRow("default configuration, blank language")
        << defaults.model << defaults.temperature << prompt << QList<TranslateSegment>{{0, u"Hello"_s}} << ""
        << "Simplified Chinese" << QByteArray("0.2");
    // The ids 7, 3, -2 are neither sorted nor positive, and must arrive unchanged in that order.
    // The language loses its outer spaces and tab.
    QTest::newRow("ids in input order, trimmed language")
        << defaults.model << defaults.temperature << prompt
        << QList<TranslateSegment>{{7, u"seven"_s}, {3, u"three"_s}, {-2, u"minus"_s}} << " \tGerman  " << "German"
        << QByteArray("0.2");
    // Trimming applies to the language only: the two-space text must arrive as two spaces, and the
    // empty segment must not be dropped.
    QTest::newRow("empty and blank texts sent as they are, all-blank language")
        << defaults.model << defaults.temperature << prompt << QList<TranslateSegment>{{1, u""_s}, {2, u"  "_s}} << "   "
        << "Simplified Chinese" << QByteArray("0.2");
    // The line break, the indentation and the trailing tab of the prompt must all survive.
    QTest::newRow("configured model, temperature and multi-line prompt")
        << "local/llama-3" << 0.75 << "Line one.\n  Line two.\t" << QList<TranslateSegment>{{0, u"Hi"_s}} << "Japanese"
        << "Japanese" << QByteArray("0.75");
    // 1.0 is written as 1, a difference that vanishes once the number is parsed, so the raw text
    // is compared.
    QTest::newRow("whole-number temperature")
        << "m" << 1.0 << "p" << QList<TranslateSegment>{{0, u"Hi"_s}} << "Japanese" << "Japanese" << QByteArray("1");
}

void ChatRequestTest::fields()
{
    QFETCH(QString, model);
    QFETCH(double, temperature);
    QFETCH(QString, systemPrompt);
    QFETCH(QList<TranslateSegment>, segments);
    QFETCH(QString, targetLanguage);
    QFETCH(QString, sentLanguage);
    QFETCH(QByteArray, sentTemperature);

    OpenAiTranslateConfig config;
    config.model = model;
    config.temperature = temperature;
    config.systemPrompt = systemPrompt;
    const QByteArray body = buildChatRequestBody(config, segments, targetLanguage);

    const QJsonObject request = parsedObject(body);
    QCOMPARE(request.value(u"model"_s).toString(), model);
    QCOMPARE(writtenTemperature(body), sentTemperature);
    const QJsonArray messages = request.value(u"messages"_s).toArray();
    QCOMPARE(messages.size(), 2);
    // Comparing the whole object also rejects extra members. The outer parentheses keep the commas
    // inside the braces from splitting the macro's arguments.
    QCOMPARE(messages[0].toObject(), (QJsonObject{{u"role"_s, u"system"_s}, {u"content"_s, systemPrompt}}));
    QCOMPARE(messages[1].toObject().value(u"role"_s).toString(), u"user"_s);
    // The content is a string, so it has to be parsed again before its members can be read.
    const QJsonObject content = parsedObject(messages[1].toObject().value(u"content"_s).toString().toUtf8());
    QCOMPARE(content.value(u"segments"_s).toArray(), segmentsJson(segments));
    QCOMPARE(content.value(u"target_language"_s).toString(), sentLanguage);
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(ChatRequestTest)
#include "tst_translate_openai_request.moc"
