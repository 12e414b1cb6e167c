/*
 * Tests how the translation configuration is located, read and validated, with real files and
 * environment variables. Apart from defaults(), the tests are driven by rows: a function ending in
 * _data fills the columns, and its namesake without the ending runs once per row and fetches them.
 * A test that reads the configuration first creates an IsolatedEnvironment, then places files and
 * variables in it, and only then calls the reader. The environment object has to outlive that
 * call, because its destructor restores the old variables.
 */
#include "isolated_environment.h"
#include "openai_translate_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace kelopane::translate_openai;
using kelopane::translate_openai::test::IsolatedEnvironment;

namespace {

// A null array, which placeFile() tells apart by isNull() from the non-null QByteArray("") that
// stands for a file of zero bytes.
const QByteArray kAbsent;
// Marker content that makes placeFile() create a directory at the path instead of a file.
const QByteArray kDirectory = "<dir>";

// The argument is inserted as raw JSON, so rows can pass something that is not an object, such as
// an array, or malformed values.
QByteArray translationFile(const QByteArray &translationObject)
{
    return "{\"translation\":" + translationObject + "}";
}

// Lets a row name the field it checks as text. A mistyped name yields a marker text that no row
// expects, so the comparison fails and shows the name.
QString fieldValue(const OpenAiTranslateConfig &config, const QString &field)
{
    if (field == "apiBase"_L1)
        return config.apiBase;
    if (field == "model"_L1)
        return config.model;
    if (field == "apiKeyEnv"_L1)
        return config.apiKeyEnv;
    if (field == "apiKey"_L1)
        return config.apiKey;
    if (field == "systemPrompt"_L1)
        return config.systemPrompt;
    return u"<unknown field %1>"_s.arg(field);
}

// Reads with the current environment. A failure is logged with its reason, which the caller's
// comparison of a single field would not show.
OpenAiTranslateConfig readConfig()
{
    OpenAiTranslateConfig config;
    QString error;
    if (!readOpenAiTranslateConfig(&config, &error))
        qWarning("unexpected failure: %s", qPrintable(error));
    return config;
}

} // namespace

class TranslateConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void defaults();
    void candidatePaths_data();
    void candidatePaths();
    void chosenFile_data();
    void chosenFile();
    void refusedFile_data();
    void refusedFile();
    void textFields_data();
    void textFields();
    void numericFields_data();
    void numericFields();
    void invalidValues_data();
    void invalidValues();
    void validation_data();
    void validation();

private:
    static void placeFile(const IsolatedEnvironment &env, const QString &path, const QByteArray &content);
};

// QtTest runs this before the first test function. The two names become the kelo-test/config-host
// part of the application's configuration path, so they must match the paths in
// candidatePaths_data() and chosenFile().
void TranslateConfigTest::initTestCase()
{
    QCoreApplication::setOrganizationName(u"kelo-test"_s);
    QCoreApplication::setApplicationName(u"config-host"_s);
}

// Puts one candidate in place: nothing for a null content, a directory for the marker, otherwise a
// file. The null check has to come first, as writing a null array would still create an empty
// file, and an existing file counts as a candidate.
void TranslateConfigTest::placeFile(const IsolatedEnvironment &env, const QString &path, const QByteArray &content)
{
    if (content.isNull())
        return;
    if (content == kDirectory)
        QVERIFY(QDir().mkpath(path));
    else
        QVERIFY(env.writeFile(path, content));
}

