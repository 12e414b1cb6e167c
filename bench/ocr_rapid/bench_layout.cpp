// Character accuracy (reading order included) and time per page of the
// layout page families and the rendered documents, read by this plugin and by
// tesseract on the same pages in the same run; the real screens scored by
// words and characters as a user pastes them; per page, the text lines of
// detection's map that end up in no token; and the cost of the block reading
// order step.
#include "bench_support.h"
#include "document_pages.h"
#include "layout_pages.h"
#include "ocr_lines.h"
#include "layout_score.h"
#include "lost_lines.h"
#include "plugin/provider_interfaces.h"
#include "layout/blocks.h"
#include "detect/det_model.h"
#include "layout/rows.h"
#include "recognize/line_pieces.h"
#include "tokens/assembly.h"
#include "recognize/rec_model.h"
#include "rendered_page.h"
#include "tesseract_runner.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPluginLoader>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;
using kelopane::plugin::OcrProviderPlugin;
using kelopane::plugin::OcrToken;
using kelopane::testing::onBaseline;
using kelopane::testing::PageLook;
using kelopane::testing::PageText;
using kelopane::testing::pixelFont;
using kelopane::testing::textPage;
using layout_pages::LayoutPage;

using bench_support::medianMs;
using bench_support::medianStepMs;

namespace {

// The build hands the folder over as a string literal. Main loads the two in-process models from
// it and puts the same path in the plugin's environment, so both sides are pointed at one set of
// models.
const QString kModelDir = QStringLiteral(KELO_PANE_TEST_MODEL_DIR);
// With three rounds the median is the middle time (index 3 / 2 = 1 after sorting), so one slow
// round, such as a first call that still loads models, does not set the figure.
constexpr int kPageRounds = 3;
// The ordering steps work on a list of boxes and are short beside a page read, so they get many
// more rounds than the steps that scan the page image.
constexpr int kOrderRounds = 500;
constexpr int kDividerRounds = 20;

// Words are joined by spaces in token order, without line breaks. That is enough for the "before"
// figures, where whitespace does not count and no word accuracy is printed.
QString tokenText(const QList<OcrToken> &tokens)
{
    QStringList words;
    for (const OcrToken &t : tokens)
        words << t.text;
    return words.join(u' ');
}

// The page pipeline as it read before blocks and pieces: rows across the
// whole page, every crop recognised whole.
struct RowsPipeline
{
    // Main must load both models before read() is called. It also lends this detector to the
    // lost-lines tables and to the block step timings.
    RapidDetModel detector;
    RapidRecModel recognizer;

