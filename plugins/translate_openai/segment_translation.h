#pragma once

#include "plugin/provider_interfaces.h"

#include <QHash>
#include <QList>
#include <QString>

namespace kelopane::translate_openai {

// One output segment per input segment, in input order; a segment the answer
// left out or left blank keeps its source text.
void applyTranslations(const QList<plugin::TranslateSegment> &segments, const QHash<int, QString> &translations,
                       QList<plugin::TranslateSegment> *translated);

// The whole round trip: configuration, request, exchange, parsing, matching.
bool translateSegments(const QList<plugin::TranslateSegment> &segments, const QString &targetLanguage,
                       QList<plugin::TranslateSegment> *translated, QString *error);

} // namespace kelopane::translate_openai