void TranslateConfigTest::defaults()
{
    IsolatedEnvironment env;
    QVERIFY(env.isValid());

    OpenAiTranslateConfig config;
    // The preset text shows that a successful read leaves the error string alone.
    QString error = u"untouched"_s;
    QVERIFY(readOpenAiTranslateConfig(&config, &error));
    QCOMPARE(error, u"untouched"_s);
    QCOMPARE(config.apiBase, u"https://api.openai.com/v1"_s);
    QCOMPARE(config.model, u"gpt-4o-mini"_s);
    QCOMPARE(config.apiKeyEnv, u"OPENAI_API_KEY"_s);
    QCOMPARE(config.apiKey, QString());
    QCOMPARE(config.systemPrompt, u"You translate OCR text segments. Preserve meaning, keep segment "
                                  "count and ids unchanged, and return only valid JSON."_s);
    QCOMPARE(config.temperature, 0.2);
    QCOMPARE(config.timeoutMs, 60000);
    QCOMPARE(config.maxRetries, 2);

    // Reading succeeds without a key; it is validation that refuses the result. The default
    // apiBase and model pass, so the missing key is what gets reported, with the variable name
    // taken from apiKeyEnv.
    QVERIFY(!validateOpenAiTranslateConfig(config, &error));
    QCOMPARE(error, u"missing api key: set OPENAI_API_KEY or translation.apiKey"_s);
}

// The expected lists give the order of the search. The text "<tmp>" stands for the temporary
// folder, whose path is known only once the test runs.
void TranslateConfigTest::candidatePaths_data()
{
    QTest::addColumn<QString>("keloPaneConfig");
    QTest::addColumn<bool>("xdgSet");
    QTest::addColumn<QStringList>("expected");

    const QString app = u"kelo-test/config-host/config.json"_s;
    // The white space around the variable's value must be trimmed from the path.
    QTest::newRow("four distinct places")
        << u"  <tmp>/custom.json\t"_s << true
        << QStringList{u"<tmp>/custom.json"_s, u"<tmp>/xdg/"_s + app, u"<tmp>/xdg/kelo-pane/config.json"_s,
                       u"<tmp>/home/.config/kelo-pane/config.json"_s};
    QTest::newRow("blank variable adds nothing")
        << u"   "_s << true
        << QStringList{u"<tmp>/xdg/"_s + app, u"<tmp>/xdg/kelo-pane/config.json"_s,
                       u"<tmp>/home/.config/kelo-pane/config.json"_s};
    // Without XDG_CONFIG_HOME the generic location is .config below HOME, the same file as the
    // home candidate, so three places shrink to two entries.
    QTest::newRow("default location: generic and home coincide")
        << QString() << false
        << QStringList{u"<tmp>/home/.config/"_s + app, u"<tmp>/home/.config/kelo-pane/config.json"_s};
    // The custom path equals the generic and home one here. It stays in front of the application's
    // path and is not listed again at the end.
    QTest::newRow("repeated path keeps its first position")
        << u"<tmp>/home/.config/kelo-pane/config.json"_s << false
        << QStringList{u"<tmp>/home/.config/kelo-pane/config.json"_s, u"<tmp>/home/.config/"_s + app};
}

void TranslateConfigTest::candidatePaths()
{
    QFETCH(QString, keloPaneConfig);
    QFETCH(bool, xdgSet);
    QFETCH(QStringList, expected);

    IsolatedEnvironment env;
    const QString tmp = env.root();
    // A null value leaves the variable unset, as the constructor of IsolatedEnvironment made it,
    // while the row with only blanks really sets it.
    if (!keloPaneConfig.isNull())
        env.set("KELO_PANE_CONFIG", QString(keloPaneConfig).replace("<tmp>"_L1, tmp));
    // Has to undo the constructor, which sets this variable for every new environment.
    if (!xdgSet)
        env.unset("XDG_CONFIG_HOME");
    for (QString &path : expected)
        path.replace("<tmp>"_L1, tmp);

    // The snapshot of the environment must be taken after the changes above, or it would hold the
    // old values.
    QCOMPARE(openAiTranslateConfigCandidates(QProcessEnvironment::systemEnvironment()), expected);
}