    // Runs detection, row ordering and recognition in turn. When detection fails the result is an
    // empty string, which is then scored like any other reading.
    QString read(const QImage &image)
    {
        // Converting the page once is enough, as QImage::copy() keeps the format and the crops cut
        // below come out as ARGB32 too.
        const QImage page = image.convertToFormat(QImage::Format_ARGB32);
        QList<QRect> boxes;
        if (!detector.detect(page, &boxes, nullptr))
            return {};
        QList<OcrToken> tokens;
        // The assembly gets the boxes already in row order and calls back for the text of a box,
        // so pixels are cut out at that moment and not for the whole list up front.
        assembleRapidLineTokens(
            orderRapidRows(boxes),
            [&](const QRect &box, RapidRecResult *rec, QString *error) {
                return recognizer.recognize(page.copy(box), rec, error);
            },
            &tokens, nullptr);
        return tokenText(tokens);
    }
};

// The words field is a word accuracy, not a count. A default Reading, zeros throughout, stands in
// for tesseract when it is not installed.
struct Reading
{
    double accuracy = 0.0;
    double ms = 0.0;
    double words = 0.0;
};

// Runs the reader kPageRounds times and scores the text of the last round against the truth. The
// accuracy is computed after the loop, so its cost is in none of the times.
Reading readWith(const std::function<QString()> &read, const QString &expected, qint64 *firstNs = nullptr)
{
    QList<qint64> times;
    QString text;
    for (int i = 0; i < kPageRounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        text = read();
        times << timer.nsecsElapsed();
    }
    // The first round can be asked for on its own, as it may carry work that later rounds no
    // longer do. It is taken from the unsorted list; medianMs sorts a copy.
    if (firstNs)
        *firstNs = times.first();
    // The values fill Reading by position: character accuracy, milliseconds, word accuracy.
    // Reordering the fields of the struct would swap figures without a compile error, as they
    // share one type.
    return {characterAccuracy(expected, text), medianMs(times), wordAccuracy(expected, text)};
}

// The last column divides the plugin's time by tesseract's: 120 ms against 240 ms prints 0.50. A
// tesseract time of 0, as when it is missing, prints 0.00 and avoids the division.
void printRow(const QString &family, const Reading &before, const Reading &now, const Reading &tesseract)
{
    std::printf("%-28s %7.3f %7.3f %10.3f %9.3f %10.3f %9.1f %8.1f %8.1f %7.2f\n", qPrintable(family),
                before.accuracy, now.accuracy, tesseract.accuracy, now.words, tesseract.words, before.ms, now.ms,
                tesseract.ms, tesseract.ms > 0 ? now.ms / tesseract.ms : 0.0);
}

// The rows of a light page that hold dark ink, with a margin like a detected box's.
QImage lineCrop(const QImage &page, int margin)
{
    // Starting values outside the page let the first dark row set both ends, and leave bottom at
    // -1 when no row is dark.
    int top = page.height();
    int bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            // One pixel darker than middle gray marks the row as ink, so the scan can leave the
            // row there and go on to the next.
            if (qGray(page.pixel(x, y)) < 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                break;
            }
        }
    }
    // A page without dark ink has no line to cut out and comes back whole, in the format it had.
    if (bottom < 0)
        return page;
    // Ink in rows 40 to 59 with a margin of 6 gives a start of 34 and a height of 20 + 12 = 32, so
    // rows 34 to 65. The full page width is kept.
    return page.copy(0, std::max(0, top - margin), page.width(), bottom - top + 1 + 2 * margin)
        .convertToFormat(QImage::Format_ARGB32);
}

// Goes through readWith() like the other readers, so tesseract gets the same number of rounds and
// the same scoring. A failed run is reported on stderr and whatever text it returned is still
// scored.
Reading tesseractReading(const QImage &image, const QString &expected)
{
    QString text;
    const Reading r = readWith(
        [&] {
            const TesseractRun run = runTesseract(image);
            if (!run.ok)
                std::fprintf(stderr, "tesseract failed: %s\n", qPrintable(run.error));
            return run.text;
        },
        expected);
    return r;
}

// A 1920x1080 screen of 60 lines: a headline, three columns of 19 lines and a footer.
QImage sixtyLinePage()
{
    const PageLook look{Qt::white, QColor(0x1c, 0x1c, 0x22), QImage::Format_ARGB32};
    const QFont font = pixelFont(u"DejaVu Sans"_s, 18);
    const QString prose = u"the morning train brings visitors from the coast to see"_s;
    // The headline goes in first and the footer last, with the columns between them one after the
    // other. The columns start at x 60, 680 and 1300, and their baselines run from 130 to 958.
    QList<PageText> texts{
        onBaseline(u"Harbour Festival Draws Record Crowds to the Old Town"_s, QPoint(60, 60), font)};
    for (int column = 0; column < 3; ++column) {
        for (int line = 0; line < 19; ++line)
            texts << onBaseline(prose + u" %1"_s.arg(line), QPoint(60 + column * 620, 130 + line * 46),
                                font);
    }
    texts << onBaseline(u"Page 4 of 12, printed on 22 December"_s, QPoint(60, 1040), font);
    QImage page = textPage(QSize(1920, 1080), texts, font, look);
    QPainter painter(&page);
    painter.setPen(look.ink);
    // The two rules stand 20 pixels left of the second and third column (680 - 20 and 1300 - 20),
    // so the page has vertical lines for the rule scan to find.
    painter.drawLine(660, 100, 660, 1000);
    painter.drawLine(1280, 100, 1280, 1000);
    return page;
}

