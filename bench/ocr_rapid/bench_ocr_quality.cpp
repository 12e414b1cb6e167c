// Character accuracy of the OCR plugin per page family, beside the page
// pipeline as first built and tesseract on the same pages in the same run,
// with the plugin's and tesseract's time per page; then the full-HD 30-line
// page through the pipeline as first built and as it is now, on the same models.
#include "bench_support.h"
#include "page_families.h"
#include "plugin/provider_interfaces.h"
#include "rapid_det_model.h"
#include "rapid_page_layout.h"
#include "rapid_page_pipeline.h"
#include "rapid_rec_model.h"
#include "rendered_page.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMap>
#include <QPluginLoader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

using kelopane::plugin::OcrProviderPlugin;
using kelopane::plugin::OcrToken;
using namespace kelopane::ocr_rapid;
using kelopane::testing::pixelFont;
using kelopane::testing::screenPage;

using bench_support::medianMs;
using bench_support::speedPageLines;

namespace {

const QString kModelDir = QStringLiteral(KELO_PANE_TEST_MODEL_DIR);
constexpr int kSpeedRounds = 5;

QString withoutWhitespace(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (!c.isSpace())
            out += c;
    }
    return out;
}

qsizetype editDistance(const QString &a, const QString &b)
{
    std::vector<qsizetype> previous(size_t(b.size()) + 1), current(size_t(b.size()) + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[size_t(j)] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype substitution = previous[size_t(j - 1)] + (a.at(i - 1) == b.at(j - 1) ? 0 : 1);
            current[size_t(j)] = std::min({substitution, previous[size_t(j)] + 1, current[size_t(j - 1)] + 1});
        }
        std::swap(previous, current);
    }
    return previous[size_t(b.size())];
}

struct Score
{
    qsizetype edits = 0;
    qsizetype length = 0;
};

// Against the page's best-matching reading: rows, or columns where it has them.
Score score(const page_families::Page &page, const QString &read)
{
    const QString hypothesis = withoutWhitespace(read);
    Score best;
    for (const QStringList &reference : {page.lines, page.columnOrder}) {
        if (reference.isEmpty())
            continue;
        const QString truth = withoutWhitespace(reference.join(QLatin1Char(' ')));
        const Score s{std::min(editDistance(truth, hypothesis), truth.size()), truth.size()};
        if (best.length == 0 || s.edits < best.edits)
            best = s;
    }
    return best;
}

struct EngineFigures
{
    Score total;
    qint64 nanoseconds = 0;
    int pages = 0;

    void add(const Score &s, qint64 ns)
    {
        total.edits += s.edits;
        total.length += s.length;
        nanoseconds += ns;
        ++pages;
    }
    double accuracy() const { return total.length ? 1.0 - double(total.edits) / double(total.length) : 0.0; }
    double msPerPage() const { return pages ? double(nanoseconds) / 1e6 / pages : 0.0; }
};

struct FamilyFigures
{
    EngineFigures plugin;
    EngineFigures firstBuilt;
    EngineFigures tesseract;
};

struct Models
{
    RapidDetModel detector;
    RapidRecModel recognizer;
};

QString tokenText(const QList<OcrToken> &tokens)
{
    QStringList words;
    for (const OcrToken &t : tokens)
        words << t.text;
    return words.join(QLatin1Char(' '));
}

bool readWithPlugin(OcrProviderPlugin *ocr, const QImage &image, QString *text, qint64 *ns)
{
    QList<OcrToken> tokens;
    QString error;
    QElapsedTimer timer;
    timer.start();
    const bool ok = ocr->recognize(image, &tokens, &error);
    *ns = timer.nsecsElapsed();
    if (!ok)
        std::fprintf(stderr, "recognize failed: %s\n", qPrintable(error));
    *text = tokenText(tokens);
    return ok;
}

// One tesseract process per page, as a user runs it, timed as a whole.
bool readWithTesseract(const QString &program, const QImage &image, const QString &path, QString *text, qint64 *ns)
{
    if (!image.save(path))
        return false;
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, {path, u"stdout"_s, u"-l"_s, u"eng"_s});
    const bool ok = process.waitForFinished(300000) && process.exitCode() == 0;
    *ns = timer.nsecsElapsed();
    *text = QString::fromUtf8(process.readAllStandardOutput());
    return ok;
}