// The file columns stand in search order, and each file names its own origin as the model, so the
// expected model tells which file was used.
void TranslateConfigTest::chosenFile_data()
{
    QTest::addColumn<QByteArray>("customFile");
    QTest::addColumn<QByteArray>("appFile");
    QTest::addColumn<QByteArray>("genericFile");
    QTest::addColumn<QByteArray>("homeFile");
    QTest::addColumn<QString>("expectedModel");

    const QByteArray custom = translationFile(R"({"model":"from-custom"})");
    const QByteArray app = translationFile(R"({"model":"from-app"})");
    const QByteArray generic = translationFile(R"({"model":"from-generic"})");
    const QByteArray home = translationFile(R"({"model":"from-home"})");
    const QString fallback = u"gpt-4o-mini"_s;

    QTest::newRow("custom file first") << custom << app << generic << home << "from-custom";
    QTest::newRow("custom file missing") << kAbsent << kAbsent << kAbsent << home << "from-home";
    // A directory at the custom path is passed over like a missing file, unlike the unusable files
    // in refusedFile_data(), which stop the search.
    QTest::newRow("custom path is a directory") << kDirectory << kAbsent << kAbsent << home << "from-home";
    QTest::newRow("application location before generic") << kAbsent << app << generic << home << "from-app";
    QTest::newRow("generic location before home") << kAbsent << kAbsent << generic << home << "from-generic";
    // Being a readable JSON object is enough to be chosen: the home file is not consulted, and the
    // model falls back to the default.
    QTest::newRow("object without translation ends the search")
        << QByteArray(R"({"other":{"model":"x"}})") << kAbsent << kAbsent << home << fallback;
    // Files are not merged. The chosen file gives only a key, so the model is the default and not
    // "from-home".
    QTest::newRow("missing members are not taken from later files")
        << translationFile(R"({"apiKey":"k"})") << kAbsent << kAbsent << home << fallback;
    QTest::newRow("no file anywhere") << kAbsent << kAbsent << kAbsent << kAbsent << fallback;
}

void TranslateConfigTest::chosenFile()
{
    QFETCH(QByteArray, customFile);
    QFETCH(QByteArray, appFile);
    QFETCH(QByteArray, genericFile);
    QFETCH(QByteArray, homeFile);
    QFETCH(QString, expectedModel);

    IsolatedEnvironment env;
    // Set in every row, even when no file is placed there, so the rows without a custom file test
    // a variable that points to nothing.
    env.set("KELO_PANE_CONFIG", env.path(u"custom/config.json"_s));
    placeFile(env, env.path(u"custom/config.json"_s), customFile);
    placeFile(env, env.path(u"xdg/kelo-test/config-host/config.json"_s), appFile);
    placeFile(env, env.path(u"xdg/kelo-pane/config.json"_s), genericFile);
    placeFile(env, env.path(u"home/.config/kelo-pane/config.json"_s), homeFile);

    OpenAiTranslateConfig config;
    QString error;
    QVERIFY2(readOpenAiTranslateConfig(&config, &error), qPrintable(error));
    QCOMPARE(config.model, expectedModel);
}

void TranslateConfigTest::refusedFile_data()
{
    QTest::addColumn<QString>("configPath");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    const QString custom = u"<tmp>/custom/config.json"_s;
    // A message ending in a colon and a space is only a prefix; the reason that follows is not
    // fixed by the test.
    QTest::newRow("invalid JSON") << custom << QByteArray(R"({"translation":)")
                                  << "cannot read configuration file <tmp>/custom/config.json: ";
    QTest::newRow("empty file") << custom << QByteArray("")
                                << "cannot read configuration file <tmp>/custom/config.json: ";
    // 1e309 exceeds the largest double, about 1.8e308. The row expects a failure to read the file,
    // not the message about the timeout's range.
    QTest::newRow("number JSON cannot hold") << custom << translationFile(R"({"timeoutMs":1e309})")
                                             << "cannot read configuration file <tmp>/custom/config.json: ";
    // The array holds a usable translation object, which must not be picked out of it.
    QTest::newRow("top-level array") << custom << QByteArray(R"([{"translation":{"model":"from-array"}}])")
                                     << "configuration file <tmp>/custom/config.json is not a JSON object";
    QTest::newRow("translation not an object")
        << custom << translationFile(R"(["model"])")
        << "configuration file <tmp>/custom/config.json: translation must be an object";
    // Padding with spaces keeps the JSON valid, so only the size can be the ground for refusal:
    // wrapper and braces add 18 bytes to kMaxConfigFileBytes.
    QTest::newRow("over 1 MiB") << custom
                                << translationFile("{}" + QByteArray(kMaxConfigFileBytes, ' '))
                                << "configuration file <tmp>/custom/config.json is larger than 1 MiB";
    // Reading this device never reaches an end, so a reader that took in the whole file before
    // checking its size would not return. The absent content keeps placeFile() from writing to the
    // device.
    QTest::newRow("endless device") << "/dev/zero" << kAbsent << "configuration file /dev/zero is larger than 1 MiB";
}