// A 300-dpi letter page of 400 lines: four columns of 100 lines.
QImage fourHundredLinePage()
{
    const PageLook look{Qt::white, Qt::black, QImage::Format_ARGB32};
    const QFont font = pixelFont(u"DejaVu Serif"_s, 20);
    const QString prose = u"the functions talk to each other over web"_s;
    // Four columns at x 120, 710, 1300 and 1890 take 100 lines each, 30 pixels apart, with the
    // last baseline at 3120 on a page 3300 high. No rules are drawn between them.
    QList<PageText> texts;
    for (int column = 0; column < 4; ++column) {
        for (int line = 0; line < 100; ++line)
            texts << onBaseline(prose + u" %1"_s.arg(line), QPoint(120 + column * 590, 150 + line * 30), font);
    }
    return textPage(QSize(2550, 3300), texts, font, look);
}

// The block step as the page pipeline runs it: the boxes, less those of rules
// and marked where they are specks, split into blocks and numbered lines.
void benchBlockStep(RapidDetModel *detector, const QString &name, const QImage &page)
{
    // Detection runs once and is not timed. The boxes it finds are the common input of the steps
    // measured below, each of which is timed on its own.
    QList<QRect> boxes;
    if (!detector->detect(page, &boxes, nullptr))
        return;
    // The top left pixel stands for the paper colour, so a page given here needs a blank corner.
    // Both drawn pages have one.
    const QColor paper = page.pixelColor(0, 0);
    const RapidPageRules rules = findRapidRules(page);
    const QList<QRect> specks = findRapidSpecks(page, paper.rgb(), boxes);
    // Ordering by rows alone is timed on the same boxes as the block step, to show what splitting
    // into blocks adds.
    const double rows = medianStepMs([&] { orderRapidBoxes(boxes); }, kOrderRounds);
    const double lines
        = medianStepMs([&] { orderRapidLines(boxes, rules.dividers, rules.grids, specks); }, kOrderRounds);
    const double scan = medianStepMs([&] { findRapidRules(page); }, kDividerRounds);
    const double marks = medianStepMs(
        [&] {
            // dropRapidRuleBoxes edits the list it is given, so each round starts from a fresh
            // copy. Without it the later rounds would work on a list that is already thinned out.
            QList<QRect> kept = boxes;
            dropRapidRuleBoxes(page, rules.lines, &kept);
            findRapidSpecks(page, paper.rgb(), kept);
        },
        kDividerRounds);
    // The casts to qlonglong match %lld, as the width of qsizetype differs between platforms and
    // printf does not check its arguments.
    std::printf("\nblock step on %s (%lld boxes, %lld rules):\n", qPrintable(name), qlonglong(boxes.size()),
                qlonglong(rules.lines.size()));
    std::printf("  blocks and lines %.3f ms, rows only as before %.3f ms\n", lines, rows);
    std::printf("  rule scan of the page image %.3f ms, rule boxes and specks %.3f ms\n", scan, marks);
}

// The text a user pastes: one line per line number, joined as the host joins it.
QString pastedText(const QList<OcrToken> &tokens)
{
    QStringList lines;
    for (const auto &segment : kelopane::host::ocrLineSegments(tokens))
        lines << segment.text;
    return lines.join(u'\n');
}

// One row of the lost-lines table: detection's map lines of the page, those
// no token holds, and tokens over the token before them.
void printLostRow(const QString &page, RapidDetModel *detector, const QImage &image, const QList<OcrToken> &tokens)
{
    const QList<QRect> mapLines = bench_lost_lines::mapTextLines(detector, image);
    const QList<QRect> lost = bench_lost_lines::lostLines(mapLines, tokens);
    QStringList where;
    // The place of a lost line is written as position and size, so a line at x 12, y 40 that is
    // 300 wide and 18 high reads "12,40 300x18".
    for (const QRect &line : lost)
        where << u"%1,%2 %3x%4"_s.arg(line.x()).arg(line.y()).arg(line.width()).arg(line.height());
    std::printf("%-28s %9lld %5lld %5d  %s\n", qPrintable(page), qlonglong(mapLines.size()), qlonglong(lost.size()),
                bench_lost_lines::tokensOverTheOneBefore(tokens), qPrintable(where.join(u"; "_s)));
}

