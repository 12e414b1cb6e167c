// Character accuracy and words as printed of the OCR plugin per page family,
// beside the page pipeline as first built and tesseract on the same pages in
// the same run, with the plugin's and tesseract's time per page; the same for
// the real screens of the shared corpus when it is there; then the full-HD
// 30-line page through the pipeline as first built and as it is now, on the
// same models.
#include "bench_support.h"
#include "ocr_lines.h"
#include "page_families.h"
#include "plugin/provider_interfaces.h"
#include "rapid_det_model.h"
#include "rapid_page_layout.h"
#include "rapid_page_pipeline.h"
#include "rapid_rec_model.h"
#include "rendered_page.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <QPluginLoader>
#include <QProcess>
#include <QRegularExpression>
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
// Share of the narrower box two tokens of a line overlap by when the same ink
// was read into both. Boxes of a tilted line, mapped back into the image,
// overlap their neighbours by up to their height times the sine of the tilt:
// a comma's box of a line turned by 10 degrees, by half its width.
constexpr double kReadTwiceShare = 0.6;

QString withoutWhitespace(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (!c.isSpace())
            out += c;
    }
    return out;
}

template<typename Sequence>
qsizetype editDistanceOf(const Sequence &a, const Sequence &b)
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

qsizetype editDistance(const QString &a, const QString &b)
{
    return editDistanceOf(a, b);
}

// Words as a user pastes them: split at whitespace, a word run together with
// its neighbour or split in two counts as wrong. List bullets, which no
// engine reads, are left out of the truth.
QStringList printedWords(const QString &text)
{
    QStringList words = text.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
    words.removeAll(u"•"_s);
    return words;
}

Score wordScore(const QString &truth, const QString &read)
{
    const QStringList expected = printedWords(truth);
    const qsizetype edits = editDistanceOf(expected, printedWords(read));
    return {std::min(edits, expected.size()), expected.size()};
}

Score characterScore(const QString &truth, const QString &read)
{
    const QString expected = withoutWhitespace(truth);
    return {std::min(editDistance(expected, withoutWhitespace(read)), expected.size()), expected.size()};
}

// Characters and words, each against the page's best-matching reading: rows,
// or columns where it has them.
struct PageScore
{
    Score characters;
    Score words;
};

PageScore score(const page_families::Page &page, const QString &read)
{
    PageScore best;
    for (const QStringList &reference : {page.lines, page.columnOrder}) {
        if (reference.isEmpty())
            continue;
        const QString truth = reference.join(QLatin1Char('\n'));
        const Score c = characterScore(truth, read);
        if (best.characters.length == 0 || c.edits < best.characters.edits)
            best.characters = c;
        const Score w = wordScore(truth, read);
        if (best.words.length == 0 || w.edits < best.words.edits)
            best.words = w;
    }
    return best;
}

double accuracyOf(const Score &s)
{
    return s.length ? 1.0 - double(s.edits) / double(s.length) : 0.0;
}

struct EngineFigures
{
    Score characters;
    Score words;
    qint64 nanoseconds = 0;
    int pages = 0;

    void add(const PageScore &s, qint64 ns)
    {
        characters.edits += s.characters.edits;
        characters.length += s.characters.length;
        words.edits += s.words.edits;
        words.length += s.words.length;
        nanoseconds += ns;
        ++pages;
    }
    double accuracy() const { return accuracyOf(characters); }
    double wordAccuracy() const { return accuracyOf(words); }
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

// The text as `ocr --text` prints it: one line per text line.
QString tokenText(const QList<OcrToken> &tokens)
{
    QStringList lines;
    for (const kelopane::plugin::TranslateSegment &line : kelopane::host::ocrLineSegments(tokens))
        lines << line.text;
    return lines.join(QLatin1Char('\n'));
}

// Most of the narrower of two neighbouring tokens lies inside the other's
// box: the same ink was read twice, typically the end of a word once more.
bool readTwice(const OcrToken &earlier, const OcrToken &later)
{
    const QRectF &a = earlier.boundingBox;
    const QRectF &b = later.boundingBox;
    const double overlap = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
    return overlap > kReadTwiceShare * std::min(a.width(), b.width());
}

// Tokens no user should see: full-width Latin letters or digits, and tokens
// whose box starts inside the box before it on its line (ink read twice).
struct TokenFaults
{
    int fullWidth = 0;
    int doubled = 0;
    int pagesWithFullWidth = 0;
    int pagesWithDoubled = 0;

