#pragma once

#include "plugin/provider_interfaces.h"
#include "rapid_page_reader.h"
#include "rapid_ppocr_models.h"

#include <QObject>

#include <memory>

namespace kelopane::ocr_rapid {

// Reads pages with the PP-OCR models, loaded on the first recognize as
// RapidPageReader tells. The interface base is written in full because moc
// answers qt_metacast with the base name exactly as written.
class RapidOcrPlugin : public QObject, public kelopane::plugin::OcrProviderPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "kelo-pane.OcrProviderPlugin/1.0" FILE "rapid_ocr_plugin.json")
    Q_INTERFACES(kelopane::plugin::OcrProviderPlugin)

public:
    QString providerId() const override;
    QString displayName() const override;
    bool isAvailable(QString *error) const override;
    bool recognize(const QImage &image, QList<plugin::OcrToken> *tokens, QString *error) override;

private:
    RapidPageReader reader{std::make_unique<RapidPpOcrModels>()};
};

} // namespace kelopane::ocr_rapid
