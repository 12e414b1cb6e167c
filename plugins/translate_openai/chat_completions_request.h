#pragma once

#include "openai_translate_config.h"
#include "plugin/provider_interfaces.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kelopane::translate_openai {

QString defaultTargetLanguage();

// Compact JSON body of one chat-completions request carrying every segment.
QByteArray buildChatRequestBody(const OpenAiTranslateConfig &config, const QList<plugin::TranslateSegment> &segments,
                                const QString &targetLanguage);

} // namespace kelopane::translate_openai