    void add(const QList<OcrToken> &tokens)
    {
        int wide = 0;
        int twice = 0;
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            const OcrToken &t = tokens.at(i);
            for (const QChar c : t.text)
                wide += c.unicode() >= 0xFF10 && c.unicode() <= 0xFF5A && c.isLetterOrNumber() ? 1 : 0;
            if (i > 0 && tokens.at(i - 1).lineIndex == t.lineIndex && readTwice(tokens.at(i - 1), t))
                ++twice;
        }
        fullWidth += wide;
        doubled += twice;
        pagesWithFullWidth += wide > 0 ? 1 : 0;
        pagesWithDoubled += twice > 0 ? 1 : 0;
    }
    void print(const char *where) const
    {
        std::printf("%s: %d full-width Latin letters or digits on %d pages, %d tokens read over the token "
                    "before on %d pages\n",
                    where, fullWidth, pagesWithFullWidth, doubled, pagesWithDoubled);
    }
};

bool readWithPlugin(OcrProviderPlugin *ocr, const QImage &image, QString *text, qint64 *ns,
                    TokenFaults *faults = nullptr)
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
    if (faults)
        faults->add(tokens);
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

void printFamilyRow(const QString &family, const FamilyFigures &f)
{
    const bool peer = f.tesseract.pages > 0;
    const auto figure = [peer](double value, int decimals) {
        return peer ? QString::number(value, 'f', decimals) : u"n/a"_s;
    };
    const double ratio = f.tesseract.wordAccuracy() > 0 ? f.plugin.wordAccuracy() / f.tesseract.wordAccuracy() : 0.0;
    std::printf("%-26s %5d  %10.3f %11.3f %9s  %10.3f %9s %6s  %13.0f %17s\n", qPrintable(family), f.plugin.pages,
                f.plugin.accuracy(), f.firstBuilt.accuracy(), qPrintable(figure(f.tesseract.accuracy(), 3)),
                f.plugin.wordAccuracy(), qPrintable(figure(f.tesseract.wordAccuracy(), 3)),
                qPrintable(figure(ratio, 2)), f.plugin.msPerPage(), qPrintable(figure(f.tesseract.msPerPage(), 0)));
}

