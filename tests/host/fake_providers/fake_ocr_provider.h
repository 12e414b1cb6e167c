#pragma once

#include "plugin/provider_interfaces.h"

#include <QObject>

// Reads two fixed lines from any image wider than 1 pixel; fails on narrower ones.
class FakeOcrProvider : public QObject, public kelopane::plugin::OcrProviderPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "kelo-pane.OcrProviderPlugin/1.0" FILE "fake_ocr_provider.json")
    Q_INTERFACES(kelopane::plugin::OcrProviderPlugin)

public:
    QString providerId() const override { return QStringLiteral("fake-ocr"); }
    QString displayName() const override { return QStringLiteral("Fake OCR"); }
    bool isAvailable(QString *) const override { return true; }
    bool recognize(const QImage &image, QList<kelopane::plugin::OcrToken> *tokens, QString *error) override;
};
