#pragma once

#include <QHash>
#include <QString>

namespace kelopane::translate_openai {

// Reads {"translations":[{"id":N,"text":"..."}]} from the model's answer, also
// when the object is wrapped in a Markdown fence or prose.
bool parseTranslationContent(const QString &content, QHash<int, QString> *translations, QString *error);

} // namespace kelopane::translate_openai
