#pragma once

#include <QString>
#include <QStringList>

namespace kelopane::ocr_rapid {

// Where the languages to expect come from: the setting, else the locale
// variables, in the order the C library reads them.
struct RapidLanguageSources
{
    QString setting;    // KELO_PANE_OCR_LANGUAGES: codes or locale names, apart by commas, colons or spaces
    QString language;   // LANGUAGE: a colon-separated list
    QString lcAll;      // LC_ALL
    QString lcMessages; // LC_MESSAGES
    QString lang;       // LANG
};

// The languages text is expected in, as language codes with the region where
// one is named ("de", "pt_BR"), each once, English always among them.
QStringList rapidExpectedLanguages(const RapidLanguageSources &sources);

// The same from this process's environment.
QStringList rapidOcrLanguages();

// The language of a locale name or code: "pt" of "pt_BR".
QString rapidLanguageCode(const QString &language);

} // namespace kelopane::ocr_rapid
