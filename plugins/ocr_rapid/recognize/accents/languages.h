#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kelopane::ocr_rapid {

// Where the languages to expect come from: the setting, else the locale
// variables, in the order the C library reads them.
struct RapidLanguageSources
{
    QString setting;    // codes or locale names, apart by commas, colons or spaces
    QString language;   // LANGUAGE: a colon-separated list
    QString lcAll;      // LC_ALL
    QString lcMessages; // LC_MESSAGES
    QString lang;       // LANG
};

// The languages text is expected in, as language codes with the region where
// one is named ("de", "pt_BR"), each once, English always among them.
QStringList rapidExpectedLanguages(const RapidLanguageSources &sources);

// The member "languages" of the member "ocr" of a config.json, a string or
// an array of strings, as one string apart by commas; empty when not set.
QString rapidConfiguredLanguages(const QByteArray &contents);

// The same for this process: the setting from the first config.json the
// plugins read, else from KELO_PANE_OCR_LANGUAGES, and the locale variables.
QStringList rapidOcrLanguages();

// The language of a locale name or code: "pt" of "pt_BR".
QString rapidLanguageCode(const QString &language);

} // namespace kelopane::ocr_rapid