// A file that exists but cannot be used stops the search: falling through to
// a later file, the environment or the defaults could send the key elsewhere.
void TranslateConfigTest::refusedFile()
{
    QFETCH(QString, configPath);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    IsolatedEnvironment env;
    configPath.replace("<tmp>"_L1, env.root());
    message.replace("<tmp>"_L1, env.root());
    env.set("KELO_PANE_CONFIG", configPath);
    placeFile(env, configPath, content);
    // A valid file at a later place. If the search went on, reading would succeed and the model
    // would become "from-home", which the checks below would catch.
    placeFile(env, env.path(u"home/.config/kelo-pane/config.json"_s),
              translationFile(R"({"model":"from-home","apiKey":"k"})"));

    OpenAiTranslateConfig config;
    QString error;
    QVERIFY(!readOpenAiTranslateConfig(&config, &error));
    QVERIFY2(error.startsWith(message), qPrintable(error));
    // Where the expected message is a prefix, some reason must follow it; for the complete
    // messages the second condition already holds.
    QVERIFY2(error.size() > message.size() || !message.endsWith(": "_L1), qPrintable(error));
    QCOMPARE(config.model, OpenAiTranslateConfig().model);
    // The error pointer is optional, and leaving it out must not change the result.
    QVERIFY(!readOpenAiTranslateConfig(&config, nullptr));
}

