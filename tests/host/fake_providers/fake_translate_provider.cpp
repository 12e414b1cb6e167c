/*
 * Translates by marking each text with the target language and keeping its id, so tests can
 * predict the output and trigger failures through the input.
 */
#include "fake_translate_provider.h"

using namespace Qt::StringLiterals;

bool FakeTranslateProvider::isAvailable(QString *error) const
{
    if (qEnvironmentVariableIsSet("FAKE_TRANSLATE_READY"))
        return true;
    if (error)
        *error = u"fake translation is not configured"_s;
    return false;
}

bool FakeTranslateProvider::translate(const QList<kelopane::plugin::TranslateSegment> &segments,
                                      const QString &targetLanguage,
                                      QList<kelopane::plugin::TranslateSegment> *translated, QString *error)
{
    translated->clear();
    for (const kelopane::plugin::TranslateSegment &segment : segments) {
        if (segment.text == "fail"_L1) {
            if (error)
                *error = u"llm http 500: fake failure"_s;
            // Drops segments already translated, so a failure never leaves a partial list: "one",
            // "fail" gives an empty list, not "[German] one".
            translated->clear();
            return false;
        }
        translated->append({segment.id, u"[%1] %2"_s.arg(targetLanguage, segment.text)});
    }
    return true;
}
