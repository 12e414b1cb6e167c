#include "rapid_ocr_plugin.h"

#include "rapid_error.h"
#include "rapid_model_paths.h"
#include "rapid_page_layout.h"
#include "rapid_page_pipeline.h"

#include <QMutexLocker>

namespace kelopane::ocr_rapid {

QString RapidOcrPlugin::providerId() const
{
    return QStringLiteral("rapid-onnx");
}

QString RapidOcrPlugin::displayName() const
{
    return QStringLiteral("PP-OCR (ONNX Runtime)");
}

bool RapidOcrPlugin::isAvailable(QString *error) const
{
    const bool ok = locateRapidModels().isComplete();
    if (!ok && error)
        *error = QStringLiteral("PP-OCR models not found in: %1").arg(rapidModelSearchDirs().join(QStringLiteral(", ")));
    return ok;
}

bool RapidOcrPlugin::ensureLoaded(QString *error)
{
    if (loaded)
        return true;
    if (loadFailed) {
        setRapidError(error, loadError);
        return false;
    }

    const RapidModelPaths paths = locateRapidModels();
    QString err;
    if (!paths.isComplete())
        err = QStringLiteral("PP-OCR models not found");
    else if (detector.load(paths.detModel, &err) && recognizer.load(paths.recModel, paths.recDict, &err))
        loaded = true;

    if (loaded)
        return true;
    loadFailed = true;
    loadError = err;
    setRapidError(error, err);
    return false;
}

bool RapidOcrPlugin::recognize(const QImage &image, QList<plugin::OcrToken> *tokens, QString *error)
{
    // A null list would otherwise crash the host that passed it.
    if (!tokens) {
        setRapidError(error, QStringLiteral("ocr output target is missing"));
        return false;
    }
    tokens->clear();

    const QMutexLocker locker(&mutex);
    if (!ensureLoaded(error))
        return false;

    const QImage page = image.convertToFormat(QImage::Format_ARGB32);
    RapidPageLayout layout;
    if (!detectRapidPageLayout(&detector, page, &layout, error))
        return false;
    if (layout.lines.isEmpty())
        return true;

    const auto recognizeBox = [this, &layout](const QRect &box, RapidRecResult *rec) {
        QString recError;
        return recognizer.recognize(rapidLineCrop(layout, box), rec, &recError);
    };
    assembleRapidTokens(orderRapidBoxes(layout.readingBoxes), recognizeBox, tokens);
    mapRapidTokensToImage(layout, tokens);
    return true;
}

} // namespace kelopane::ocr_rapid
