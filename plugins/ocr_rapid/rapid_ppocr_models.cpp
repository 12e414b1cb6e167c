#include "rapid_ppocr_models.h"

#include "detect/detect.h"
#include "engine/engine.h"
#include "error_message.h"
#include "layout/layout.h"
#include "recognize/recognize.h"
#include "tokens/tokens.h"

#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// Recognition of this many network input columns, some 200 pieces of the
// widest input, lasts seconds on half the hardware threads; it is then read
// on all of them, in about half the time, for some 11 MiB more a thread in
// flight, each line on a one-thread session of its own. Shorter recognition
// reads its lines on the session over ONNX Runtime's pool, each taking a
// share of its threads. Measured on the pool against one-thread sessions,
// same run: 3 lines (640 x 120) in 0.76 of the time warm, a full-HD page of
// 30 lines in 0.95, a 6000 x 6000 scan of 200 lines in 1.24. A full-HD page
// is about 90 000 (columns).
constexpr qint64 kWideRecognitionColumns = 200 * kRapidRecMaxInputWidth;

bool readsLong(const QList<QRect> &readingBoxes)
{
    return rapidRecInputColumns(readingBoxes) >= kWideRecognitionColumns;
}

// Long recognition is worth the memory of its threads (above): while it
// runs, the recognition budget holds room for a piece of the widest input on
// each of them (bytes).
qint64 wideRecognitionRoom()
{
    const RapidWorkPool *pool = rapidWorkPool();
    return pool ? qint64(pool->workers() + 1) * rapidRecRunBytes(kRapidRecMaxInputWidth) : 0;
}

// What a call still holds at its end goes back on a worker once the call has
// returned its tokens: unmapping the large blocks and trimming the heaps takes
// some 5 ms, a sixth of a warm line's call, and the memory is back a few
// milliseconds later all the same.
void releaseFreedMemoryAfterCall()
{
    if (RapidWorkPool *pool = rapidWorkPool())
        pool->post(releaseRapidFreedMemory);
    else
        releaseRapidFreedMemory();
}

// An image of at most this many pixels, a selection of some lines, frees
// only a few MiB between its stages, which recognition takes up again:
// returning them there costs such a page a trim and then faults on fresh
// memory. A full-HD page is 2 073 600 pixels. What a call still holds at its
// end goes back whatever the page: the plugin stays loaded, and that memory is
// what the application weighs while idle.
constexpr qint64 kKeptPagePixels = qint64(1) << 20;

bool freesLittle(const QSize &imageSize)
{
    return qint64(imageSize.width()) * imageSize.height() <= kKeptPagePixels;
}

// Runs load on a worker, or at once where there is none.
std::future<bool> loadAside(std::function<bool()> load)
{
    auto task = std::make_shared<std::packaged_task<bool()>>(std::move(load));
    std::future<bool> done = task->get_future();
    if (RapidWorkPool *pool = rapidWorkPool())
        pool->post([task] { (*task)(); });
    else
        (*task)();
    return done;
}

void waitFor(const std::future<bool> &load)
{
    if (load.valid())
        load.wait();
}

} // namespace

RapidPpOcrModels::RapidPpOcrModels()
{
    // Setting up ONNX Runtime takes some 13 ms, which a worker spends while
    // the host reads the first image and the load reads the cached models.
    rapidWaitForOnnxEnvironmentAtExit();
    environmentMade = loadAside([this] {
        environment = rapidOnnxEnvironment();
        return true;
    });
}

RapidPpOcrModels::~RapidPpOcrModels()
{
    waitFor(environmentMade);
    waitFor(recognizerLoad);
    waitFor(classifierLoad);
    waitFor(wordListLoad);
    waitFor(lineSessionLoad);
}

