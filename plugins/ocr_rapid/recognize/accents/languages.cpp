/*
 * Works out which languages to expect in the text, in order of preference. A setting from
 * config.json, or else from the environment, replaces the locale variables altogether; without
 * one, LANGUAGE and the locale are used. Names are reduced to language and territory, repeats are
 * dropped, and English is added where it is missing, so the result is never empty.
 */
#include "recognize/accents/languages.h"

#include "config_file.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

const QString kEnglish = u"en"_s;

// "de_DE.UTF-8@euro" as "de_DE"; empty for the C and POSIX locales and for
// what is no locale name.
QString localeLanguage(const QString &name)
{
    // The second group keeps its underscore, so joining the two gives "de_DE", or "de" without a
    // territory. "C.UTF-8" and "de-DE" do not match.
    static const QRegularExpression form(u"^([a-z]{2,3})(_[A-Z]{2})?(?:[.@].*)?$"_s);
    const QRegularExpressionMatch match = form.match(name.trimmed());
    return match.hasMatch() ? match.captured(1) + match.captured(2) : QString();
}

void appendLanguages(const QString &list, const QRegularExpression &separators, QStringList *languages)
{
    for (const QString &part : list.split(separators, Qt::SkipEmptyParts)) {
        const QString language = localeLanguage(part);
        // Whole names are compared, so "de_DE" and "de" can both be listed.
        if (!language.isEmpty() && !languages->contains(language))
            languages->append(language);
    }
}

} // namespace

QStringList rapidExpectedLanguages(const RapidLanguageSources &sources)
{
    static const QRegularExpression settingSeparators(u"[,:\\s]+"_s);
    static const QRegularExpression colons(u":"_s);
    QStringList languages;
    // A setting with no valid name in it still shuts out the locale and leaves English alone.
    if (!sources.setting.trimmed().isEmpty()) {
        appendLanguages(sources.setting, settingSeparators, &languages);
    } else {
        // The first variable that is not empty decides, even when it is C: LC_ALL=C hides a German
        // LANG.
        const QString locale = !sources.lcAll.isEmpty()        ? sources.lcAll
                               : !sources.lcMessages.isEmpty() ? sources.lcMessages
                                                               : sources.lang;
        // The C library reads LANGUAGE only under a locale other than C.
        if (!localeLanguage(locale).isEmpty())
            appendLanguages(sources.language, colons, &languages);
        // LANGUAGE=de:fr with LANG=de_DE.UTF-8 gives de, fr, de_DE and then en.
        appendLanguages(locale, colons, &languages);
    }
    // Compared by code, so en_GB already counts as English.
    if (std::none_of(languages.cbegin(), languages.cend(),
                     [](const QString &l) { return rapidLanguageCode(l) == kEnglish; }))
        languages.append(kEnglish);
    return languages;
}

QString rapidConfiguredLanguages(const QByteArray &contents)
{
    // Broken JSON or a missing key ends as an undefined value here, and so as an empty string
    // below.
    const QJsonValue languages = QJsonDocument::fromJson(contents).object().value(u"ocr"_s).toObject().value(
        u"languages"_s);
    if (languages.isString())
        return languages.toString();
    QStringList named;
    // An entry that is no string adds an empty part, which appendLanguages skips.
    for (const QJsonValue &language : languages.toArray())
        named << language.toString();
    return languages.isArray() ? named.join(u',') : QString();
}

QStringList rapidOcrLanguages()
{
    // The first config.json that exists decides, as for the other plugins'
    // settings; one that cannot be read names no languages.
    QString configured;
    for (const QString &candidate : kelopaneConfigCandidates(QProcessEnvironment::systemEnvironment())) {
        QFile file(candidate);
        if (!QFileInfo(candidate).isFile())
            continue;
        if (file.open(QIODevice::ReadOnly))
            configured = rapidConfiguredLanguages(file.read(kMaxConfigFileBytes));
        break;
    }
    const QString setting = configured.trimmed().isEmpty() ? qEnvironmentVariable("KELO_PANE_OCR_LANGUAGES")
                                                           : configured;
    // Filled by position, so the order must match the fields of RapidLanguageSources.
    return rapidExpectedLanguages({setting, qEnvironmentVariable("LANGUAGE"), qEnvironmentVariable("LC_ALL"),
                                   qEnvironmentVariable("LC_MESSAGES"), qEnvironmentVariable("LANG")});
}

QString rapidLanguageCode(const QString &language)
{
    return language.section(u'_', 0, 0);
}

} // namespace kelopane::ocr_rapid
