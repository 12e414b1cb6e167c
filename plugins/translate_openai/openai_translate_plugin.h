#pragma once

#include "plugin/provider_interfaces.h"

#include <QObject>

namespace kelopane::translate_openai {

// moc takes the interface name for qt_metacast from the base list as written,
// so the base is spelled out in full.
class OpenAiTranslatePlugin : public QObject, public kelopane::plugin::TranslateProviderPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "kelo-pane.TranslateProviderPlugin/1.0" FILE "openai_translate_plugin.json")
    Q_INTERFACES(kelopane::plugin::TranslateProviderPlugin)

public:
    QString providerId() const override;
    QString displayName() const override;
    bool isAvailable(QString *error) const override;
    bool translate(const QList<plugin::TranslateSegment> &segments, const QString &targetLanguage,
                   QList<plugin::TranslateSegment> *translated, QString *error) override;
};

} // namespace kelopane::translate_openai