// With show, the text each engine read is printed for the pages of families containing it.
void qualityTable(OcrProviderPlugin *ocr, Models *models, const QString &show)
{
    const QString tesseract = QStandardPaths::findExecutable(u"tesseract"_s);
    QTemporaryDir dir;
    QList<QString> order;
    QMap<QString, FamilyFigures> families;
    TokenFaults faults;
    for (const page_families::Page &page : page_families::benchmarkPages()) {
        if (!families.contains(page.family))
            order << page.family;
        FamilyFigures &figures = families[page.family];
        QString text;
        qint64 ns = 0;
        readWithPlugin(ocr, page.image, &text, &ns, &faults);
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

    std::printf("\ncharacter accuracy (1 - edit distance / length, whitespace ignored), words as printed\n"
                "(1 - word edit distance / words, split at whitespace) and time per page\n");
    std::printf("%-26s %5s  %10s %11s %9s  %10s %9s %6s  %13s %17s\n", "family", "pages", "rapid-onnx",
                "first built", "tesseract", "rapid word", "tess word", "ratio", "rapid ms/page",
                "tesseract ms/page");
    for (const QString &family : std::as_const(order))
        printFamilyRow(family, families[family]);
    if (tesseract.isEmpty())
        std::printf("tesseract not found: no comparison\n");
    faults.print("page families");
}

// The real screens: NAME.png beside its truth NAME.txt, each read by the
// plugin and by tesseract.
void screensTable(OcrProviderPlugin *ocr, const QString &folder, const QString &show)
{
    const QString tesseract = QStandardPaths::findExecutable(u"tesseract"_s);
    QTemporaryDir dir;
    QStringList names = QDir(folder).entryList({u"*.png"_s}, QDir::Files, QDir::Name);
    std::printf("\nreal screens in %s: characters (whitespace ignored) and words as printed\n", qPrintable(folder));
    std::printf("%-24s %6s  %10s %9s  %10s %9s\n", "screen", "words", "rapid char", "tess char", "rapid word",
                "tess word");
    FamilyFigures all;
    TokenFaults faults;
    for (const QString &name : std::as_const(names)) {
        const QString base = QDir(folder).filePath(name.chopped(4));
        QFile truthFile(base + u".txt"_s);
        if (!truthFile.open(QIODevice::ReadOnly))
            continue;
        const QString truth = QString::fromUtf8(truthFile.readAll());
        const QImage image(base + u".png"_s);
        QString text;
        qint64 ns = 0;
        readWithPlugin(ocr, image, &text, &ns, &faults);
        const PageScore mine{characterScore(truth, text), wordScore(truth, text)};
        all.plugin.add(mine, ns);
        if (!show.isEmpty() && name.contains(show))
            std::printf("%s:\n  rapid-onnx:\n%s\n", qPrintable(name), qPrintable(text));
        PageScore theirs;
        const bool peer = !tesseract.isEmpty()
            && readWithTesseract(tesseract, image, dir.filePath(u"page.png"_s), &text, &ns);
        if (peer) {
            theirs = {characterScore(truth, text), wordScore(truth, text)};
            all.tesseract.add(theirs, ns);
            if (!show.isEmpty() && name.contains(show))
                std::printf("  tesseract:\n%s\n", qPrintable(text));
        }
        const auto figure = [peer](const Score &s) { return peer ? QString::number(accuracyOf(s), 'f', 3) : u"n/a"_s; };
        std::printf("%-24s %6lld  %10.3f %9s  %10.3f %9s\n", qPrintable(name.chopped(4)),
                    qlonglong(mine.words.length), accuracyOf(mine.characters), qPrintable(figure(theirs.characters)),
                    accuracyOf(mine.words), qPrintable(figure(theirs.words)));
    }
    std::printf("%-24s %6lld  %10.3f %9.3f  %10.3f %9.3f\n", "all (pooled)", qlonglong(all.plugin.words.length),
                all.plugin.accuracy(), all.tesseract.accuracy(), all.plugin.wordAccuracy(),
                all.tesseract.wordAccuracy());
    faults.print("real screens");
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
    QPluginLoader loader(QDir(QStringLiteral(KELO_PANE_BENCH_PLUGIN_DIR)).filePath(u"kelo-pane-ocr-rapid"_s));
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

    const QStringList args = app.arguments();
    const qsizetype showAt = args.indexOf(u"--show"_s);
    const QString show = showAt > 0 ? args.value(showAt + 1) : QString();
    if (!args.contains(u"--speed-only"_s) && !args.contains(u"--screens-only"_s))
        qualityTable(ocr, &models, show);
    const QString screens = QStringLiteral(KELO_PANE_BENCH_SCREENS_DIR);
    if (!args.contains(u"--speed-only"_s) && QFileInfo(screens).isDir())
        screensTable(ocr, screens, show);
    if (args.contains(u"--screens-only"_s))
        return 0;
    if (!args.contains(u"--quality-only"_s))
        speedComparison(&models);
    return 0;
}