void printLostHeader(const char *what)
{
    std::printf("\n%s: text lines of detection's full-resolution map, those that end up in no token (lost),\n"
                "and tokens that start inside the token before them on their line (over)\n",
                what);
    std::printf("%-28s %9s %5s %5s  %s\n", "page", "map lines", "lost", "over", "lost lines (x,y wxh)");
}

// The real screens with their truth, by words and by characters, beside tesseract.
void benchScreens(OcrProviderPlugin *ocr, RapidDetModel *detector, bool peer)
{
    const QDir dir(QStringLiteral(KELO_PANE_BENCH_SCREENS_DIR));
    const QStringList truths = dir.entryList({u"*.txt"_s}, QDir::Files, QDir::Name);
    // The truth files decide which screens are read. With none there, a message takes the place of
    // both tables.
    if (truths.isEmpty()) {
        std::printf("\nno real screens at %s\n", qPrintable(dir.path()));
        return;
    }
    std::printf("\nreal screens: word and character accuracy of the pasted text, plugin and tesseract\n");
    std::printf("%-24s %8s %8s %10s %10s\n", "screen", "words", "chars", "tess words", "tess chars");
    struct ScreenReading
    {
        QString name;
        QImage image;
        QList<OcrToken> tokens;
    };
    // Image and tokens of each screen are kept, so the lost-lines table can follow the accuracy
    // table as a whole without recognising the screens again.
    QList<ScreenReading> readings;
    for (const QString &name : truths) {
        QFile file(dir.filePath(name));
        // A truth that cannot be opened leaves its screen out of both tables, since there is
        // nothing to score against.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString expected = QString::fromUtf8(file.readAll());
        const QImage image(dir.filePath(QString(name).replace(u".txt"_s, u".png"_s)));
        QList<OcrToken> tokens;
        ocr->recognize(image, &tokens, nullptr);
        const QString text = pastedText(tokens);
        // Without tesseract its text is empty and is scored as an empty reading, so the columns
        // stay filled with numbers.
        const QString peerText = peer ? runTesseract(image).text : QString();
        std::printf("%-24s %8.3f %8.3f %10.3f %10.3f\n", qPrintable(name.chopped(4)), wordAccuracy(expected, text),
                    characterAccuracy(expected, text), wordAccuracy(expected, peerText),
                    characterAccuracy(expected, peerText));
        readings << ScreenReading{name.chopped(4), image, tokens};
    }
    printLostHeader("real screens");
    for (const ScreenReading &r : std::as_const(readings))
        printLostRow(r.name, detector, r.image, r.tokens);
}

} // namespace

