// Prints, per OCR stage, the median time spent inside ONNX Runtime and the
// time our own code spends around it, on a rendered full-HD page; then whole
// host processes with their peak memory beside tesseract.
#include "bench_support.h"
#include "bench_process.h"
#include "bench_processes.h"
#include "bench_recognize.h"
#include "bench_selections.h"
#include "ort_call_timer.h"
#include "detect/det_model.h"
#include "recognize/rec_model.h"
#include "rendered_page.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <onnxruntime_cxx_api.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;
using kelopane::testing::pixelFont;
using kelopane::testing::screenPage;
using kelopane::testing::ScreenPage;

using bench_support::medianMs;
using bench_support::speedPageLines;

namespace {

// Used directly for the models loaded in this process and exported by main for the plugin, so the
// stages and the whole processes are pointed at one model folder.
const QString kModelDir = QStringLiteral(KELO_PANE_TEST_MODEL_DIR);
// An odd number of rounds gives a true middle value: after sorting, index 15 / 2 = 7 has seven
// times on either side.
constexpr int kDetectionRounds = 15;
// These rounds go over the full list of crops, so 30 crops give 90 samples, and a small number is
// enough for a steady median.
constexpr int kRecognitionRounds = 3;
constexpr int kStepRounds = 15;

// Median of one step run on its own, for the breakdown of our own work.
double stepMs(const std::function<void()> &step)
{
    return bench_support::medianStepMs(step, kStepRounds);
}

// Both lists grow by one entry per call. Their medians are taken separately, so the two printed
// figures need not add up to the median of the whole call.
struct StageFigures
{
    QList<qint64> inference;
    QList<qint64> own;
};

// Own work is also given as a share of inference: 2 ms around 40 ms prints 5.0%. Without inference
// time the share prints as 0.
void printStage(const char *name, const StageFigures &figures)
{
    const double inference = medianMs(figures.inference);
    const double own = medianMs(figures.own);
    std::printf("%-22s inference %8.2f ms   own work %7.3f ms   (%.1f%% of inference)\n", name, inference, own,
                inference > 0 ? 100.0 * own / inference : 0.0);
}

// Times whole detections first, then repeats the stages by hand to time each step alone. It
// returns the boxes of the last round, which recognition then reads.
QList<QRect> benchDetection(const QImage &page)
{
    RapidDetModel detector;
    QString error;
    if (!detector.load(kModelDir + u"/ch_PP-OCRv4_det_infer.onnx"_s, &error))
        qFatal("%s", qPrintable(error));
    QList<QRect> boxes;
    StageFigures figures;
    // Nothing else runs a model meanwhile, so what the process's Run total
    // grows by during a call is that call's inference.
    for (int i = 0; i < kDetectionRounds; ++i) {
        const qint64 runBefore = ort_call_timer::runNanoseconds();
        QElapsedTimer timer;
        timer.start();
        if (!detector.detect(page, &boxes, &error))
            qFatal("%s", qPrintable(error));
        // The clock is read before the Run counter, so fetching the counter does not add to our
        // own work. Of 60 ms in total with 55 ms inside Run, 5 ms remain as own work.
        const qint64 total = timer.nsecsElapsed();
        const qint64 inference = ort_call_timer::runNanoseconds() - runBefore;
        figures.inference << inference;
        figures.own << total - inference;
    }
    printStage("detection", figures);

    // From here the detector's input is built step by step with the same helper functions, and
    // each intermediate result is kept so that a step can be repeated without the ones before it.
    const QSize inputSize = rapidDetInputSize(page.size());
    const QImage scaled = page.scaled(inputSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage argb = scaled.convertToFormat(QImage::Format_ARGB32);
    const QList<float> input = rapidDetInputTensor(argb);
    // One inference on a session of its own provides a real output map, which the copying and
    // region steps below need as input.
    RapidOnnxSession session;
    session.load(kModelDir + u"/ch_PP-OCRv4_det_infer.onnx"_s, nullptr);
    QList<float> map;
    TensorShape mapShape;
    // The input shape is one image, three channels, then height before width. QSize gives width
    // first, so swapping the two would compile and misread the tensor.
    session.run(input, {{1, 3, inputSize.height(), inputSize.width()}}, &map, &mapShape, nullptr);
    const int mapHeight = int(mapShape.dims[2]);
    const int mapWidth = int(mapShape.dims[3]);
    // The order in which printf's arguments are evaluated is not fixed in C++. Each measurement
    // depends just on the values prepared above, so any order gives valid figures.
    std::printf("  smooth scaling %.3f ms, to ARGB32 %.3f ms, tensor %.3f ms, output copy %.3f ms, "
                "regions and boxes %.3f ms\n",
                stepMs([&] { (void)page.scaled(inputSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); }),
                stepMs([&] { (void)scaled.convertToFormat(QImage::Format_ARGB32); }),
                stepMs([&] { (void)rapidDetInputTensor(argb); }),
                stepMs([&] { QList<float> copy(map.size()); std::copy(map.cbegin(), map.cend(), copy.begin()); }),
                stepMs([&] {
                    QRect box;
                    // The scale leads from the map back to the page: for a page 1920 wide and a
                    // map 960 wide it is 2.0. Width and height are scaled separately, as the input
                    // size need not keep the proportions.
                    for (const RapidDetRegion &r : extractRapidDetRegions(map.constData(), mapWidth, mapHeight))
                        rapidDetRegionBox(r, double(page.width()) / mapWidth, double(page.height()) / mapHeight,
                                          page.size(), &box);
                }));
    return boxes;
}

void benchRecognition(const QImage &page, const QList<QRect> &boxes)
{
    RapidRecModel recognizer;
    QString error;
    if (!recognizer.load(kModelDir + u"/ch_PP-OCRv4_rec_infer.onnx"_s, kModelDir + u"/ppocr_keys_v1.txt"_s, &error))
        qFatal("%s", qPrintable(error));
    // The crops are cut before any timing starts, so copying pixels out of the page is not counted
    // as recognition work.
    QList<QImage> crops;
    for (const QRect &box : boxes)
        crops << page.copy(box);

    StageFigures figures;
    int recognised = 0;
    for (int round = 0; round < kRecognitionRounds; ++round) {
        for (const QImage &crop : std::as_const(crops)) {
            RapidRecResult result;
            const qint64 runBefore = ort_call_timer::runNanoseconds();
            QElapsedTimer timer;
            timer.start();
            // Recognition stands first in the condition and so runs in each round, while the count
            // grows in the first round alone. It therefore counts boxes and not calls.
            if (recognizer.recognize(crop, &result, nullptr) && round == 0 && !result.text.isEmpty())
                ++recognised;
            const qint64 total = timer.nsecsElapsed();
            const qint64 inference = ort_call_timer::runNanoseconds() - runBefore;
            figures.inference << inference;
            figures.own << total - inference;
        }
    }
    std::printf("%d of %lld boxes read as text\n", recognised, qlonglong(crops.size()));
    printStage("recognition per line", figures);

    // The breakdown picks a line out of the list, which an empty list cannot provide.
    if (crops.isEmpty())
        return;
    // One crop from the middle of the list stands for the rest: with 30 crops it is index 15. The
    // figures below hold for its width, as the input grows wider with the line.
    const QImage &crop = crops[crops.size() / 2];
    const int width = rapidRecInputWidth(crop.size());
    const QImage scaled = crop.scaled(QSize(width, 48), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32);
    const QList<float> input = rapidRecInputTensor(scaled);
    RapidOnnxSession session;
    session.load(kModelDir + u"/ch_PP-OCRv4_rec_infer.onnx"_s, nullptr);
    QList<float> scores;
    TensorShape shape;
    session.run(input, {{1, 3, 48, width}}, &scores, &shape, nullptr);
    QStringList dictionary;
    // The dictionary is read once ahead of the timings, so the decoding figure covers turning
    // scores into text and no file access.
    readRapidRecDictionary(kModelDir + u"/ppocr_keys_v1.txt"_s, &dictionary, nullptr);
    std::printf("  middle line %dx%d: scaling and ARGB32 %.3f ms, tensor %.3f ms, output copy %.3f ms, "
                "decoding %.3f ms\n",
                crop.width(), crop.height(),
                stepMs([&] {
                    (void)crop.scaled(QSize(width, 48), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32);
                }),
                stepMs([&] { (void)rapidRecInputTensor(scaled); }),
                stepMs([&] { QList<float> copy(scores.size()); std::copy(scores.cbegin(), scores.cend(), copy.begin()); }),
                stepMs([&] {
                    RapidRecResult result;
                    decodeRapidRecSteps(scores.constData(), int(shape.dims[1]), int(shape.dims[2]), dictionary, &result);
                }));
}

// The load average, to tell how busy a shared machine was during the run.
QByteArray loadAverage()
{
    // The file exists on Linux. Elsewhere the open fails and the load prints as "unknown", and the
    // benchmark goes on.
    QFile file(u"/proc/loadavg"_s);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("unknown");
}

} // namespace

// --processes runs only the whole-process tables, --selections only that of
// the selections; --plugins DIR has the host
// load another build's plugins there, to compare; --screens DIR reads the
// real screens of DIR; --pages DIR keeps the rendered pages there;
// --scan-peer runs tesseract on the large scan too, which takes it minutes.
int main(int argc, char **argv)
{
    // Comes before the Qt application and the option parsing. When it returns true the program
    // ends at once, so none of the set-up below is part of such a run.
    if (runMeasuredProcess(argc, argv))
        return 0;
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption processesOnly(u"processes"_s);
    const QCommandLineOption plugins(u"plugins"_s, QString(), u"DIR"_s, QStringLiteral(KELO_PANE_BENCH_PLUGIN_DIR));
    const QCommandLineOption screens(u"screens"_s, QString(), u"DIR"_s, QStringLiteral(KELO_PANE_BENCH_SCREENS_DIR));
    const QCommandLineOption pages(u"pages"_s, QString(), u"DIR"_s);
    const QCommandLineOption selectionsOnly(u"selections"_s);
    const QCommandLineOption scanPeer(u"scan-peer"_s);
    parser.addOptions({processesOnly, selectionsOnly, plugins, screens, pages, scanPeer});
    // process() ends the program itself on an unknown option or a missing value, so the code below
    // can rely on a valid command line.
    parser.process(app);

    const unsigned hardware = rapidHardwareThreads();
    std::printf("bench-ocr: ONNX Runtime %s, %u hardware threads, intra-op pool %d, load average %s\n",
                Ort::GetVersionString().c_str(), hardware, rapidIntraOpThreads(hardware), loadAverage().constData());

    // Holds the cache folder and, without --pages, the rendered pages. It is removed when main
    // returns, so it has to stay alive until the last table is done.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        qFatal("no temporary folder");
    const QString cacheHome = scratch.filePath(u"cache"_s);
    // A cache path inside the scratch folder keeps the user's own cache out of the figures and
    // leaves it untouched.
    qputenv("XDG_CACHE_HOME", cacheHome.toLocal8Bit());
    qputenv("KELO_PANE_OCR_MODEL_DIR", kModelDir.toLocal8Bit());
    qputenv("KELO_PANE_PLUGIN_PATH", QByteArray(KELO_PANE_BENCH_PLUGIN_DIR));
    // Values from the caller's shell would otherwise stay set for the whole run and could bring in
    // settings besides the model folder chosen above.
    for (const char *name : {"KELO_PANE_RAPID_DET_MODEL", "KELO_PANE_RAPID_REC_MODEL", "KELO_PANE_RAPID_REC_DICT"})
        qunsetenv(name);

    const QStringList lines = speedPageLines();
    // The stages inside this process are skipped by either of the two narrowing options, as both
    // ask for tables made with whole processes.
    if (!parser.isSet(processesOnly) && !parser.isSet(selectionsOnly)) {
        const ScreenPage page
            = screenPage(QSize(1920, 1080), lines, pixelFont(u"DejaVu Sans"_s, 22), QPoint(48, 18), 35);
        std::printf("page %dx%d with %lld lines\n", page.image.width(), page.image.height(), qlonglong(lines.size()));
        const QList<QRect> boxes = benchDetection(page.image);
        std::printf("%lld boxes detected\n", qlonglong(boxes.size()));
        benchRecognition(page.image, boxes);
        benchRecognizeCalls(lines, cacheHome);
    }
    const QString pageDir = parser.isSet(pages) ? parser.value(pages) : scratch.path();
    // mkpath() also succeeds when the folder is already there, so a folder given with --pages can
    // be used again.
    if (!QDir().mkpath(pageDir))
        qFatal("cannot make %s", qPrintable(pageDir));
    if (!parser.isSet(selectionsOnly))
        benchProcesses(lines, parser.value(plugins), parser.value(screens), pageDir, parser.isSet(scanPeer));
    // Runs in each of the modes, with --processes too: that option leaves out the in-process
    // stages, while --selections leaves out the process tables just above.
    benchSelections(lines, parser.value(plugins), parser.value(screens), pageDir);
    std::printf("load average at the end %s\n", loadAverage().constData());
    return 0;
}
