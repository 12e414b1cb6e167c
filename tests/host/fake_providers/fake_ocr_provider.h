#pragma once

#include "plugin/provider_interfaces.h"

#include <QObject>

// Reads two fixed lines from any image wider and higher than 1 pixel, nothing
// from one 1 pixel high; fails on narrower ones. Unavailable when
// FAKE_OCR_UNAVAILABLE is set.
class FakeOcrProvider : public QObject, public kelopane::plugin::OcrProviderPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "kelo-pane.OcrProviderPlugin/1.0" FILE "fake_ocr_provider.json")
    Q_INTERFACES(kelopane::plugin::OcrProviderPlugin)

public:
    QString providerId() const override { return QStringLiteral("fake-ocr"); }
    QString displayName() const override { return QStringLiteral("Fake OCR"); }
    bool isAvailable(QString *error) const override;
    bool recognize(const QImage &image, QList<kelopane::plugin::OcrToken> *tokens, QString *error) override;
};
