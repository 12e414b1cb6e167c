#include "fake_translate_provider.h"

bool FakeTranslateProvider::isAvailable(QString *error) const
{
    if (qEnvironmentVariableIsSet("FAKE_TRANSLATE_READY"))
        return true;
    if (error)
        *error = QStringLiteral("fake translation is not configured");
    return false;
}

bool FakeTranslateProvider::translate(const QList<kelopane::plugin::TranslateSegment> &segments,
                                      const QString &targetLanguage,
                                      QList<kelopane::plugin::TranslateSegment> *translated, QString *error)
{
    translated->clear();
    for (const kelopane::plugin::TranslateSegment &segment : segments) {
        if (segment.text == QLatin1String("fail")) {
            if (error)
                *error = QStringLiteral("llm http 500: fake failure");
            translated->clear();
            return false;
        }
        translated->append({segment.id, QStringLiteral("[%1] %2").arg(targetLanguage, segment.text)});
    }
    return true;
}
