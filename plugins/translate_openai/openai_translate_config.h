#pragma once

#include "config_file.h"

#include <QByteArray>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kelopane::translate_openai {

struct OpenAiTranslateConfig
{
    QString apiBase = QStringLiteral("https://api.openai.com/v1");
    QString apiKeyEnv = QStringLiteral("OPENAI_API_KEY");
    QString apiKey;
    QString model = QStringLiteral("gpt-4o-mini");
    QString systemPrompt;
    double temperature = 0.2;
    int timeoutMs = 60000;
    int maxRetries = 2;
};

using kelopane::kMaxConfigFileBytes;

QString defaultSystemPrompt();

// Paths tried for config.json, most specific first, trimmed and without repeats.
QStringList openAiTranslateConfigCandidates(const QProcessEnvironment &environment);

// The "translation" member of one configuration file's contents (empty when
// the file has none); path only names the file in messages.
bool parseOpenAiTranslateConfigFile(const QByteArray &contents, const QString &path, QJsonObject *section,
                                    QString *error);

// Each field from the section, then the environment, then the default.
bool resolveOpenAiTranslateConfig(const QJsonObject &section, const QString &path,
                                  const QProcessEnvironment &environment, OpenAiTranslateConfig *config,
                                  QString *error);

// Fails on a file that exists but cannot be used rather than falling back to
// the defaults: the key must not go to a server the user did not choose.
bool readOpenAiTranslateConfig(OpenAiTranslateConfig *config, QString *error);

bool validateOpenAiTranslateConfig(const OpenAiTranslateConfig &config, QString *error);

} // namespace kelopane::translate_openai