int main(int argc, char **argv)
{
    // Drawing text into the pages needs the font system, which is there once a QGuiApplication
    // exists. The arguments are read through it as well.
    QGuiApplication app(argc, argv);
    // --plugins DIR reads with another build's plugin, to compare.
    const QStringList args = app.arguments();
    // Index 0 is the program's own name, so an option counts from 1 on. When --plugins comes last,
    // value() returns an empty string instead of reading past the list.
    const qsizetype pluginsAt = args.indexOf(u"--plugins"_s);
    const QString pluginDir = pluginsAt > 0 ? args.value(pluginsAt + 1) : QStringLiteral(KELO_PANE_BENCH_PLUGIN_DIR);
    QPluginLoader loader(QDir(pluginDir).filePath(u"kelo-pane-ocr-rapid"_s));
    // Set before instance() creates the plugin, so the folder is in the environment however early
    // the plugin looks for it.
    qputenv("KELO_PANE_OCR_MODEL_DIR", kModelDir.toLocal8Bit());
    auto *ocr = qobject_cast<OcrProviderPlugin *>(loader.instance());
    RowsPipeline rows;
    // The conditions run from left to right: the models are tried once the plugin has been cast to
    // the OCR interface, and the first failure ends the program with 1.
    if (!ocr || !rows.detector.load(kModelDir + u"/ch_PP-OCRv4_det_infer.onnx"_s, nullptr)
        || !rows.recognizer.load(kModelDir + u"/ch_PP-OCRv4_rec_infer.onnx"_s, kModelDir + u"/ppocr_keys_v1.txt"_s, nullptr)) {
        std::fprintf(stderr, "bench-ocr-layout: cannot load the plugin or the models: %s\n",
                     qPrintable(loader.errorString()));
        return 1;
    }
    const bool peer = tesseractAvailable();
    if (!peer)
        std::fprintf(stderr, "bench-ocr-layout: tesseract not found, its columns stay 0\n");

    std::printf("bench-ocr-layout: character accuracy (whitespace ignored, reading order included), ms per page\n");
    std::printf("%-28s %7s %7s %10s %9s %10s %9s %8s %8s %7s\n", "family", "before", "now", "tesseract", "now words",
                "tess words", "before ms", "now ms", "tess ms", "time x");
    // --page TEXT reads only the pages whose family holds TEXT, and no screens.
    const qsizetype pageAt = args.indexOf(u"--page"_s);
    const QString only = pageAt > 0 ? args.value(pageAt + 1) : QString();
    QList<LayoutPage> pages = layout_pages::layoutPages() + layout_pages::documentPages()
        + layout_pages::askewDocumentPages();
    // Without --page the wanted text is empty, and as an empty string is contained in any string,
    // no page is removed.
    pages.removeIf([&only](const LayoutPage &page) { return !page.family.contains(only); });
    // Holds one entry per page in the order of pages. The lost-lines loop further down walks both
    // lists with one index, so a page skipped in between would shift the rest.
    QList<QList<OcrToken>> pageTokens;
    for (const LayoutPage &page : pages) {
        const QString expected = page.lines.join(u'\n');
        const Reading before = readWith([&] { return rows.read(page.image); }, expected);
        // Declared outside the reader so that the tokens of the last round outlive the timing and
        // can be checked for lost lines. The reader clears them first, as its rounds share the
        // list.
        QList<OcrToken> tokens;
        const Reading now = readWith(
            [&] {
                tokens.clear();
                ocr->recognize(page.image, &tokens, nullptr);
                return pastedText(tokens);
            },
            expected);
        pageTokens << tokens;
        const Reading tesseract = peer ? tesseractReading(page.image, expected) : Reading();
        printRow(page.family, before, now, tesseract);

        // On a page of one line the reading order plays no part, so recognition can be compared
        // alone on the cut-out line.
        if (page.lines.size() == 1) {
            // The line cropped as a detected box: recognition alone, whole against in pieces.
            const QImage crop = lineCrop(page.image, 6);
            const auto whole = [&] {
                RapidRecResult rec;
                rows.recognizer.recognize(crop, &rec, nullptr);
                return rec.text;
            };
            // recognizeRapidLine decides on the pieces and calls back with each piece's image. The
            // same loaded model serves both ways, so the difference is in the cutting.
            const auto pieces = [&] {
                RapidRecResult rec;
                recognizeRapidLine(
                    crop, [&](const QImage &piece, RapidRecResult *r) { return rows.recognizer.recognize(piece, r, nullptr); },
                    &rec);
                return rec.text;
            };
            const Reading cropPeer = peer ? tesseractReading(crop, expected) : Reading();
            // The crop row reuses the columns of the page rows: the line read whole stands under
            // "before", the line read in pieces under "now".
            printRow(page.family + u" crop"_s, readWith(whole, expected), readWith(pieces, expected), cropPeer);
        }
    }
    std::printf("before: rows across the page, crops read whole; now: the built plugin; time x: now / tesseract;\n"
                "words: word accuracy of the text as pasted, the plugin's as the host joins it;\n"
                "a crop row reads the line crop by recognition alone, whole (before) or in pieces (now)\n");
    printLostHeader("layout families");
    for (qsizetype i = 0; i < pages.size(); ++i)
        printLostRow(pages.at(i).family, &rows.detector, pages.at(i).image, pageTokens.at(i));
    // A run narrowed with --page ends after its own pages, without the real screens and the block
    // step timings.
    if (!only.isEmpty())
        return 0;
    benchScreens(ocr, &rows.detector, peer);
    // The goal is part of the printed label. Nothing compares the measured time with it, and the
    // exit code stays 0 either way.
    benchBlockStep(&rows.detector, u"a 1920x1080 page of 60 lines (goal at most 2 ms)"_s, sixtyLinePage());
    benchBlockStep(&rows.detector, u"a 300-dpi page of 400 lines (goal at most 20 ms)"_s, fourHundredLinePage());
    return 0;
}
