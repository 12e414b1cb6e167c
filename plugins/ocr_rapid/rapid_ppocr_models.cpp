#include "rapid_ppocr_models.h"

#include "error_message.h"
#include "rapid_block_order.h"
#include "rapid_ink_spaces.h"
#include "rapid_line_pieces.h"
#include "rapid_model_cache.h"
#include "rapid_model_paths.h"
#include "rapid_page_layout.h"
#include "rapid_page_pipeline.h"
#include "rapid_work_pool.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace Qt::StringLiterals;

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

bool RapidPpOcrModels::load(QString *error)
{
    const RapidModelPaths paths = locateRapidModels();
    if (!paths.isComplete())
        return fail(error, u"PP-OCR models not found"_s);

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

bool RapidPpOcrModels::read(const QImage &argb32, QList<plugin::OcrToken> *tokens, QString *error)
{
    RapidPageLayout layout;
    if (!detectRapidPageLayout(&detector, argb32, &layout, error))
        return false;
    if (layout.lines.isEmpty())
        return true;

    const auto recognizeBox = [this, &layout](const QRect &box, RapidRecResult *rec, QString *recError) {
        const auto recognizePiece = [this, recError](const QImage &piece, RapidRecResult *part) {
            return recognizer.recognize(piece, part, recError);
        };
        const QImage crop = rapidLineCrop(layout, box);
        if (!recognizeRapidLine(crop, recognizePiece, rec))
            return false;
        insertRapidInkSpaces(crop, rec);
        return true;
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