// The pipeline as first built: one detection pass, the plain boxes as crops.
void firstBuiltPipeline(RapidDetModel *detector, RapidRecModel *recognizer, const QImage &page,
                        QList<OcrToken> *tokens)
{
    tokens->clear();
    QList<QRect> boxes;
    if (!detector->detect(page, &boxes, nullptr) || boxes.isEmpty())
        return;
    const auto recognizeBox = [&](const QRect &box, RapidRecResult *rec, QString *error) {
        return recognizer->recognize(page.copy(box), rec, error);
    };
    assembleRapidTokens(orderRapidBoxes(boxes), recognizeBox, tokens, nullptr);
}

void currentPipeline(RapidDetModel *detector, RapidRecModel *recognizer, const QImage &page,
                     QList<OcrToken> *tokens)
{
    tokens->clear();
    RapidPageLayout layout;
    if (!detectRapidPageLayout(detector, page, &layout, nullptr) || layout.lines.isEmpty())
        return;
    const auto recognizeBox = [&](const QRect &box, RapidRecResult *rec, QString *error) {
        return recognizer->recognize(rapidLineCrop(layout, box), rec, error);
    };
    assembleRapidTokens(orderRapidBoxes(layout.readingBoxes), recognizeBox, tokens, nullptr);
    mapRapidTokensToImage(layout, tokens);
}

// With show, the text each engine read is printed for the pages of families containing it.
void qualityTable(OcrProviderPlugin *ocr, Models *models, const QString &show)
{
    const QString tesseract = QStandardPaths::findExecutable(u"tesseract"_s);
    QTemporaryDir dir;
    QList<QString> order;
    QMap<QString, FamilyFigures> families;
    for (const page_families::Page &page : page_families::benchmarkPages()) {
        if (!families.contains(page.family))
            order << page.family;
        FamilyFigures &figures = families[page.family];
        QString text;
        qint64 ns = 0;
        readWithPlugin(ocr, page.image, &text, &ns);
        figures.plugin.add(score(page, text), ns);
        {
            QList<OcrToken> tokens;
            QElapsedTimer timer;
            timer.start();
            firstBuiltPipeline(&models->detector, &models->recognizer,
                               page.image.convertToFormat(QImage::Format_ARGB32), &tokens);
            figures.firstBuilt.add(score(page, tokenText(tokens)), timer.nsecsElapsed());
        }
        const bool shown = !show.isEmpty() && page.family.contains(show);
        if (shown)
            std::printf("%s, %s:\n  rapid-onnx: %s\n", qPrintable(page.family), qPrintable(page.name), qPrintable(text));
        if (!tesseract.isEmpty() && readWithTesseract(tesseract, page.image, dir.filePath(u"page.png"_s), &text, &ns)) {
            figures.tesseract.add(score(page, text), ns);
            if (shown)
                std::printf("  tesseract: %s\n", qPrintable(text.simplified()));
        }
    }

    std::printf("\ncharacter accuracy (1 - edit distance / length, whitespace ignored) and time per page\n");
    std::printf("%-26s %5s  %10s %11s %9s  %13s %17s  %s\n", "family", "pages", "rapid-onnx", "first built",
                "tesseract", "rapid ms/page", "tesseract ms/page", "rapid-onnx vs tesseract");
    for (const QString &family : std::as_const(order)) {
        const FamilyFigures &f = families[family];
        const bool peer = f.tesseract.pages > 0;
        std::printf("%-26s %5d  %10.4f %11.4f %9s  %13.0f %17s  %s\n", qPrintable(family), f.plugin.pages,
                    f.plugin.accuracy(), f.firstBuilt.accuracy(),
                    peer ? qPrintable(QString::number(f.tesseract.accuracy(), 'f', 4)) : "n/a",
                    f.plugin.msPerPage(), peer ? qPrintable(QString::number(f.tesseract.msPerPage(), 'f', 0)) : "n/a",
                    !peer ? "" : f.plugin.accuracy() >= f.tesseract.accuracy() ? "at least as good" : "below");
    }
    if (tesseract.isEmpty())
        std::printf("tesseract not found: no comparison\n");
}

