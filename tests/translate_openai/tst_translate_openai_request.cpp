#include "chat_completions_request.h"
#include "openai_translate_config.h"

#include <QTest>

using namespace kelopane::translate_openai;
using kelopane::plugin::TranslateSegment;

Q_DECLARE_METATYPE(QList<TranslateSegment>)

class ChatRequestTest : public QObject
{
    Q_OBJECT

private slots:
    void body_data();
    void body();
};

void ChatRequestTest::body_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<double>("temperature");
    QTest::addColumn<QString>("systemPrompt");
    QTest::addColumn<QList<TranslateSegment>>("segments");
    QTest::addColumn<QString>("targetLanguage");
    QTest::addColumn<QByteArray>("expected");

    const OpenAiTranslateConfig defaults;
    const QString prompt = defaultSystemPrompt();

    QTest::newRow("default configuration, blank language")
        << defaults.model << defaults.temperature << prompt << QList<TranslateSegment>{{0, "Hello"}} << ""
        << QByteArray(
               R"json({"messages":[{"content":"You translate OCR text segments. Preserve meaning, keep segment count and ids unchanged, and return only valid JSON.","role":"system"},{"content":"{\"instructions\":[\"Translate each segment into target_language.\",\"Return JSON exactly as {\\\"translations\\\":[{\\\"id\\\":0,\\\"text\\\":\\\"...\\\"}]} with no markdown.\",\"Do not add explanations.\"],\"segments\":[{\"id\":0,\"text\":\"Hello\"}],\"target_language\":\"Simplified Chinese\"}","role":"user"}],"model":"gpt-4o-mini","temperature":0.2})json");

    QTest::newRow("ids in input order, trimmed language")
        << defaults.model << defaults.temperature << prompt
        << QList<TranslateSegment>{{7, "seven"}, {3, "three"}, {-2, "minus"}} << " \tGerman  "
        << QByteArray(
               R"json({"messages":[{"content":"You translate OCR text segments. Preserve meaning, keep segment count and ids unchanged, and return only valid JSON.","role":"system"},{"content":"{\"instructions\":[\"Translate each segment into target_language.\",\"Return JSON exactly as {\\\"translations\\\":[{\\\"id\\\":0,\\\"text\\\":\\\"...\\\"}]} with no markdown.\",\"Do not add explanations.\"],\"segments\":[{\"id\":7,\"text\":\"seven\"},{\"id\":3,\"text\":\"three\"},{\"id\":-2,\"text\":\"minus\"}],\"target_language\":\"German\"}","role":"user"}],"model":"gpt-4o-mini","temperature":0.2})json");

    QTest::newRow("empty and blank texts sent as they are, all-blank language")
        << defaults.model << defaults.temperature << prompt << QList<TranslateSegment>{{1, ""}, {2, "  "}} << "   "
        << QByteArray(
               R"json({"messages":[{"content":"You translate OCR text segments. Preserve meaning, keep segment count and ids unchanged, and return only valid JSON.","role":"system"},{"content":"{\"instructions\":[\"Translate each segment into target_language.\",\"Return JSON exactly as {\\\"translations\\\":[{\\\"id\\\":0,\\\"text\\\":\\\"...\\\"}]} with no markdown.\",\"Do not add explanations.\"],\"segments\":[{\"id\":1,\"text\":\"\"},{\"id\":2,\"text\":\"  \"}],\"target_language\":\"Simplified Chinese\"}","role":"user"}],"model":"gpt-4o-mini","temperature":0.2})json");

    QTest::newRow("quotes, backslashes, control characters and non-ASCII escaped twice")
        << defaults.model << defaults.temperature << prompt
        << QList<TranslateSegment>{{5, QString::fromUtf8("say \"hi\" \\ back\nline\ttwo\x01 é漢😀")}}
        << QString::fromUtf8("Français")
        << QByteArray(
               R"json({"messages":[{"content":"You translate OCR text segments. Preserve meaning, keep segment count and ids unchanged, and return only valid JSON.","role":"system"},{"content":"{\"instructions\":[\"Translate each segment into target_language.\",\"Return JSON exactly as {\\\"translations\\\":[{\\\"id\\\":0,\\\"text\\\":\\\"...\\\"}]} with no markdown.\",\"Do not add explanations.\"],\"segments\":[{\"id\":5,\"text\":\"say \\\"hi\\\" \\\\ back\\nline\\ttwo\\u0001 é漢😀\"}],\"target_language\":\"Français\"}","role":"user"}],"model":"gpt-4o-mini","temperature":0.2})json");

    QTest::newRow("configured model, temperature and multi-line prompt")
        << "local/llama-3" << 0.75 << "Line one.\n  Line two.\t" << QList<TranslateSegment>{{0, "Hi"}} << "Japanese"
        << QByteArray(
               R"json({"messages":[{"content":"Line one.\n  Line two.\t","role":"system"},{"content":"{\"instructions\":[\"Translate each segment into target_language.\",\"Return JSON exactly as {\\\"translations\\\":[{\\\"id\\\":0,\\\"text\\\":\\\"...\\\"}]} with no markdown.\",\"Do not add explanations.\"],\"segments\":[{\"id\":0,\"text\":\"Hi\"}],\"target_language\":\"Japanese\"}","role":"user"}],"model":"local/llama-3","temperature":0.75})json");

    QTest::newRow("whole-number temperature")
        << "m" << 1.0 << "p" << QList<TranslateSegment>{{0, "Hi"}} << "Japanese"
        << QByteArray(
               R"json({"messages":[{"content":"p","role":"system"},{"content":"{\"instructions\":[\"Translate each segment into target_language.\",\"Return JSON exactly as {\\\"translations\\\":[{\\\"id\\\":0,\\\"text\\\":\\\"...\\\"}]} with no markdown.\",\"Do not add explanations.\"],\"segments\":[{\"id\":0,\"text\":\"Hi\"}],\"target_language\":\"Japanese\"}","role":"user"}],"model":"m","temperature":1})json");
}

void ChatRequestTest::body()
{
    QFETCH(QString, model);
    QFETCH(double, temperature);
    QFETCH(QString, systemPrompt);
    QFETCH(QList<TranslateSegment>, segments);
    QFETCH(QString, targetLanguage);
    QFETCH(QByteArray, expected);

    OpenAiTranslateConfig config;
    config.model = model;
    config.temperature = temperature;
    config.systemPrompt = systemPrompt;

    QCOMPARE(buildChatRequestBody(config, segments, targetLanguage), expected);
}

QTEST_GUILESS_MAIN(ChatRequestTest)
#include "tst_translate_openai_request.moc"
