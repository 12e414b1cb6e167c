#pragma once

#include "openai_translate_config.h"
#include "plugin/provider_interfaces.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QString>

namespace kelopane::translate_openai {

// One output segment per input segment, in input order; a segment the answer
// left out or left blank keeps its source text.
void applyTranslations(const QList<plugin::TranslateSegment> &segments, const QHash<int, QString> &translations,
                       QList<plugin::TranslateSegment> *translated);

// The translations of the segments' ids, until the deadline: a page whose
// answer is cut at the model's output limit is sent again in two halves,
// and the ids a good answer left out are asked for once more.
bool requestTranslations(const OpenAiTranslateConfig &config, const QList<plugin::TranslateSegment> &segments,
                         const QString &targetLanguage, const QDeadlineTimer &deadline,
                         QHash<int, QString> *translations, QString *error);

// The whole round trip: configuration, request, exchange, parsing, matching.
bool translateSegments(const QList<plugin::TranslateSegment> &segments, const QString &targetLanguage,
                       QList<plugin::TranslateSegment> *translated, QString *error);

} // namespace kelopane::translate_openai
