#pragma once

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
};

QString defaultSystemPrompt();

// Paths tried for config.json, most specific first, trimmed and without repeats.
QStringList openAiTranslateConfigCandidates(const QProcessEnvironment &environment);

OpenAiTranslateConfig readOpenAiTranslateConfig();

bool validateOpenAiTranslateConfig(const OpenAiTranslateConfig &config, QString *error);

} // namespace kelopane::translate_openai