void speedComparison(Models *models)
{
    RapidDetModel &detector = models->detector;
    RapidRecModel &recognizer = models->recognizer;
    const QStringList lines = speedPageLines();
    const QImage page
        = screenPage(QSize(1920, 1080), lines, pixelFont(u"DejaVu Sans"_s, 22), QPoint(48, 18), 35)
              .image.convertToFormat(QImage::Format_ARGB32);

    using Pipeline = std::function<void(RapidDetModel *, RapidRecModel *, const QImage &, QList<OcrToken> *)>;
    const Pipeline pipelines[2] = {firstBuiltPipeline, currentPipeline};
    QList<qint64> times[2];
    QString texts[2];
    for (int round = 0; round < kSpeedRounds; ++round) {
        for (int p = 0; p < 2; ++p) {
            QList<OcrToken> tokens;
            QElapsedTimer timer;
            timer.start();
            pipelines[p](&detector, &recognizer, page, &tokens);
            times[p] << timer.nsecsElapsed();
            texts[p] = tokenText(tokens);
        }
    }
    const double before = medianMs(times[0]);
    const double after = medianMs(times[1]);
    const QString truth = lines.join(QLatin1Char(' '));
    const auto accuracy = [&](const QString &text) {
        const QString t = withoutWhitespace(truth);
        return 1.0 - double(editDistance(t, withoutWhitespace(text))) / double(t.size());
    };
    std::printf("\nfull-HD page, 30 lines, median of %d calls each, alternating:\n", kSpeedRounds);
    std::printf("  first-built pipeline %8.1f ms   accuracy %.3f\n", before, accuracy(texts[0]));
    std::printf("  current pipeline     %8.1f ms   accuracy %.3f\n", after, accuracy(texts[1]));
    std::printf("  ratio current / first-built %.2f\n", after / before);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    qputenv("KELO_PANE_OCR_MODEL_DIR", kModelDir.toLocal8Bit());
    for (const char *name : {"KELO_PANE_RAPID_DET_MODEL", "KELO_PANE_RAPID_REC_MODEL", "KELO_PANE_RAPID_REC_DICT"})
        qunsetenv(name);
    // --plugins DIR reads with another build's plugin, to compare.
    const QStringList args = app.arguments();
    const qsizetype pluginsAt = args.indexOf(u"--plugins"_s);
    const QString pluginDir = pluginsAt > 0 ? args.value(pluginsAt + 1) : QStringLiteral(KELO_PANE_BENCH_PLUGIN_DIR);
    QPluginLoader loader(QDir(pluginDir).filePath(u"kelo-pane-ocr-rapid"_s));
    auto *ocr = qobject_cast<OcrProviderPlugin *>(loader.instance());
    if (!ocr)
        qFatal("cannot load the OCR plugin: %s", qPrintable(loader.errorString()));

    std::printf("bench-ocr-quality: the machine may be shared; figures are from this one run\n");
    QString text;
    qint64 ns = 0;
    readWithPlugin(ocr, QImage(64, 64, QImage::Format_RGB32), &text, &ns); // loads the models

    // The first-built pipeline and the speed comparison run on models of their own.
    Models models;
    QString error;
    if (!models.detector.load(kModelDir + u"/ch_PP-OCRv4_det_infer.onnx"_s, &error)
        || !models.recognizer.load(kModelDir + u"/ch_PP-OCRv4_rec_infer.onnx"_s, kModelDir + u"/ppocr_keys_v1.txt"_s,
                                   &error))
        qFatal("%s", qPrintable(error));

    const qsizetype showAt = args.indexOf(u"--show"_s);
    if (!args.contains(u"--speed-only"_s))
        qualityTable(ocr, &models, showAt > 0 ? args.value(showAt + 1) : QString());
    if (!args.contains(u"--quality-only"_s))
        speedComparison(&models);
    return 0;
}