bool RapidPpOcrModels::load(QString *error)
{
    const RapidModelPaths paths = locateRapidModels();
    if (!paths.isComplete())
        return fail(error, u"PP-OCR models not found"_s);
    // Only a process that reads pages has its heaps' limits set.
    keepRapidHeapsSmall();

    // The recognition model and the direction classifier load on workers of
    // their own while the detection model loads and the first page is
    // detected; recognitionReady waits for them.
    const QString cacheDir = rapidModelCacheDir();
    recModel = paths.recModel;
    recCacheDir = cacheDir;
    recognizerLoad = loadAside([this, paths, cacheDir] {
        return recognizer.loadPoolSession(paths.recModel, paths.recDict, cacheDir, &recognizerError);
    });
    if (!paths.clsModel.isEmpty())
        classifierLoad = loadAside([this, paths, cacheDir] {
            return classifier.load(paths.clsModel, cacheDir, &classifierError);
        });
    // Reading the English word list takes some 30 ms, which a worker spends
    // meanwhile too, rather than the first line that needs it.
    wordListLoad = loadAside([] {
        rapidEnglishWords();
        return true;
    });
    if (detector.load(paths.detModel, cacheDir, error))
        return true;
    waitFor(recognizerLoad);
    waitFor(classifierLoad);
    waitFor(wordListLoad);
    waitFor(lineSessionLoad);
    return false;
}

bool RapidPpOcrModels::readsEmptyUnloaded(const QImage &argb32) const
{
    // Models that are not there fail every page, as the first call's message
    // tells; an image null or without pixels is detection's to refuse.
    return !argb32.isNull() && locateRapidModels().isComplete()
           && rapidPageIsFlat(argb32, rapidPageBackground(argb32));
}

bool RapidPpOcrModels::recognitionReady(QString *error)
{
    if (recognizerLoad.valid())
        recognizerLoaded = recognizerLoad.get();
    if (classifierLoad.valid())
        classifierLoaded = classifierLoad.get();
    // Messages come in the order of the models.
    if (!recognizerLoaded)
        return fail(error, recognizerError);
    return classifierLoaded || fail(error, classifierError);
}

bool RapidPpOcrModels::read(const QImage &argb32, QList<plugin::OcrToken> *tokens, QString *error)
{
    // Given back once the page's own lists and images are gone too: what
    // they freed after a trim would stay in the heaps, some 40 MiB after a
    // large scan.
    const bool ok = readPage(argb32, tokens, error);
    releaseFreedMemoryAfterCall();
    return ok;
}

bool RapidPpOcrModels::readPage(const QImage &argb32, QList<plugin::OcrToken> *tokens, QString *error)
{
    // A recognition model that failed to load fails every page, also one
    // that detection cannot read or that holds no text.
    RapidPageLayout layout;
    QString detectionError;
    // The word lists of the languages load meanwhile, the first time some 0.1 to 1 s.
    std::future<bool> languagesLoad = loadAside([this] {
        languageWords = rapidLanguageWords(rapidOcrLanguages());
        return true;
    });
    const bool detected = detectPage(argb32, &layout, &detectionError);
    waitFor(languagesLoad);
    if (!recognitionReady(error))
        return false;
    if (!detected)
        return fail(error, detectionError);
    setError(error, detectionError);
    if (layout.lines.isEmpty())
        return true;
    // Detection's buffers are freed into the calling thread's heap, which the
    // recognition workers cannot reuse: given back before recognition.
    if (!freesLittle(argb32.size()))
        releaseRapidFreedMemory();

    int quarterTurns = 0;
    QList<RapidClsResult> cls;
    if (classifier.isLoaded() && !orientPage(argb32, &quarterTurns, &layout, &cls, error))
        return false;
    // Joined in place, the lines keep their order and with it their classes.
    if (layout.tilt == 0.0)
        joinRapidDropCaps(&layout);
    const bool longRecognition = readsLong(layout.readingBoxes);
    const RapidWideWork wide(longRecognition ? rapidWorkPool() : nullptr);
    const RapidBudgetRaise room(longRecognition ? rapidRecognitionBudget() : nullptr, wideRecognitionRoom());
    const bool ok = readLayout(rapidTurnedImage(argb32, quarterTurns), layout, cls, tokens, error);
    mapRapidTokensFromTurned(argb32.size(), quarterTurns, tokens);
    return ok;
}

