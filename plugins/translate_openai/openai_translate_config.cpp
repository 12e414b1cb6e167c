#include "openai_translate_config.h"

#include "error_message.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStandardPaths>

#include <cmath>

using namespace Qt::StringLiterals;

namespace kelopane::translate_openai {

namespace {

constexpr int kMinTimeoutMs = 1000;
constexpr int kMaxTimeoutMs = 300000;
constexpr int kMaxRetries = 10;

bool readBoundedFile(const QString &path, QByteArray *contents, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(error, u"cannot read configuration file %1: %2"_s.arg(path, file.errorString()));
    // Read one byte past the limit: sizes of devices and pipes cannot be trusted.
    *contents = file.read(kMaxConfigFileBytes + 1);
    if (contents->size() > kMaxConfigFileBytes)
        return fail(error, u"configuration file %1 is larger than 1 MiB"_s.arg(path));
    return true;
}

// The first candidate that exists decides, even when it has no "translation"
// member; later files are never merged in. Folders are passed over.
bool findTranslationSection(const QProcessEnvironment &environment, QJsonObject *section, QString *path,
                            QString *error)
{
    for (const QString &candidate : openAiTranslateConfigCandidates(environment)) {
        const QFileInfo info(candidate);
        if (!info.exists() || info.isDir())
            continue;
        *path = candidate;
        QByteArray contents;
        return readBoundedFile(candidate, &contents, error) &&
               parseOpenAiTranslateConfigFile(contents, candidate, section, error);
    }
    return true;
}

class SectionReader
{
public:
    SectionReader(const QJsonObject &section, const QString &path) : m_section(section), m_path(path) {}

    bool has(const char *key) const { return m_section.contains(QLatin1StringView(key)); }

    bool text(const char *key, QString *value, QString *error) const
    {
        const QJsonValue member = m_section.value(QLatin1StringView(key));
        if (member.isUndefined())
            return true;
        if (!member.isString())
            return keyError(key, u"must be a string"_s, error);
        *value = member.toString();
        return true;
    }

    bool number(const char *key, double *value, QString *error) const
    {
        const QJsonValue member = m_section.value(QLatin1StringView(key));
        if (member.isUndefined())
            return true;
        if (!member.isDouble())
            return keyError(key, u"must be a number"_s, error);
        *value = member.toDouble();
        return true;
    }

    bool wholeNumber(const char *key, int minimum, int maximum, int *value, QString *error) const
    {
        const QJsonValue member = m_section.value(QLatin1StringView(key));
        if (member.isUndefined())
            return true;
        const double number = member.toDouble(std::nan(""));
        if (!member.isDouble() || number != std::floor(number) || number < minimum || number > maximum) {
            return keyError(key, u"must be a whole number from %1 to %2"_s.arg(minimum).arg(maximum),
                            error);
        }
        *value = static_cast<int>(number);
        return true;
    }

private:
    bool keyError(const char *key, const QString &rule, QString *error) const
    {
        return fail(error, u"configuration file %1: translation.%2 %3"_s
                               .arg(m_path, QLatin1StringView(key), rule));
    }

