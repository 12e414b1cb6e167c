/*
 * Tests how the text of a model's answer is turned into a map from segment id to translation.
 * parse_data() supplies answers as rows, from exact JSON over JSON wrapped in prose to unusable
 * content, and parse() runs once for each. An empty message column means that parsing must
 * succeed, otherwise it holds the exact error; nullTarget() covers the call without an output map.
 */
#include "translation_content.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace kelopane::translate_openai;

using TranslationMap = QHash<int, QString>;

class TranslationContentTest : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void nullTarget();
};

void TranslationContentTest::parse_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<TranslationMap>("expected");
    QTest::addColumn<QString>("message");

    const QString notJson = u"llm response is not valid JSON"_s;
    const QString noArray = u"llm response missing translations array"_s;
    const TranslationMap bonjour{{0, u"Bonjour"_s}};

    QTest::newRow("exact object, text trimmed")
        << R"({"translations":[{"id":0,"text":" Bonjour "}]})" << bonjour << "";
    QTest::newRow("surrounding white space")
        << "\n  {\"translations\":[{\"id\":0,\"text\":\"Bonjour\"}]}\t\n" << bonjour << "";
    QTest::newRow("markdown fence")
        << "```json\n{\"translations\":[{\"id\":0,\"text\":\"Bonjour\"}]}\n```" << bonjour << "";
    QTest::newRow("prose around the object")
        << "Here you go:\n{\"translations\":[{\"id\":0,\"text\":\"Bonjour\"}]}\nHope this helps." << bonjour << "";
    // Braces within the texts must not end the object early: the last brace of the answer closes
    // it, not the first.
    QTest::newRow("braces inside texts stay in the span")
        << R"(Sure: {"translations":[{"id":0,"text":"{x}"},{"id":1,"text":"a}b"}]} done)"
        << TranslationMap{{0, u"{x}"_s}, {1, u"a}b"_s}} << "";
    QTest::newRow("non-ASCII text")
        << uR"({"translations":[{"id":3,"text":"你好，世界"}]})"_s
        << TranslationMap{{3, u"你好，世界"_s}} << "";
    // From the first opening to the last closing brace, the span also takes in the words between
    // the objects, so it is not JSON.
    QTest::newRow("two objects make one invalid span")
        << R"({"translations":[]} and also {"translations":[]})" << TranslationMap{} << notJson;
    // The answer is valid JSON as a whole, yet the span between the outer braces is a single
    // segment object, hence the complaint about the array.
    QTest::newRow("array of objects: span without translations")
        << R"([{"id":0,"text":"Bonjour"}])" << TranslationMap{} << noArray;
    QTest::newRow("array of several objects: invalid span")
        << R"([{"id":0,"text":"a"},{"id":1,"text":"b"}])" << TranslationMap{} << notJson;
    QTest::newRow("only white space") << " \n\t " << TranslationMap{} << notJson;
    QTest::newRow("empty") << "" << TranslationMap{} << notJson;
    QTest::newRow("plain prose") << "I cannot translate this." << TranslationMap{} << notJson;
    QTest::newRow("translations an object") << R"({"translations":{}})" << TranslationMap{} << noArray;
    QTest::newRow("translations a string") << R"({"translations":"none"})" << TranslationMap{} << noArray;
    QTest::newRow("translations null") << R"({"translations":null})" << TranslationMap{} << noArray;
    QTest::newRow("translations missing") << R"({"segments":[]})" << TranslationMap{} << noArray;
    QTest::newRow("empty array") << R"({"translations":[]})" << TranslationMap{} << "";
    // The id "2" is a string and is read as 0, not 2, so "b" lands there. The last element has no
    // text and still gives id 1 an empty translation.
    QTest::newRow("unusable elements skipped, odd ids read as 0")
        << R"({"translations":[5,"x",{"text":"a"},{"id":"2","text":"b"},{"id":1}]})"
        << TranslationMap{{0, u"b"_s}, {1, u""_s}} << "";
    QTest::newRow("fraction id") << R"({"translations":[{"id":2.5,"text":"a"}]})" << TranslationMap{{0, u"a"_s}} << "";
    // Ten billion does not fit an int and is read as 0, neither wrapped nor clamped.
    QTest::newRow("id beyond int") << R"({"translations":[{"id":10000000000,"text":"a"}]})"
                                   << TranslationMap{{0, u"a"_s}} << "";
    // The element with "b" comes last, so it holds id 0 whether or not null is read as 0 too.
    QTest::newRow("null and boolean ids")
        << R"({"translations":[{"id":null,"text":"a"},{"id":true,"text":"b"}]})" << TranslationMap{{0, u"b"_s}} << "";
    QTest::newRow("negative and whole-valued ids")
        << R"({"translations":[{"id":-4,"text":"n"},{"id":3.0,"text":"t"}]})"
        << TranslationMap{{-4, u"n"_s}, {3, u"t"_s}} << "";
    QTest::newRow("text not a string") << R"({"translations":[{"id":1,"text":5}]})" << TranslationMap{{1, u""_s}}
                                       << "";
    QTest::newRow("last duplicate wins")
        << R"({"translations":[{"id":4,"text":"a"},{"id":4,"text":"b"}]})" << TranslationMap{{4, u"b"_s}} << "";
    QTest::newRow("other members ignored")
        << R"({"note":"x","translations":[{"id":0,"text":"Bonjour","lang":"fr"}]})" << bonjour << "";
}

void TranslationContentTest::parse()
{
    QFETCH(QString, content);
    QFETCH(TranslationMap, expected);
    QFETCH(QString, message);

    // The old entry must be gone afterwards, also when parsing fails, since the failing rows
    // expect an empty map.
    TranslationMap translations{{99, u"stale"_s}};
    QString error = u"untouched"_s;
    const bool ok = parseTranslationContent(content, &translations, &error);

    QCOMPARE(ok, message.isEmpty());
    QCOMPARE(error, message.isEmpty() ? u"untouched"_s : message);
    QCOMPARE(translations, expected);
    // Repeats the call without an error target, which must not change the result.
    QCOMPARE(parseTranslationContent(content, &translations, nullptr), ok);
}

void TranslationContentTest::nullTarget()
{
    QString error;
    // The content itself is valid, so only the missing map can cause the failure.
    QVERIFY(!parseTranslationContent(uR"({"translations":[]})"_s, nullptr, &error));
    QCOMPARE(error, u"translation output target is missing"_s);
}

QTEST_GUILESS_MAIN(TranslationContentTest)
#include "tst_translate_openai_content.moc"
