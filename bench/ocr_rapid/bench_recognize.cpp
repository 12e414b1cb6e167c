#include "bench_recognize.h"

#include "ort_call_timer.h"
#include "plugin/provider_interfaces.h"
#include "detect/det_model.h"
#include "layout/rows.h"
#include "tokens/assembly.h"
#include "recognize/rec_model.h"
#include "engine/work_pool.h"
#include "rendered_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPluginLoader>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;
using kelopane::plugin::OcrProviderPlugin;
using kelopane::plugin::OcrToken;
using kelopane::testing::pixelFont;
using kelopane::testing::screenPage;

namespace {

const QString kModelDir = QStringLiteral(KELO_PANE_TEST_MODEL_DIR);
constexpr int kCallRounds = 7;

struct NamedPage
{
    const char *name;
    QImage image;
};

double ms(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

qint64 medianOf(int rounds, const std::function<qint64()> &measure)
{
    QList<qint64> values;
    for (int i = 0; i < rounds; ++i)
        values << measure();
    return median(values);
}

QList<NamedPage> benchPages(const QStringList &lines)
{
    const auto render = [&](QSize size, int pixelSize, int left, int top, int pitch, const QStringList &text) {
        return screenPage(size, text, pixelFont(u"DejaVu Sans"_s, pixelSize), QPoint(left, top), pitch)
            .image;
    };
    QImage blank(640, 480, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    return {
        {"full-HD, 30 lines", render(QSize(1920, 1080), 22, 48, 18, 35, lines)},
        {"4K, 30 lines", render(QSize(3840, 2160), 44, 96, 36, 70, lines)},
        {"small, 3 lines", render(QSize(800, 160), 22, 20, 16, 40, lines.mid(0, 3))},
        {"one line", render(QSize(700, 48), 22, 12, 10, 0, lines.mid(1, 1))},
        {"blank", blank},
    };
}

// The plugin's pipeline on the core library, with the recognition pool and
// threads given, so that the loop of one line after another can be timed too.
struct CorePipeline
{
    RapidDetModel detector;
    RapidRecModel recognizer;
    RapidWorkPool *pool = nullptr;

    CorePipeline(int recThreads, RapidWorkPool *recPool)
        : pool(recPool)
    {
        QString error;
        if (!detector.load(kModelDir + u"/ch_PP-OCRv4_det_infer.onnx"_s, &error)
            || !recognizer.load(kModelDir + u"/ch_PP-OCRv4_rec_infer.onnx"_s, kModelDir + u"/ppocr_keys_v1.txt"_s,
                                RapidSessionSettings{recThreads, QString()}, &error))
            qFatal("%s", qPrintable(error));
    }

    QList<OcrToken> recognize(const QImage &image, qint64 *recognitionNs)
    {
        const QImage page = image.convertToFormat(QImage::Format_ARGB32);
        QList<QRect> boxes;
        detector.detect(page, &boxes, nullptr);
        QList<OcrToken> tokens;
        QElapsedTimer timer;
        timer.start();
        assembleRapidLineTokens(
            orderRapidRows(boxes),
            [this, &page](const QRect &box, RapidRecResult *rec, QString *error) {
                return recognizer.recognize(page.copy(box), rec, error);
            },
            &tokens, nullptr, pool);
        *recognitionNs = timer.nsecsElapsed();
        return tokens;
    }
};

bool sameTokens(const QList<OcrToken> &a, const QList<OcrToken> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const OcrToken &x, const OcrToken &y) {
        return x.text == y.text && x.boundingBox == y.boundingBox && x.lineIndex == y.lineIndex
            && x.wordIndex == y.wordIndex && x.confidence == y.confidence;
    });
}

void benchLoopAgainstPool(const QList<NamedPage> &pages)
{
    const int hardware = int(rapidHardwareThreads());
    CorePipeline sequential(rapidIntraOpThreads(hardware), nullptr);
    CorePipeline concurrent(1, rapidWorkPool());
    std::printf("\nrecognition of the lines: one after another (intra-op %d) against %d at once (intra-op 1)\n",
                rapidIntraOpThreads(hardware), rapidWorkThreads(hardware));
    for (const NamedPage &page : pages.mid(0, 2)) {
        qint64 seqRec = 0;
        qint64 conRec = 0;
        QList<OcrToken> seqTokens;
        QList<OcrToken> conTokens;
        const auto call = [&page](CorePipeline *p, qint64 *rec, QList<OcrToken> *tokens) {
            QList<qint64> recs;
            const qint64 wall = medianOf(kCallRounds, [&] {
                QElapsedTimer timer;
                timer.start();
                qint64 r = 0;
                *tokens = p->recognize(page.image, &r);
                recs << r;
                return timer.nsecsElapsed();
            });
            *rec = median(recs);
            return wall;
        };
        const qint64 seqWall = call(&sequential, &seqRec, &seqTokens);
        const qint64 conWall = call(&concurrent, &conRec, &conTokens);
        std::printf("  %-18s call %7.1f -> %7.1f ms (%.2fx faster), recognition %7.1f -> %7.1f ms, "
                    "%lld tokens, %s\n",
                    page.name, ms(seqWall), ms(conWall), double(seqWall) / double(conWall), ms(seqRec), ms(conRec),
                    qlonglong(conTokens.size()), sameTokens(seqTokens, conTokens) ? "same tokens" : "TOKENS DIFFER");
    }
}

qint64 timedCall(OcrProviderPlugin *ocr, const QImage &image)
{
    QList<OcrToken> tokens;
    QString error;
    QElapsedTimer timer;
    timer.start();
    if (!ocr->recognize(image, &tokens, &error))
        qFatal("recognize failed: %s", qPrintable(error));
    return timer.nsecsElapsed();
}

void benchPluginCalls(const QList<NamedPage> &pages, const QString &cacheHome)
{
    QPluginLoader loader(QDir(QStringLiteral(KELO_PANE_BENCH_PLUGIN_DIR)).filePath(u"kelo-pane-ocr-rapid"_s));
    const auto fresh = [&loader] {
        delete loader.instance();
        auto *ocr = qobject_cast<OcrProviderPlugin *>(loader.instance());
        if (!ocr)
            qFatal("cannot load the OCR plugin: %s", qPrintable(loader.errorString()));
        return ocr;
    };
    const QImage &blank = pages.last().image;
    std::printf("\nplugin calls (the plugin as the host loads it)\n");
    // A blank page costs next to nothing beyond the loading.
    OcrProviderPlugin *loaded = fresh();
    timedCall(loaded, blank);
    const qint64 blankCall = medianOf(kCallRounds, [&] { return timedCall(loaded, blank); });
    const auto firstCall = [&](bool cached, int64_t *sessions) {
        if (!cached)
            QDir(cacheHome).removeRecursively();
        OcrProviderPlugin *ocr = fresh();
        const int64_t before = ort_call_timer::createSessionNanoseconds();
        const qint64 wall = timedCall(ocr, blank) - blankCall;
        *sessions = ort_call_timer::createSessionNanoseconds() - before;
        return wall;
    };
    int64_t coldSessions = 0;
    int64_t warmSessions = 0;
    const qint64 cold = firstCall(false, &coldSessions);
    firstCall(true, &warmSessions);
    const qint64 warm = medianOf(kCallRounds, [&] { return firstCall(true, &warmSessions); });
    std::printf("  first call's model loading %7.1f ms from the optimised models cached (sessions %.1f ms "
                "summed, created at once)\n",
                ms(warm), ms(warmSessions));
    std::printf("  first call's model loading %7.1f ms without a cache, writing it (sessions %.1f ms)\n", ms(cold),
                ms(coldSessions));
    for (const NamedPage &page : pages.mid(0, 2)) {
        OcrProviderPlugin *ocr = fresh();
        timedCall(ocr, page.image);
        const qint64 call = medianOf(kCallRounds, [&] { return timedCall(ocr, page.image); });
        std::printf("  %-18s call (median of %d) %7.1f ms\n", page.name, kCallRounds, ms(call));
    }
    delete loader.instance();
}

} // namespace

void benchRecognizeCalls(const QStringList &lines, const QString &cacheHome)
{
    const QList<NamedPage> pages = benchPages(lines);
    benchLoopAgainstPool(pages);
    benchPluginCalls(pages, cacheHome);
}
