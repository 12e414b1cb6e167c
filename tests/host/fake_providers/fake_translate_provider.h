#pragma once

#include "plugin/provider_interfaces.h"

#include <QObject>

// Prefixes each text with "[LANG] "; available only when FAKE_TRANSLATE_READY is set,
// and fails when a segment says "fail".
class FakeTranslateProvider : public QObject, public kelopane::plugin::TranslateProviderPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "kelo-pane.TranslateProviderPlugin/1.0" FILE "fake_translate_provider.json")
    Q_INTERFACES(kelopane::plugin::TranslateProviderPlugin)

public:
    QString providerId() const override { return QStringLiteral("fake-translate"); }
    QString displayName() const override { return QStringLiteral("Fake Translate"); }
    bool isAvailable(QString *error) const override;
    bool translate(const QList<kelopane::plugin::TranslateSegment> &segments, const QString &targetLanguage,
                   QList<kelopane::plugin::TranslateSegment> *translated, QString *error) override;
};
