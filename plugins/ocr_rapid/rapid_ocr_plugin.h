#pragma once

#include "plugin/provider_interfaces.h"
#include "rapid_det_model.h"
#include "rapid_model_paths.h"
#include "rapid_rec_model.h"

#include <QMutex>
#include <QObject>

namespace kelopane::ocr_rapid {

// Loads its models on the first recognize and keeps that outcome, success or
// failure, for the life of the object. The interface base is written in full
// because moc answers qt_metacast with the base name exactly as written.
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

    // Call with mutex held.
    bool ensureLoaded(QString *error);

private:
    bool loadModels(const RapidModelPaths &paths, QString *error);
    bool recognizePage(const QImage &image, QList<plugin::OcrToken> *tokens, QString *error);

    QMutex mutex;
    RapidDetModel detector;
    RapidRecModel recognizer;
    bool loaded = false;
    bool loadFailed = false;
    QString loadError;
};

} // namespace kelopane::ocr_rapid
