#include "openai_translate_config.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStandardPaths>

namespace kelopane::translate_openai {

namespace {

constexpr int kMinTimeoutMs = 1000;
constexpr int kMaxTimeoutMs = 300000;

void appendCandidate(QStringList *candidates, const QString &path)
{
    const QString trimmed = path.trimmed();
    if (!trimmed.isEmpty() && !candidates->contains(trimmed))
        candidates->append(trimmed);
}

bool readJsonObjectFile(const QString &path, QJsonObject *object)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return false;
    *object = document.object();
    return true;
}

// The first readable JSON object among the candidates decides, even when it
// has no "translation" member; later files are never merged in.
QJsonObject findTranslationSection(const QProcessEnvironment &environment)
{
    for (const QString &path : openAiTranslateConfigCandidates(environment)) {
        QJsonObject root;
        if (readJsonObjectFile(path, &root))
            return root.value(QLatin1String("translation")).toObject();
    }
    return {};
}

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

QString configuredApiBase(const QJsonObject &section)
{
    // A string "apiBase", even a blank one, hides the older "baseUrl" spelling.
    const QJsonValue apiBase = section.value(QLatin1String("apiBase"));
    if (apiBase.isString())
        return apiBase.toString();
    return section.value(QLatin1String("baseUrl")).toString();
}

int boundedTimeout(int timeoutMs)
{
    if (timeoutMs > kMaxTimeoutMs)
        return kMaxTimeoutMs;
    if (timeoutMs < kMinTimeoutMs)
        return kMinTimeoutMs;
    return timeoutMs;
}

} // namespace

QString defaultSystemPrompt()
{
    return QStringLiteral("You translate OCR text segments. Preserve meaning, keep segment count and ids "
                          "unchanged, and return only valid JSON.");
}

QStringList openAiTranslateConfigCandidates(const QProcessEnvironment &environment)
{
    const QString fileName = QStringLiteral("config.json");
    QStringList candidates;
    appendCandidate(&candidates, environment.value(QStringLiteral("KELO_PANE_CONFIG")));
    const QString appConfig = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (!appConfig.trimmed().isEmpty())
        appendCandidate(&candidates, QDir(appConfig).filePath(fileName));
    const QString genericConfig = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    appendCandidate(&candidates, QDir(QDir(genericConfig).filePath(QStringLiteral("kelo-pane"))).filePath(fileName));
    appendCandidate(&candidates, QDir(QDir::homePath()).filePath(QStringLiteral(".config/kelo-pane/config.json")));
    return candidates;
}

OpenAiTranslateConfig readOpenAiTranslateConfig()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QJsonObject section = findTranslationSection(environment);
    const auto text = [&section](const char *key) { return section.value(QLatin1String(key)).toString(); };

    OpenAiTranslateConfig config;
    config.apiBase = firstNonEmptySetting(
        configuredApiBase(section),
        {QStringLiteral("KELO_PANE_LLM_API_BASE"), QStringLiteral("OPENAI_BASE_URL"), QStringLiteral("OPENAI_API_BASE")},
        environment, config.apiBase);
    config.model = firstNonEmptySetting(text("model"),
                                        {QStringLiteral("KELO_PANE_LLM_MODEL"), QStringLiteral("OPENAI_MODEL")},
                                        environment, config.model);
    config.apiKeyEnv = firstNonEmptySetting(text("apiKeyEnv"), {}, environment, config.apiKeyEnv);
    config.apiKey = firstNonEmptySetting(text("apiKey"), {config.apiKeyEnv, QStringLiteral("KELO_PANE_LLM_API_KEY")},
                                         environment, QString());
    config.systemPrompt = firstNonEmptySetting(text("systemPrompt"), {}, environment, defaultSystemPrompt());
    if (section.contains(QLatin1String("temperature")))
        config.temperature = section.value(QLatin1String("temperature")).toDouble(config.temperature);
    if (section.contains(QLatin1String("timeoutMs")))
        config.timeoutMs = boundedTimeout(section.value(QLatin1String("timeoutMs")).toInt(config.timeoutMs));
    return config;
}

bool validateOpenAiTranslateConfig(const OpenAiTranslateConfig &config, QString *error)
{
    QString message;
    if (config.apiBase.trimmed().isEmpty())
        message = QStringLiteral("missing translation apiBase");
    else if (config.model.trimmed().isEmpty())
        message = QStringLiteral("missing translation model");
    else if (config.apiKey.trimmed().isEmpty())
        message = QStringLiteral("missing api key: set %1 or translation.apiKey").arg(config.apiKeyEnv);
    else
        return true;
    if (error)
        *error = message;
    return false;
}

} // namespace kelopane::translate_openai
