#include "rapid_ocr_plugin.h"

#include "error_message.h"
#include "rapid_block_order.h"
#include "rapid_call_guard.h"
#include "rapid_line_pieces.h"
#include "rapid_model_cache.h"
#include "rapid_model_paths.h"
#include "rapid_page_layout.h"
#include "rapid_page_pipeline.h"
#include "rapid_work_pool.h"

#include <QMutexLocker>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kelopane::ocr_rapid {

namespace {

// The buffers of a page's concurrent runs are freed into as many heap arenas
// as there were threads; give that memory back rather than keep it between calls.
void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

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
    return guardRapidCall([&] { return checkRapidModelPaths(locateRapidModels(), error); }, error);
}

bool RapidOcrPlugin::loadModels(const RapidModelPaths &paths, QString *error)
{
    // Both sessions are created at once; the detection model's message comes first.
    const QString cacheDir = rapidModelCacheDir();
    bool ok[2] = {};
    QString errors[2];
    forEachRapidIndex(
        2,
        [&](qsizetype i) {
            ok[i] = i == 0 ? detector.load(paths.detModel, cacheDir, &errors[0])
                           : recognizer.load(paths.recModel, paths.recDict, cacheDir, &errors[1]);
        },
        rapidWorkPool());
    for (int i = 0; i < 2; ++i) {
        if (!ok[i])
            return fail(error, errors[i]);
    }
    return true;
}

bool RapidOcrPlugin::ensureLoaded(QString *error)
{
    if (loaded)
        return true;
    if (loadFailed)
        return fail(error, loadError);

    const RapidModelPaths paths = locateRapidModels();
    QString err;
    if (!paths.isComplete())
        err = QStringLiteral("PP-OCR models not found");
    else
        loaded = loadModels(paths, &err);

    if (loaded)
        return true;
    loadFailed = true;
    loadError = err;
    return fail(error, err);
}

bool RapidOcrPlugin::recognize(const QImage &image, QList<plugin::OcrToken> *tokens, QString *error)
{
    const bool ok = guardRapidCall([&] { return recognizePage(image, tokens, error); }, error);
    // A call cut short by an exception leaves no half-built page behind.
    if (!ok && tokens)
        tokens->clear();
    return ok;
}

bool RapidOcrPlugin::recognizePage(const QImage &image, QList<plugin::OcrToken> *tokens, QString *error)
{
    // A null list would otherwise crash the host that passed it.
    if (!tokens)
        return fail(error, QStringLiteral("ocr output target is missing"));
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

    const auto recognizeBox = [this, &layout](const QRect &box, RapidRecResult *rec, QString *recError) {
        const auto recognizePiece = [this, recError](const QImage &piece, RapidRecResult *part) {
            return recognizer.recognize(piece, part, recError);
        };
        return recognizeRapidLine(rapidLineCrop(layout, box), recognizePiece, rec);
    };
    const bool ok = assembleRapidTokens(orderRapidBlocks(layout.readingBoxes, findRapidDividers(page)), recognizeBox,
                                        tokens, error, rapidWorkPool());
    mapRapidTokensToImage(layout, tokens);
    releaseFreedMemory();
    return ok;
}

} // namespace kelopane::ocr_rapid