// The environment column uses the format of setAll(). A null translation means that no file is
// written, which differs from a file with an empty object.
void TranslateConfigTest::textFields_data()
{
    QTest::addColumn<QByteArray>("translation");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    const QString defaultBase = u"https://api.openai.com/v1"_s;

    // The trailing slash is expected to survive: the value is trimmed of white space but not
    // otherwise normalised.
    QTest::newRow("apiBase: file over environment")
        << QByteArray(R"({"apiBase":"http://file/v1/"})") << "KELO_PANE_LLM_API_BASE=http://env/v1"
        << "apiBase" << "http://file/v1/";
    QTest::newRow("apiBase: file value trimmed")
        << QByteArray(R"({"apiBase":"  http://file/v1 \n"})") << "" << "apiBase" << "http://file/v1";
    QTest::newRow("apiBase: baseUrl when apiBase missing")
        << QByteArray(R"({"baseUrl":"http://base/v1"})") << "KELO_PANE_LLM_API_BASE=http://env/v1" << "apiBase"
        << "http://base/v1";
    // The choice between apiBase and baseUrl goes by presence, not by content. A blank apiBase
    // still wins over baseUrl, then counts as empty, so the environment supplies the value.
    QTest::newRow("apiBase: blank apiBase hides baseUrl")
        << QByteArray(R"({"apiBase":"   ","baseUrl":"http://base/v1"})") << "OPENAI_BASE_URL=http://env/v1"
        << "apiBase" << "http://env/v1";
    QTest::newRow("apiBase: blank apiBase hides baseUrl, default")
        << QByteArray(R"({"apiBase":"","baseUrl":"http://base/v1"})") << "" << "apiBase" << defaultBase;
    // The assignments are listed out of priority order, so the result cannot come from the first
    // or the last one set.
    QTest::newRow("apiBase: environment order")
        << QByteArray() << "OPENAI_BASE_URL=http://second;OPENAI_API_BASE=http://third;KELO_PANE_LLM_API_BASE=http://first"
        << "apiBase" << "http://first";
    QTest::newRow("apiBase: blank variable counts as unset")
        << QByteArray() << "KELO_PANE_LLM_API_BASE=  ;OPENAI_BASE_URL=   ;OPENAI_API_BASE= http://third/v1 "
        << "apiBase" << "http://third/v1";
    QTest::newRow("model: file over environment")
        << QByteArray(R"({"model":"file-model"})") << "KELO_PANE_LLM_MODEL=env-model" << "model" << "file-model";
    QTest::newRow("model: KELO_PANE_LLM_MODEL before OPENAI_MODEL")
        << QByteArray() << "OPENAI_MODEL=openai;KELO_PANE_LLM_MODEL= kelo " << "model" << "kelo";
    QTest::newRow("apiKeyEnv: trimmed")
        << QByteArray(R"({"apiKeyEnv":" MY_KEY "})") << "" << "apiKeyEnv" << "MY_KEY";
    QTest::newRow("apiKey: file over environment")
        << QByteArray(R"({"apiKey":" file-key "})") << "OPENAI_API_KEY=env-key" << "apiKey" << "file-key";
    // The order is the reverse of apiBase and model, where the KELO_PANE variable comes before the
    // OPENAI one.
    QTest::newRow("apiKey: OPENAI_API_KEY before KELO_PANE_LLM_API_KEY")
        << QByteArray() << "KELO_PANE_LLM_API_KEY=kelo;OPENAI_API_KEY=openai" << "apiKey" << "openai";
    QTest::newRow("apiKey: blank OPENAI_API_KEY falls through")
        << QByteArray() << "KELO_PANE_LLM_API_KEY=kelo;OPENAI_API_KEY=  " << "apiKey" << "kelo";
    QTest::newRow("apiKey: apiKeyEnv redirects the lookup")
        << QByteArray(R"({"apiKeyEnv":"MY_KEY"})") << "MY_KEY= mine ;OPENAI_API_KEY=openai;KELO_PANE_LLM_API_KEY=kelo"
        << "apiKey" << "mine";
    // apiKeyEnv replaces OPENAI_API_KEY in the lookup instead of adding to it. When the named
    // variable is unset, only KELO_PANE_LLM_API_KEY remains as a fallback, giving "kelo" and not
    // "openai".
    QTest::newRow("apiKey: unset apiKeyEnv variable skips OPENAI_API_KEY")
        << QByteArray(R"({"apiKeyEnv":"MY_UNSET_KEY"})") << "OPENAI_API_KEY=openai;KELO_PANE_LLM_API_KEY=kelo"
        << "apiKey" << "kelo";
    // With that fallback unset as well, the key stays empty although OPENAI_API_KEY has a value.
    QTest::newRow("apiKey: none anywhere")
        << QByteArray(R"({"apiKeyEnv":"MY_UNSET_KEY"})") << "OPENAI_API_KEY=openai" << "apiKey" << "";
    // In the raw string the line breaks are JSON escapes that the parser decodes; in the expected
    // text they are real ones.
    QTest::newRow("systemPrompt: from file, trimmed, inner line breaks kept")
        << QByteArray(R"({"systemPrompt":"\n Line one.\n  Line two. "})") << "" << "systemPrompt"
        << "Line one.\n  Line two.";
    QTest::newRow("systemPrompt: blank gives the built-in prompt")
        << QByteArray(R"({"systemPrompt":"  "})") << "" << "systemPrompt" << defaultSystemPrompt();
}

void TranslateConfigTest::textFields()
{
    QFETCH(QByteArray, translation);
    QFETCH(QString, environment);
    QFETCH(QString, field);
    QFETCH(QString, expected);

    IsolatedEnvironment env;
    // These two names are not among the variables the constructor clears, so a value from the
    // surrounding environment could leak in. This must come before setAll(), which may give MY_KEY
    // the row's value.
    env.unset("MY_KEY");
    env.unset("MY_UNSET_KEY");
    if (!translation.isNull())
        QVERIFY(env.writeFile(u"home/.config/kelo-pane/config.json"_s, translationFile(translation)));
    env.setAll(environment);

    QCOMPARE(fieldValue(readConfig(), field), expected);
}

// Each row states the three expected numbers, so a row that gives one member also checks that the
// other two keep their defaults.
void TranslateConfigTest::numericFields_data()
{
    QTest::addColumn<QByteArray>("translation");
    QTest::addColumn<double>("temperature");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("maxRetries");

    QTest::newRow("not given") << QByteArray("{}") << 0.2 << 60000 << 2;
    QTest::newRow("in range") << QByteArray(R"({"temperature":0.7,"timeoutMs":20000,"maxRetries":5})") << 0.7
                              << 20000 << 5;
    QTest::newRow("whole-number temperature") << QByteArray(R"({"temperature":1})") << 1.0 << 60000 << 2;
    // Temperature has no lower limit here, unlike the timeout and the retries.
    QTest::newRow("negative temperature passes") << QByteArray(R"({"temperature":-1})") << -1.0 << 60000 << 2;
    // Both limits belong to the range: 1000 and 300000 are accepted, while invalidValues_data()
    // has 500 and 999999 refused.
    QTest::newRow("timeout at minimum") << QByteArray(R"({"timeoutMs":1000})") << 0.2 << 1000 << 2;
    QTest::newRow("timeout at maximum") << QByteArray(R"({"timeoutMs":300000})") << 0.2 << 300000 << 2;
    // What counts is the value, not the notation: 2e4 is the whole number 20000.
    QTest::newRow("exponent timeout") << QByteArray(R"({"timeoutMs":2e4})") << 0.2 << 20000 << 2;
    QTest::newRow("no retries") << QByteArray(R"({"maxRetries":0})") << 0.2 << 60000 << 0;
    QTest::newRow("most retries") << QByteArray(R"({"maxRetries":10})") << 0.2 << 60000 << 10;
}

void TranslateConfigTest::numericFields()
{
    QFETCH(QByteArray, translation);
    QFETCH(double, temperature);
    QFETCH(int, timeoutMs);
    QFETCH(int, maxRetries);

    IsolatedEnvironment env;
    QVERIFY(env.writeFile(u"home/.config/kelo-pane/config.json"_s, translationFile(translation)));

    OpenAiTranslateConfig config;
    QString error;
    QVERIFY2(readOpenAiTranslateConfig(&config, &error), qPrintable(error));
    // QCOMPARE allows doubles a small relative difference, so values like 0.7 need not match bit
    // for bit.
    QCOMPARE(config.temperature, temperature);
    QCOMPARE(config.timeoutMs, timeoutMs);
    QCOMPARE(config.maxRetries, maxRetries);
}

// The messages here leave out the leading part with the file's path, which invalidValues() adds.
void TranslateConfigTest::invalidValues_data()
{
    QTest::addColumn<QByteArray>("translation");
    QTest::addColumn<QString>("message");

    const QString timeoutRule = u"translation.timeoutMs must be a whole number from 1000 to 300000"_s;
    const QString retriesRule = u"translation.maxRetries must be a whole number from 0 to 10"_s;

    // A wrong type is an error in itself: the valid baseUrl next to it must not be used instead.
    QTest::newRow("apiBase a number") << QByteArray(R"({"apiBase":7,"baseUrl":"http://base/v1"})")
                                      << "translation.apiBase must be a string";
    QTest::newRow("baseUrl an object") << QByteArray(R"({"baseUrl":{}})") << "translation.baseUrl must be a string";
    QTest::newRow("model a number") << QByteArray(R"({"model":4})") << "translation.model must be a string";
    QTest::newRow("apiKeyEnv an array") << QByteArray(R"({"apiKeyEnv":["K"]})")
                                        << "translation.apiKeyEnv must be a string";
    // An explicit null is refused as a wrong type and not treated as a missing member.
    QTest::newRow("apiKey null") << QByteArray(R"({"apiKey":null})") << "translation.apiKey must be a string";
    QTest::newRow("systemPrompt true") << QByteArray(R"({"systemPrompt":true})")
                                       << "translation.systemPrompt must be a string";
    QTest::newRow("string temperature") << QByteArray(R"({"temperature":"0.9"})")
                                        << "translation.temperature must be a number";
    QTest::newRow("null temperature") << QByteArray(R"({"temperature":null})")
                                      << "translation.temperature must be a number";
    QTest::newRow("timeout below minimum") << QByteArray(R"({"timeoutMs":500})") << timeoutRule;
    QTest::newRow("negative timeout") << QByteArray(R"({"timeoutMs":-20})") << timeoutRule;
    QTest::newRow("timeout above maximum") << QByteArray(R"({"timeoutMs":999999})") << timeoutRule;
    QTest::newRow("fractional timeout") << QByteArray(R"({"timeoutMs":1500.5})") << timeoutRule;
    QTest::newRow("string timeout") << QByteArray(R"({"timeoutMs":"20000"})") << timeoutRule;
    // 1e10 is whole but larger than an int can hold (2147483647), so narrowing it before the range
    // check could hide the error.
    QTest::newRow("timeout beyond int") << QByteArray(R"({"timeoutMs":1e10})") << timeoutRule;
    QTest::newRow("negative retries") << QByteArray(R"({"maxRetries":-1})") << retriesRule;
    QTest::newRow("too many retries") << QByteArray(R"({"maxRetries":11})") << retriesRule;
    QTest::newRow("fractional retries") << QByteArray(R"({"maxRetries":1.5})") << retriesRule;
    QTest::newRow("string retries") << QByteArray(R"({"maxRetries":"2"})") << retriesRule;
}

void TranslateConfigTest::invalidValues()
{
    QFETCH(QByteArray, translation);
    QFETCH(QString, message);

    IsolatedEnvironment env;
    const QString path = env.path(u"home/.config/kelo-pane/config.json"_s);
    QVERIFY(env.writeFile(path, translationFile(translation)));
    // With a key present, a missing one can play no part in the refusal.
    env.set("OPENAI_API_KEY", u"k"_s);

    OpenAiTranslateConfig config;
    QString error;
    QVERIFY(!readOpenAiTranslateConfig(&config, &error));
    // Passing both arguments in one call replaces the markers in a single pass, so a percent sign
    // in the path is not taken for another marker.
    QCOMPARE(error, u"configuration file %1: %2"_s.arg(path, message));
}

// An empty message marks a configuration that must pass.
void TranslateConfigTest::validation_data()
{
    QTest::addColumn<QString>("apiBase");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("apiKeyEnv");
    QTest::addColumn<QString>("apiKey");
    QTest::addColumn<QString>("message");

    QTest::newRow("complete") << "http://h/v1" << "m" << "K" << "key" << "";
    // Three values are blank, yet only apiBase is reported: checking stops at the first problem,
    // and the next row shows the model coming before the key.
    QTest::newRow("blank apiBase reported first") << " \t" << "" << "K" << "" << "missing translation apiBase";
    QTest::newRow("blank model") << "http://h/v1" << "  " << "K" << "" << "missing translation model";
    // A key made of blanks counts as missing. The variable name goes into the message as given,
    // hence the double spaces around it.
    QTest::newRow("blank key, variable name untrimmed")
        << "http://h/v1" << "m" << " MY_KEY " << "   " << "missing api key: set  MY_KEY  or translation.apiKey";
}

void TranslateConfigTest::validation()
{
    QFETCH(QString, apiBase);
    QFETCH(QString, model);
    QFETCH(QString, apiKeyEnv);
    QFETCH(QString, apiKey);
    QFETCH(QString, message);

    // Filled by hand rather than read, so blank values reach the validation without the reader's
    // trimming and defaults.
    OpenAiTranslateConfig config;
    config.apiBase = apiBase;
    config.model = model;
    config.apiKeyEnv = apiKeyEnv;
    config.apiKey = apiKey;

    QString error = u"untouched"_s;
    QCOMPARE(validateOpenAiTranslateConfig(config, &error), message.isEmpty());
    // The error text may change only on failure.
    QCOMPARE(error, message.isEmpty() ? u"untouched"_s : message);
    QCOMPARE(validateOpenAiTranslateConfig(config, nullptr), message.isEmpty());
}

// Supplies main() with a QCoreApplication and no GUI. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TranslateConfigTest)
#include "tst_translate_openai_config.moc"