    const QJsonObject &m_section;
    const QString &m_path;
};

QString firstNonEmptySetting(const QString &configValue, const QStringList &environmentNames,
                             const QProcessEnvironment &environment, const QString &fallback)
{
    const QString fromConfig = configValue.trimmed();
    if (!fromConfig.isEmpty())
        return fromConfig;
    for (const QString &name : environmentNames) {
        const QString fromEnvironment = environment.value(name).trimmed();
        if (!fromEnvironment.isEmpty())
            return fromEnvironment;
    }
    return fallback;
}

struct FileTexts
{
    QString apiBase;
    QString baseUrl;
    QString model;
    QString apiKeyEnv;
    QString apiKey;
    QString systemPrompt;
};

bool readFileTexts(const SectionReader &reader, FileTexts *texts, QString *error)
{
    return reader.text("apiBase", &texts->apiBase, error) && reader.text("baseUrl", &texts->baseUrl, error) &&
           reader.text("model", &texts->model, error) && reader.text("apiKeyEnv", &texts->apiKeyEnv, error) &&
           reader.text("apiKey", &texts->apiKey, error) && reader.text("systemPrompt", &texts->systemPrompt, error);
}

} // namespace

QString defaultSystemPrompt()
{
    return u"You translate OCR text segments. Preserve meaning, keep segment count and ids "
           "unchanged, and return only valid JSON."_s;
}

QStringList openAiTranslateConfigCandidates(const QProcessEnvironment &environment)
{
    return kelopaneConfigCandidates(environment);
}

bool parseOpenAiTranslateConfigFile(const QByteArray &contents, const QString &path, QJsonObject *section,
                                    QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(contents, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return fail(error, u"cannot read configuration file %1: %2 at offset %3"_s
                               .arg(path, parseError.errorString())
                               .arg(parseError.offset));
    }
    if (!document.isObject())
        return fail(error, u"configuration file %1 is not a JSON object"_s.arg(path));
    const QJsonValue translation = document.object().value("translation"_L1);
    if (!translation.isUndefined() && !translation.isObject())
        return fail(error, u"configuration file %1: translation must be an object"_s.arg(path));
    *section = translation.toObject();
    return true;
}

bool resolveOpenAiTranslateConfig(const QJsonObject &section, const QString &path,
                                  const QProcessEnvironment &environment, OpenAiTranslateConfig *config,
                                  QString *error)
{
    if (!config)
        return fail(error, u"translation configuration target is missing"_s);
    const SectionReader reader(section, path);
    FileTexts file;
    OpenAiTranslateConfig resolved;
    if (!readFileTexts(reader, &file, error) || !reader.number("temperature", &resolved.temperature, error) ||
        !reader.wholeNumber("timeoutMs", kMinTimeoutMs, kMaxTimeoutMs, &resolved.timeoutMs, error) ||
        !reader.wholeNumber("maxRetries", 0, kMaxRetries, &resolved.maxRetries, error))
        return false;

    // "apiBase", even a blank one, hides the older "baseUrl" spelling.
    const QString configuredBase = reader.has("apiBase") ? file.apiBase : file.baseUrl;
    resolved.apiBase = firstNonEmptySetting(
        configuredBase,
        {u"KELO_PANE_LLM_API_BASE"_s, u"OPENAI_BASE_URL"_s, u"OPENAI_API_BASE"_s},
        environment, resolved.apiBase);
    const QStringList modelVariables{u"KELO_PANE_LLM_MODEL"_s, u"OPENAI_MODEL"_s};
    resolved.model = firstNonEmptySetting(file.model, modelVariables, environment, resolved.model);
    resolved.apiKeyEnv = firstNonEmptySetting(file.apiKeyEnv, {}, environment, resolved.apiKeyEnv);
    resolved.apiKey = firstNonEmptySetting(
        file.apiKey, {resolved.apiKeyEnv, u"KELO_PANE_LLM_API_KEY"_s}, environment, QString());
    resolved.systemPrompt = firstNonEmptySetting(file.systemPrompt, {}, environment, defaultSystemPrompt());
    *config = resolved;
    return true;
}

bool readOpenAiTranslateConfig(OpenAiTranslateConfig *config, QString *error)
{
    if (!config)
        return fail(error, u"translation configuration target is missing"_s);
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QJsonObject section;
    QString path;
    return findTranslationSection(environment, &section, &path, error) &&
           resolveOpenAiTranslateConfig(section, path, environment, config, error);
}

bool validateOpenAiTranslateConfig(const OpenAiTranslateConfig &config, QString *error)
{
    QString message;
    if (config.apiBase.trimmed().isEmpty())
        message = u"missing translation apiBase"_s;
    else if (config.model.trimmed().isEmpty())
        message = u"missing translation model"_s;
    else if (config.apiKey.trimmed().isEmpty())
        message = u"missing api key: set %1 or translation.apiKey"_s.arg(config.apiKeyEnv);
    else
        return true;
    return fail(error, message);
}

} // namespace kelopane::translate_openai
