#include "rapid_ppocr_models.h"

#include "error_message.h"
#include "rapid_block_order.h"
#include "rapid_line_pieces.h"
#include "rapid_model_cache.h"
#include "rapid_model_paths.h"
#include "rapid_page_layout.h"
#include "rapid_page_pipeline.h"
#include "rapid_work_pool.h"

#include <future>
#include <memory>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// Detection's buffers are freed into the calling thread's heap, which the
// recognition workers cannot reuse, and the buffers of a page's concurrent
// runs into as many heap arenas as there were threads: give that memory back
// after each stage rather than keep it until the call or the process ends.
void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

RapidPpOcrModels::~RapidPpOcrModels()
{
    if (recognizerLoad.valid())
        recognizerLoad.wait();
}

bool RapidPpOcrModels::load(QString *error)
{
    const RapidModelPaths paths = locateRapidModels();
    if (!paths.isComplete())
        return fail(error, u"PP-OCR models not found"_s);

    // The recognition model loads on a worker while the detection model loads
    // and the first page is detected; recognitionReady waits for it.
    const QString cacheDir = rapidModelCacheDir();
    auto loadRecognizer = std::make_shared<std::packaged_task<bool()>>(
        [this, paths, cacheDir] { return recognizer.load(paths.recModel, paths.recDict, cacheDir, &recognizerError); });
    recognizerLoad = loadRecognizer->get_future();
    if (RapidWorkPool *pool = rapidWorkPool())
        pool->post([loadRecognizer] { (*loadRecognizer)(); });
    else
        (*loadRecognizer)();
    if (detector.load(paths.detModel, cacheDir, error))
        return true;
    recognizerLoad.wait();
    return false;
}

bool RapidPpOcrModels::recognitionReady(QString *error)
{
    if (recognizerLoad.valid())
        recognizerLoaded = recognizerLoad.get();
    return recognizerLoaded || fail(error, recognizerError);
}

bool RapidPpOcrModels::read(const QImage &argb32, QList<plugin::OcrToken> *tokens, QString *error)
{
    // A recognition model that failed to load fails every page, also one
    // that detection cannot read or that holds no text.
    RapidPageLayout layout;
    QString detectionError;
    const bool detected = detectRapidPageLayout(&detector, argb32, &layout, &detectionError);
    if (!recognitionReady(error))
        return false;
    if (!detected)
        return fail(error, detectionError);
    setError(error, detectionError);
    if (layout.lines.isEmpty())
        return true;
    releaseFreedMemory();

    const auto recognizeBox = [this, &layout](const QRect &box, RapidRecResult *rec, QString *recError) {
        // The pieces of a line may be read on several threads; the box keeps the first message.
        std::mutex errorMutex;
        const auto recognizePiece = [this, recError, &errorMutex](const QImage &piece, RapidRecResult *part) {
            QString pieceError;
            if (recognizer.recognize(piece, part, &pieceError))
                return true;
            const std::lock_guard<std::mutex> lock(errorMutex);
            if (recError->isEmpty())
                *recError = pieceError;
            return false;
        };
        return recognizeRapidLine(rapidLineCrop(layout, box), recognizePiece, rec, 0, rapidWorkPool());
    };
    // Rules and specks are found in image pixels, in which the boxes of a level page lie.
    const RapidPageRules rules = findRapidRules(argb32);
    QList<QRect> boxes = layout.readingBoxes;
    QList<QRect> specks;
    if (layout.tilt == 0.0) {
        dropRapidRuleBoxes(argb32, rules.lines, &boxes);
        specks = findRapidSpecks(argb32, layout.background, boxes);
    }
    const bool ok = assembleRapidLineTokens(orderRapidLines(boxes, rules.dividers, rules.grids, specks), recognizeBox,
                                            tokens, error, rapidWorkPool());
    mapRapidTokensToImage(layout, tokens);
    releaseFreedMemory();
    return ok;
}

} // namespace kelopane::ocr_rapid
