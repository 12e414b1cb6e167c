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

    // The sessions are created at once; the messages come in the order of the models.
    const QString cacheDir = rapidModelCacheDir();
    bool ok[3] = {};
    QString errors[3];
    forEachRapidIndex(
        3,
        [&](qsizetype i) {
            if (i == 0)
                ok[0] = detector.load(paths.detModel, cacheDir, &errors[0]);
            else if (i == 1)
                ok[1] = recognizer.load(paths.recModel, paths.recDict, cacheDir, &errors[1]);
            else
                ok[2] = paths.clsModel.isEmpty() || classifier.load(paths.clsModel, cacheDir, &errors[2]);
        },
        rapidWorkPool());
    for (int i = 0; i < 3; ++i) {
        if (!ok[i])
            return fail(error, errors[i]);
    }
    return true;
}

bool RapidPpOcrModels::read(const QImage &argb32, QList<plugin::OcrToken> *tokens, QString *error)
{
    int quarterTurns = 0;
    RapidPageLayout layout;
    QList<RapidClsResult> cls;
    if (!detectRapidPageLayout(&detector, argb32, &layout, error))
        return false;
    if (layout.lines.isEmpty())
        return true;
    if (classifier.isLoaded() && !orientPage(argb32, &quarterTurns, &layout, &cls, error))
        return false;
    const bool ok = readLayout(rapidTurnedImage(argb32, quarterTurns), layout, cls, tokens, error);
    mapRapidTokensFromTurned(argb32.size(), quarterTurns, tokens);
    releaseFreedMemory();
    return ok;
}

bool RapidPpOcrModels::orientPage(const QImage &argb32, int *quarterTurns, RapidPageLayout *layout,
                                  QList<RapidClsResult> *cls, QString *error)
{
    // Lines that run down the page are read across it once it is turned; the
    // classifier then tells whether it stands upright or upside down. A turn
    // that finds no text keeps the page as it was.
    RapidPageLayout turned;
    if (rapidPageIsSideways(layout->readingBoxes)) {
        if (!detectRapidPageLayout(&detector, rapidTurnedImage(argb32, 1), &turned, error))
            return false;
        if (!turned.lines.isEmpty()) {
            *layout = turned;
            *quarterTurns = 1;
        }
    }
    if (!classifyLines(*layout, cls, error))
        return false;
    if (!rapidPageIsUpsideDown(layout->readingBoxes, *cls))
        return true;
    if (!detectRapidPageLayout(&detector, rapidTurnedImage(argb32, *quarterTurns + 2), &turned, error))
        return false;
    if (turned.lines.isEmpty())
        return true;
    *layout = turned;
    *quarterTurns += 2;
    return classifyLines(*layout, cls, error);
}

bool RapidPpOcrModels::classifyLines(const RapidPageLayout &layout, QList<RapidClsResult> *cls, QString *error)
{
    QList<QImage> crops;
    crops.reserve(layout.readingBoxes.size());
    for (const QRect &box : layout.readingBoxes)
        crops.append(rapidLineCrop(layout, box));
    return classifier.classify(crops, cls, error, rapidWorkPool());
}

bool RapidPpOcrModels::recognizeCrop(const QImage &crop, RapidRecResult *rec, QString *error)
{
    const auto recognizePiece = [this, error](const QImage &piece, RapidRecResult *part) {
        return recognizer.recognize(piece, part, error);
    };
    if (!recognizeRapidLine(crop, recognizePiece, rec))
        return false;
    insertRapidInkSpaces(crop, rec);
    return true;
}