void RapidPpOcrModels::startLineSession()
{
    // A process that reads no page of long recognition never builds it; the
    // lines read on the pool session meanwhile, and its failure fails nothing.
    if (!lineSessionLoad.valid())
        lineSessionLoad = loadAside([this] { return recognizer.loadLineSession(recModel, recCacheDir, nullptr); });
}

bool RapidPpOcrModels::detectPage(const QImage &argb32, RapidPageLayout *layout, QString *error)
{
    if (!detectRapidPageLayout(&detector, argb32, layout, error))
        return false;
    setRapidReadingBoxes(layout);
    return true;
}

bool RapidPpOcrModels::orientPage(const QImage &argb32, int *quarterTurns, RapidPageLayout *layout,
                                  QList<RapidClsResult> *cls, QString *error)
{
    // Lines that run down the page are read across it once it is turned; the
    // classifier then tells whether it stands upright or upside down. A turn
    // that finds no text keeps the page as it was.
    RapidPageLayout turned;
    if (rapidPageIsSideways(layout->readingBoxes)) {
        if (!detectPage(rapidTurnedImage(argb32, 1), &turned, error))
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
    if (!detectPage(rapidTurnedImage(argb32, *quarterTurns + 2), &turned, error))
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

bool RapidPpOcrModels::recognizeCrop(const QImage &crop, RapidRecResult *rec, QString *error, bool onPool)
{
    // The pieces of a line may be read on several threads; the line keeps the first message.
    std::mutex errorMutex;
    const auto recognizePiece = [this, error, &errorMutex, onPool](const QImage &piece, RapidRecResult *part) {
        QString pieceError;
        if (recognizer.recognize(piece, part, &pieceError, onPool))
            return true;
        const std::lock_guard<std::mutex> lock(errorMutex);
        if (error && error->isEmpty())
            *error = pieceError;
        return false;
    };
    if (!recognizeRapidLine(crop, recognizePiece, rec, 0, rapidWorkPool()))
        return false;
    const RapidLineInk ink = rapidLineInk(crop);
    // The gaps are measured between characters on their own ink: the decoder
    // places a mark late, often in the space after it.
    fitRapidCharsToInk(ink.columns, ink.height, rec);
    readRapidCurrencySigns(crop, rec);
    readRapidSlashesFromInk(crop, ink, rec);
    readRapidCaseHeights(ink, rapidEnglishWords(), rec);
    insertRapidInkSpaces(ink, rec);
    readRapidQuotesFromInk(crop, ink, rec);
    readRapidSlashStrokes(crop, ink, rec);
    readRapidCommasFromInk(ink, rec);
    readRapidDashesFromInk(ink, rec);
    readRapidLigatures(rec);
    readRapidAccents(crop, ink, languageWords, rec);
    return true;
}

bool RapidPpOcrModels::readLayout(const QImage &argb32, const RapidPageLayout &detected,
                                  const QList<RapidClsResult> &cls, QList<plugin::OcrToken> *tokens, QString *error)
{
    RapidPageLayout layout = detected;
    addRapidMarkLines(argb32, &layout);
    // Tall boxes on a level page are turned labels; on a tilted one they are
    // left to the tilt.
    QList<QRect> body = layout.readingBoxes;
    QList<QRect> labels;
    if (!cls.isEmpty() && layout.tilt == 0.0)
        splitRapidTurnedLabels(layout.readingBoxes, &body, &labels);

    // A line the classifier takes for turned is read both ways, and turned
    // only when that reads better: a wrong guess costs no text.
    QList<char> flipped(layout.readingBoxes.size(), 0);
    char *flip = flipped.data();
    // Rules and specks are found in image pixels, in which the boxes of a level page lie.
    const RapidPageRules rules = findRapidRules(argb32);
    QList<QRect> specks;
    if (layout.tilt == 0.0) {
        dropRapidRuleBoxes(argb32, rules.lines, &body);
        specks = findRapidSpecks(argb32, layout.background, body);
    }
    const QList<QRect> markLineBoxes = layout.tilt == 0.0 ? rapidMarkLineBoxes(detected.readingBoxes) : QList<QRect>();
    const bool onPool = !readsLong(layout.readingBoxes);
    if (!onPool)
        startLineSession();
    const auto recognizeBox = [&](const QRect &box, RapidRecResult *rec, QString *recError) {
        const qsizetype index = layout.readingBoxes.indexOf(box);
        const QImage around = rapidLineCropWithRowsAround(layout, box);
        const QImage crop = around.isNull() ? rapidLineCrop(layout, box) : rapidWithoutNeighbourRows(around);
        if (!recognizeCrop(crop, rec, recError, onPool))
            return false;
        // A line of marks alone is too narrow to read as itself (`}` reads 1):
        // it is read beside a line of text, even where it is as small as a
        // speck (a `"` of small type, which the grid and its shape tell from
        // one), as is a box read as one unsure character, which keeps that
        // reading where the line's tells nothing. A box detection found that
        // reads as nothing alone and stands as a line of marks does (`;;`)
        // is read as one.
        const bool foundInInk = index >= detected.readingBoxes.size();
        const bool markLine = foundInInk || (rec->text.isEmpty() && markLineBoxes.contains(box));
        const RapidRecResult alone = *rec;
        const bool unsure = !markLine && rapidUnsureGlyph(alone);
        if ((rec->text.isEmpty() || markLine || unsure) && layout.tilt == 0.0 && (foundInInk || !specks.contains(box))
            && !readLoneGlyph(layout, body, box, markLine, rec, recError))
            return false;
        if (unsure && rec->text.isEmpty())
            *rec = alone;
        if (specks.contains(box))
            keepRapidSpeckMarks(rec);
        if (index < 0 || index >= cls.size() || !rapidLineIsTurned(cls.at(index)))
            return true;
        RapidRecResult turned;
        QString turnedError;
        if (recognizeCrop(rapidTurnedImage(crop, 2), &turned, &turnedError, onPool)
            && rapidTurnedReadsBetter(*rec, turned)) {
            *rec = turned;
            flip[index] = 1;
        }
        return true;
    };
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

bool RapidPpOcrModels::readLoneGlyph(const RapidPageLayout &layout, const QList<QRect> &boxes, const QRect &box,
                                     bool markLine, RapidRecResult *rec, QString *error)
{
    const QRect contextBox = rapidGlyphContextBox(boxes, box);
    const qsizetype index = layout.readingBoxes.indexOf(box);
    if (contextBox.isNull() || index < 0)
        return true;
    const QImage lineCrop = rapidLineCrop(layout, contextBox);
    const QRect glyphBox = layout.lines.at(index).box;
    const int height = std::max(lineCrop.height(), glyphBox.height());
    const QRect column(glyphBox.left(), glyphBox.center().y() - height / 2, glyphBox.width(), height);
    int glyphLeft = 0;
    const QImage joined = rapidGlyphAfterLine(lineCrop, rapidPageRegion(layout, column), layout.background, &glyphLeft);
    RapidRecResult inContext;
    if (!recognizeCrop(joined, &inContext, error, false))
        return false;
    *rec = rapidGlyphReading(inContext, glyphLeft, glyphBox.width(), markLine);
    return true;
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
        if (!recognizeCrop(crops.at(i), &asIs, &ignored, false))
            asIs = RapidRecResult();
        out[i].top = box.top();
        if (recognizeCrop(turnedCrop, &turned, &ignored, false) && rapidTurnedReadsBetter(asIs, turned)) {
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