bool RapidPpOcrModels::readLayout(const QImage &argb32, const RapidPageLayout &layout,
                                  const QList<RapidClsResult> &cls, QList<plugin::OcrToken> *tokens, QString *error)
{
    // Tall boxes on a level page are turned labels; on a tilted one they are
    // left to the tilt.
    QList<QRect> body;
    QList<QRect> labels;
    for (const QRect &box : layout.readingBoxes) {
        if (!cls.isEmpty() && layout.tilt == 0.0 && rapidBoxIsTall(box))
            labels.append(box);
        else
            body.append(box);
    }

    // A line the classifier takes for turned is read both ways, and turned
    // only when that reads better: a wrong guess costs no text.
    QList<char> flipped(layout.readingBoxes.size(), 0);
    char *flip = flipped.data();
    const auto recognizeBox = [&](const QRect &box, RapidRecResult *rec, QString *recError) {
        const qsizetype index = layout.readingBoxes.indexOf(box);
        const QImage crop = rapidLineCrop(layout, box);
        if (!recognizeCrop(crop, rec, recError))
            return false;
        if (index < 0 || cls.isEmpty() || !rapidLineIsTurned(cls.at(index)))
            return true;
        RapidRecResult turned;
        QString turnedError;
        if (recognizeCrop(rapidTurnedImage(crop, 2), &turned, &turnedError) && rapidTurnedReadsBetter(*rec, turned)) {
            *rec = turned;
            flip[index] = 1;
        }
        return true;
    };
    // Rules and specks are found in image pixels, in which the boxes of a level page lie.
    const RapidPageRules rules = findRapidRules(argb32);
    QList<QRect> specks;
    if (layout.tilt == 0.0) {
        dropRapidRuleBoxes(argb32, rules.lines, &body);
        specks = findRapidSpecks(argb32, layout.background, body);
    }
    const bool ok = assembleRapidLineTokens(orderRapidLines(body, rules.dividers, rules.grids, specks), recognizeBox,
                                            tokens, error, rapidWorkPool());
    QList<QRect> flippedBoxes;
    for (qsizetype i = 0; i < flipped.size(); ++i) {
        if (flipped.at(i))
            flippedBoxes.append(layout.readingBoxes.at(i));
    }
    reverseRapidTurnedRuns(flippedBoxes, tokens);
    mirrorRapidTokensInBoxes(flippedBoxes, tokens);
    mapRapidTokensToImage(layout, tokens);

    QList<RapidLoneLine> labelLines;
    if (!labels.isEmpty() && !readLabels(layout, labels, &labelLines, error))
        return false;
    insertRapidLoneLines(labelLines, tokens);
    return ok;
}

bool RapidPpOcrModels::readLabels(const RapidPageLayout &layout, const QList<QRect> &labels,
                                  QList<RapidLoneLine> *lines, QString *error)
{
    // Turned a quarter clockwise, a label written upwards reads upright and
    // one written downwards upside down, which the classifier tells apart.
    QList<QImage> crops;
    QList<QImage> quarterCrops;
    for (const QRect &box : labels) {
        crops.append(rapidLineCrop(layout, box));
        quarterCrops.append(rapidTurnedImage(crops.last(), 1));
    }
    QList<RapidClsResult> cls;
    if (!classifier.classify(quarterCrops, &cls, error, rapidWorkPool()))
        return false;

    QList<RapidLoneLine> read(labels.size());
    RapidLoneLine *out = read.data();
    const auto readLabel = [&](qsizetype i) {
        const QRect &box = labels.at(i);
        const int quarterTurns = rapidLineIsTurned(cls.at(i)) ? 3 : 1;
        const QImage turnedCrop = quarterTurns == 1 ? quarterCrops.at(i) : rapidTurnedImage(crops.at(i), 3);
        RapidRecResult asIs;
        RapidRecResult turned;
        QString ignored;
        if (!recognizeCrop(crops.at(i), &asIs, &ignored))
            asIs = RapidRecResult();
        out[i].top = box.top();
        if (recognizeCrop(turnedCrop, &turned, &ignored) && rapidTurnedReadsBetter(asIs, turned)) {
            appendRapidBoxTokens(turned, QRect(QPoint(0, 0), turnedCrop.size()), 0, &out[i].tokens);
            // The crop is the line's box on the padded page.
            const QRect lineBox = layout.lines.at(layout.readingBoxes.indexOf(box)).box;
            const QTransform toImage = rapidTurnTransform(crops.at(i).size(), quarterTurns).inverted()
                                       * QTransform::fromTranslate(lineBox.left() - layout.margin,
                                                                   lineBox.top() - layout.margin);
            for (plugin::OcrToken &token : out[i].tokens)
                token.boundingBox = toImage.mapRect(token.boundingBox).intersected(QRectF(box));
        } else if (!asIs.text.isEmpty()) {
            appendRapidBoxTokens(asIs, box, 0, &out[i].tokens);
        }
    };
    forEachRapidIndex(labels.size(), readLabel, rapidWorkPool());
    *lines = read;
    return true;
}

} // namespace kelopane::ocr_rapid
