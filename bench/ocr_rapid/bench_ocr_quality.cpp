// Character accuracy and words as printed of the OCR plugin per page family,
// beside the page pipeline as first built and tesseract on the same pages in
// the same run, with the plugin's and tesseract's time per page and the text
// lines of detection's map that end up in no token; the same for the real
// screens of the shared corpus when it is there; then the full-HD
// 30-line page through the pipeline as first built and as it is now, on the
// same models; then pages read upright and turned by 90, 180 and 270 degrees
// beside tesseract, and the full-HD page read with and without the direction
// classifier. The token family (URLs, paths, times, versions, e-mail
// addresses and more among plain words) is scored per kind as exact strings,
// and the browser-drawn web pages of the corpus as words as printed, both
// beside tesseract. The code family (installed source files drawn with their
// indentation) and the corpus code pages count the indented lines kept, the
// lines read exactly and the words as printed, beside tesseract;
// --code-only runs that table alone.
#include "bench_support.h"
#include "code_pages.h"
#include "layout_score.h"
#include "lost_lines.h"
#include "ocr_lines.h"
#include "page_families.h"
#include "plugin/provider_interfaces.h"
#include "detect/det_model.h"
#include "detect/page_detection.h"
#include "tokens/image_mapping.h"
#include "layout/rows.h"
#include "layout/reading_frame.h"
#include "layout/line_crop.h"
#include "tokens/assembly.h"
#include "recognize/rec_model.h"
#include "rendered_page.h"
#include "token_pages.h"
#include "european_pages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
using kelopane::testing::stackedLines;
using kelopane::testing::textPage;
using kelopane::testing::turnedPage;

using bench_support::medianMs;
using bench_support::speedPageLines;

namespace {

// Main exports this folder to the plugin and loads the in-process models from it.
// UprightOnlyPlugin links its reduced set of models from here as well.
const QString kModelDir = QStringLiteral(KELO_PANE_TEST_MODEL_DIR);
// Each of the two pipelines is run this often on one page, and the median of five is the third
// time in order.
constexpr int kSpeedRounds = 5;
// The classifier's cost is a few percent of a page: more rounds to see it.
constexpr int kClassifierRounds = 11;
// Used per page when the classifier's cost is summed over the orientation pages, so each page is
// read ten times there, five with each plugin.
constexpr int kPageRounds = 5;
// Share of the narrower box two tokens of a line overlap by when the same ink
// was read into both, measured with the line turned level, as the boxes of a
// tilted line come as the upright rectangles around their turned ones.
constexpr double kReadTwiceShare = 0.6;

// Edits and length are kept apart so that pages can be pooled by adding them. The functions that
// make a score cap the edits at the length, which keeps the accuracy between 0 and 1.
struct Score
{
    qsizetype edits = 0;
    qsizetype length = 0;
};

// Words as a user pastes them: split at whitespace, a word run together with
// its neighbour or split in two counts as wrong. List bullets, which no
// engine reads, are left out of the truth.
QStringList printedWords(const QString &text)
{
    // Truth and reading both pass through here, so a bullet an engine does read costs it nothing
    // either. A bullet stuck to its word, as in "•item", is a different word and stays.
    QStringList words = text.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
    words.removeAll(u"•"_s);
    return words;
}

// A reading with many extra words can need more edits than the truth has words: 25 edits on 10
// words count as 10, an accuracy of 0 and not a negative one that would drag down the pooled
// figure.
Score wordScore(const QString &truth, const QString &read)
{
    const QStringList expected = printedWords(truth);
    const qsizetype edits = wordEdits(expected, printedWords(read));
    return {std::min(edits, expected.size()), expected.size()};
}

// The web pages' list discs are drawn, not text: a lone disc-like token the
// truth does not hold is no word of the page.
QString withoutLoneBullets(const QString &truth, const QString &read)
{
    // The list holds the signs an engine may make of a drawn disc. Being static, it is built once
    // and reused for later screens.
    static const QStringList bullets{u"•"_s, u"●"_s, u"·"_s, u"*"_s, u"©"_s, u"°"_s};
    const QStringList truthWords = printedWords(truth);
    QStringList lines = read.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        QStringList words = line.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
        // A sign that the truth holds as a word of its own stays. "•" goes in any case, as
        // printedWords() has already taken it out of the truth.
        words.removeIf([&](const QString &w) { return bullets.contains(w) && !truthWords.contains(w); });
        // Words are joined again with single spaces inside their line, so line breaks survive
        // while wider gaps shrink. The scores are not touched by that, as whitespace does not
        // count in them.
        line = words.join(QLatin1Char(' '));
    }
    return lines.join(QLatin1Char('\n'));
}

Score characterScore(const QString &truth, const QString &read)
{
    // The length is the truth's count of printed characters, the base against which the edits are
    // weighed. The edits are capped at it as in wordScore().
    const qsizetype length = printedCharacters(truth);
    return {std::min(characterEdits(truth, read), length), length};
}

// Characters and words, each against the page's best-matching reading: rows,
// or columns where it has them.
struct PageScore
{
    Score characters;
    Score words;
};

// Characters and words look for their best reference separately, so on one page the characters may
// be scored against the rows and the words against the columns.
PageScore score(const page_families::Page &page, const QString &read)
{
    PageScore best;
    for (const QStringList &reference : {page.lines, page.columnOrder}) {
        // A page without columns leaves its column order empty. Scoring against an empty truth
        // would add a length of 0, so it is passed over.
        if (reference.isEmpty())
            continue;
        const QString truth = reference.join(QLatin1Char('\n'));
        const Score c = characterScore(truth, read);
        // A length of 0 means no reference has been scored yet. After that a later one must be
        // strictly better, so on a tie the row order, which comes first, stays.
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
    // With nothing scored the length is 0 and the accuracy is given as 0, which avoids a division
    // by zero for an engine that read no page.
    return s.length ? 1.0 - double(s.edits) / double(s.length) : 0.0;
}

// Figures are pooled by size. A page with 10 edits on 100 characters and one with none on 900 give
// 1 - 10 / 1000 = 0.990, where the mean of the two pages would be 0.950.
struct EngineFigures
{
    Score characters;
    Score words;
    qint64 nanoseconds = 0;
    int pages = 0;

    // One call stands for one page read, whose time goes into the same total. An engine that did
    // not read the page must not be added, or its page count and mean time would be off.
    void add(const PageScore &s, qint64 ns)
    {
        characters.edits += s.characters.edits;
        characters.length += s.characters.length;
        words.edits += s.words.edits;
        words.length += s.words.length;
        nanoseconds += ns;
        ++pages;
    }
    // Adds the sums and not the finished accuracies, so a total made from families equals one made
    // from their pages directly.
    void merge(const EngineFigures &other)
    {
        characters.edits += other.characters.edits;
        characters.length += other.characters.length;
        words.edits += other.words.edits;
        words.length += other.words.length;
        nanoseconds += other.nanoseconds;
        pages += other.pages;
    }
    double accuracy() const { return accuracyOf(characters); }
    double wordAccuracy() const { return accuracyOf(words); }
    // This is the mean over the pages, not a median: two pages that took 3 seconds together give
    // 1500 ms.
    double msPerPage() const { return pages ? double(nanoseconds) / 1e6 / pages : 0.0; }
};

// A tesseract part with 0 pages tells the printing code that there is no comparison, and its
// columns then show n/a.
struct FamilyFigures
{
    EngineFigures plugin;
    EngineFigures firstBuilt;
    EngineFigures tesseract;
};

// Main owns the one instance and lends it to the tables by pointer. Both models must be loaded
// before the first table runs; the plugin keeps its own models apart from these.
struct Models
{
    RapidDetModel detector;
    RapidRecModel recognizer;
};

// The text as `ocr --text` prints it: one line per text line.
QString tokenText(const QList<OcrToken> &tokens)
{
    // The host's own grouping makes the lines, so the scored text is joined as the program would
    // print it.
    QStringList lines;
    for (const kelopane::plugin::TranslateSegment &line : kelopane::host::ocrLineSegments(tokens))
        lines << line.text;
    return lines.join(QLatin1Char('\n'));
}

// Most of the narrower of two neighbouring tokens lies inside the other's
// box: the same ink was read twice, typically the end of a word once more.
bool readTwice(const OcrToken &earlier, const OcrToken &later)
{
    // The overlap is the smaller right edge less the larger left edge. Boxes from 100 to 160 and
    // 130 to 170 share 30, more than 0.6 x 40 = 24, so they count. Boxes apart give a negative
    // value and do not.
    const QRectF &a = earlier.boundingBox;
    const QRectF &b = later.boundingBox;
    const double overlap = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
    return overlap > kReadTwiceShare * std::min(a.width(), b.width());
}

// Tokens no user should see: full-width Latin letters or digits, and tokens
// whose box starts inside the box before it on its line (ink read twice).
struct TokenFaults
{
    // The first two fields count characters and tokens, the other two pages. They sum over the
    // calls of add(), so one object serves one table.
    int fullWidth = 0;
    int doubled = 0;
    int pagesWithFullWidth = 0;
    int pagesWithDoubled = 0;

    // Must be called once per page, as the page counters rise by at most one per call. The page's
    // own counts are gathered first and added at the end.
    void add(const QList<OcrToken> &tokens)
    {
        int wide = 0;
        int twice = 0;
        // Tokens are grouped by line number, since an overlap between tokens of different lines
        // says nothing about ink read twice.
        QMap<int, QList<OcrToken>> lines;
        for (const OcrToken &t : tokens) {
            // The range runs from the full-width digit 0 to the full-width small z. The
            // letter-or-number test drops the punctuation in between, such as the full-width
            // colon.
            for (const QChar c : t.text)
                wide += c.unicode() >= 0xFF10 && c.unicode() <= 0xFF5A && c.isLetterOrNumber() ? 1 : 0;
            lines[t.lineIndex].append(t);
        }
        for (const QList<OcrToken> &line : std::as_const(lines)) {
            // readTwice() looks at left and right edges alone, so the line is turned level first.
            // On a tilted line the upright boxes of neighbours overlap without any ink being read
            // twice.
            const QList<OcrToken> level = kelopane::host::ocrLevelLine(line);
            // Each token is compared with its left neighbour in the list, starting at the second,
            // so a line of one token adds nothing.
            for (qsizetype i = 1; i < level.size(); ++i)
                twice += readTwice(level.at(i - 1), level.at(i)) ? 1 : 0;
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

// Detection's map lines that end up in no token, and tokens over the token
// before them, page by page; the pages that lose a line are listed.
struct LostLines
{
    int mapLines = 0;
    int lost = 0;
    int over = 0;
    int pagesLosing = 0;
    // One entry per page that loses a line, ready to print: the page's name, how many of its lines
    // are lost, and where they lie.
    QStringList losing;

    // Compares the lines in detection's map with the tokens the plugin returned for the same
    // image. Image and tokens must belong together, as both are matched by position.
    void add(const QString &page, RapidDetModel *detector, const QImage &image, const QList<OcrToken> &tokens)
    {
        const QList<QRect> lines = bench_lost_lines::mapTextLines(detector, image);
        const QList<QRect> lostHere = bench_lost_lines::lostLines(lines, tokens);
        mapLines += int(lines.size());
        lost += int(lostHere.size());
        over += bench_lost_lines::tokensOverTheOneBefore(tokens);
        if (!lostHere.isEmpty()) {
            ++pagesLosing;
            QStringList where;
            for (const QRect &line : lostHere)
                where << u"%1,%2 %3x%4"_s.arg(line.x()).arg(line.y()).arg(line.width()).arg(line.height());
            // A page that loses 2 of 30 lines reads "name: 2 of 30 (...)", with position and size
            // of each lost line between the brackets.
            losing << u"%1: %2 of %3 (%4)"_s.arg(page).arg(lostHere.size()).arg(lines.size()).arg(where.join(u", "_s));
        }
    }
};

// Text and time are written in any case, also when recognition fails. A failure is reported on
// stderr and returned; a caller that ignores it scores the text of whatever tokens came back.
bool readWithPlugin(OcrProviderPlugin *ocr, const QImage &image, QString *text, qint64 *ns,
                    TokenFaults *faults = nullptr, QList<OcrToken> *read = nullptr)
{
    QList<OcrToken> tokens;
    QString error;
    QElapsedTimer timer;
    timer.start();
    // The timer stops right after this call, so building the text and checking the tokens are not
    // part of the plugin's time.
    const bool ok = ocr->recognize(image, &tokens, &error);
    *ns = timer.nsecsElapsed();
    if (!ok)
        std::fprintf(stderr, "recognize failed: %s\n", qPrintable(error));
    *text = tokenText(tokens);
    if (faults)
        faults->add(tokens);
    if (read)
        *read = tokens;
    return ok;
}

// One tesseract process per page, as a user runs it, timed as a whole.
bool readWithTesseract(const QString &program, const QImage &image, const QString &path, QString *text, qint64 *ns,
                       const QString &language = u"eng"_s)
{
    // The image is written before the timer starts. If that fails the function returns with text
    // and time untouched, so they may still hold the plugin's values and must not be scored.
    if (!image.save(path))
        return false;
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    // The word "stdout" in place of an output file makes tesseract write the text to its standard
    // output, from where it is collected below. The language names the pack to load.
    process.start(program, {path, u"stdout"_s, u"-l"_s, language});
    // The wait ends after 300000 ms, five minutes. A program that does not start, does not finish
    // in time or exits with an error gives false, and the callers then add no figures for the
    // page.
    const bool ok = process.waitForFinished(300000) && process.exitCode() == 0;
    *ns = timer.nsecsElapsed();
    *text = QString::fromUtf8(process.readAllStandardOutput());
    return ok;
}

// The pipeline as first built: one detection pass, the plain boxes as crops.
void firstBuiltPipeline(RapidDetModel *detector, RapidRecModel *recognizer, const QImage &page,
                        QList<OcrToken> *tokens)
{
    // The list is emptied before anything can fail, so after a failed detection the caller sees no
    // tokens instead of those of the page before.
    tokens->clear();
    QList<QRect> boxes;
    if (!detector->detect(page, &boxes, nullptr) || boxes.isEmpty())
        return;
    // Each box is cut straight out of the page as an upright rectangle. Here lies the main
    // difference from currentPipeline(), which asks the layout for the crop.
    const auto recognizeBox = [&](const QRect &box, RapidRecResult *rec, QString *error) {
        return recognizer->recognize(page.copy(box), rec, error);
    };
    assembleRapidLineTokens(orderRapidRows(boxes), recognizeBox, tokens, nullptr);
}

void currentPipeline(RapidDetModel *detector, RapidRecModel *recognizer, const QImage &page,
                     QList<OcrToken> *tokens)
{
    // Emptied first for the same reason as in firstBuiltPipeline(). The two share one signature so
    // that speedComparison() can keep them in an array.
    tokens->clear();
    RapidPageLayout layout;
    if (!detectRapidPageLayout(detector, page, &layout, nullptr) || layout.lines.isEmpty())
        return;
    // Fills the reading boxes from the layout, so it has to run after the layout is detected and
    // before the rows are ordered by those boxes.
    setRapidReadingBoxes(&layout);
    const auto recognizeBox = [&](const QRect &box, RapidRecResult *rec, QString *error) {
        // The box belongs to the reading frame and not to the page, so the pixels come through the
        // layout, which knows how the two relate.
        return recognizer->recognize(rapidLineCrop(layout, box), rec, error);
    };
    assembleRapidLineTokens(orderRapidRows(layout.readingBoxes), recognizeBox, tokens, nullptr);
    // Comes last: until here the tokens carry boxes of the reading frame, and this step moves them
    // to their places in the image.
    mapRapidTokensToImage(layout, tokens);
}

void printFamilyRow(const QString &family, const FamilyFigures &f)
{
    const bool peer = f.tesseract.pages > 0;
    // Figures of tesseract go through a string so that one column can hold either a number or n/a,
    // whatever number of decimals it needs.
    const auto figure = [peer](double value, int decimals) {
        return peer ? QString::number(value, 'f', decimals) : u"n/a"_s;
    };
    // Where tesseract reads no word the ratio has no value; three decimals
    // keep 0.997 against 1.000 from showing as 1.00.
    const bool ratioKnown = peer && f.tesseract.wordAccuracy() > 0;
    // The ratio compares word accuracies, plugin over tesseract: 0.98 against 0.97 gives 1.010, so
    // a value above 1 means the plugin reads more words as printed.
    const QString ratio = ratioKnown ? QString::number(f.plugin.wordAccuracy() / f.tesseract.wordAccuracy(), 'f', 3)
                                     : u"n/a"_s;
    std::printf("%-26s %5d  %10.3f %11.3f %9s  %10.3f %9s %6s  %13.0f %17s\n", qPrintable(family), f.plugin.pages,
                f.plugin.accuracy(), f.firstBuilt.accuracy(), qPrintable(figure(f.tesseract.accuracy(), 3)),
                f.plugin.wordAccuracy(), qPrintable(figure(f.tesseract.wordAccuracy(), 3)),
                qPrintable(ratio), f.plugin.msPerPage(), qPrintable(figure(f.tesseract.msPerPage(), 0)));
}

// The order comes as a list of its own because a QMap runs through its keys sorted, while the
// table shows families in the order they first appeared.
void printLostLines(const QList<QString> &order, const QMap<QString, LostLines> &lostLines)
{
    std::printf("\ntext lines of detection's full-resolution map that end up in no token (lost), and tokens\n"
                "that start inside the token before them on their line (over)\n");
    std::printf("%-26s %9s %5s %5s %13s  %s\n", "family", "map lines", "lost", "over", "pages losing",
                "lost per page");
    for (const QString &family : order) {
        const LostLines &l = lostLines[family];
        std::printf("%-26s %9d %5d %5d %13d  %s\n", qPrintable(family), l.mapLines, l.lost, l.over, l.pagesLosing,
                    qPrintable(l.losing.join(u"; "_s)));
    }
}

// With show, the text each engine read is printed for the pages of families containing it.
void qualityTable(OcrProviderPlugin *ocr, Models *models, const QString &show)
{
    // findExecutable() returns an empty string when the program is not on the PATH, and that
    // string also serves as the flag for leaving out the comparison.
    const QString tesseract = QStandardPaths::findExecutable(u"tesseract"_s);
    QTemporaryDir dir;
    QList<QString> order;
    QMap<QString, FamilyFigures> families;
    QMap<QString, LostLines> lostLines;
    TokenFaults faults;
    for (const page_families::Page &page : page_families::benchmarkPages()) {
        // This check has to come before the family is looked up below, since that lookup creates
        // the entry and the family would no longer look new.
        if (!families.contains(page.family))
            order << page.family;
        FamilyFigures &figures = families[page.family];
        QString text;
        qint64 ns = 0;
        QList<OcrToken> tokens;
        readWithPlugin(ocr, page.image, &text, &ns, &faults, &tokens);
        figures.plugin.add(score(page, text), ns);
        // Uses the tokens of the reading just scored, so the lost lines and the accuracy of a row
        // describe the same result.
        lostLines[page.family].add(page.name, &models->detector, page.image, tokens);
        {
            // The inner block gives this reading its own token list and timer. Its accuracy goes
            // into the table as the "first built" column; its time is not printed.
            QList<OcrToken> tokens;
            QElapsedTimer timer;
            timer.start();
            firstBuiltPipeline(&models->detector, &models->recognizer,
                               page.image.convertToFormat(QImage::Format_ARGB32), &tokens);
            figures.firstBuilt.add(score(page, tokenText(tokens)), timer.nsecsElapsed());
        }
        const bool shown = !show.isEmpty() && page.family.contains(show);
        // The plugin's text has to be printed here, because the tesseract call below writes its
        // own text into the same variable.
        if (shown)
            std::printf("%s, %s:\n  truth: %s\n  rapid-onnx: %s\n", qPrintable(page.family), qPrintable(page.name),
                        qPrintable(page.lines.join(QLatin1Char(' '))), qPrintable(text));
        // Figures are added when tesseract is there and its run succeeded. A page it failed on is
        // missing from its total and does not count as an empty reading.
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
    printLostLines(order, lostLines);
}

// The benchmark pages turned clockwise by 90, 180 and 270 degrees: the
// lines lost and the tokens over the one before, per family and turn, as a
// stage that turns the page back must keep every line.
// With show, only the families containing it.
void turnedLostTable(OcrProviderPlugin *ocr, RapidDetModel *detector, const QString &show)
{
    QList<QString> order;
    QMap<QString, LostLines> lostLines;
    for (const page_families::Page &page : page_families::benchmarkPages()) {
        // With an empty filter each family passes, as an empty string is contained in any string.
        if (!page.family.contains(show))
            continue;
        // One to three quarter turns. The upright pages are left to the quality table, which
        // prints the same figures for them.
        for (int turns = 1; turns < 4; ++turns) {
            // Family and turn together form the key, as in "name, 180 degrees", so each family
            // gets three rows and its pages are summed within them.
            const QString row = u"%1, %2 degrees"_s.arg(page.family).arg(90 * turns);
            if (!lostLines.contains(row))
                order << row;
            const QImage image = turnedPage(page.image.convertToFormat(QImage::Format_RGB32), turns);
            QString text;
            qint64 ns = 0;
            QList<OcrToken> tokens;
            // Text and time are demanded by the call but not used here; the table needs the tokens
            // alone.
            readWithPlugin(ocr, image, &text, &ns, nullptr, &tokens);
            lostLines[row].add(page.name, detector, image, tokens);
        }
    }
    // No line break at the end, as the heading printed next starts with one.
    std::printf("\nturned pages:");
    printLostLines(order, lostLines);
}

// The real screens: NAME.png beside its truth NAME.txt, each read by the
// plugin and by tesseract.
void screensTable(OcrProviderPlugin *ocr, RapidDetModel *detector, const QString &folder, const QString &show,
                  bool loneBulletsDrawn = false)
{
    const QString tesseract = QStandardPaths::findExecutable(u"tesseract"_s);
    QTemporaryDir dir;
    // The images decide which screens are listed, and a screen needs its truth beside it. One
    // without a readable truth file is passed over without a row.
    QStringList names = QDir(folder).entryList({u"*.png"_s}, QDir::Files, QDir::Name);
    std::printf("\nreal screens in %s: characters (whitespace ignored) and words as printed\n", qPrintable(folder));
    std::printf("%-24s %6s  %10s %9s  %10s %9s %5s %5s\n", "screen", "words", "rapid char", "tess char",
                "rapid word", "tess word", "lost", "over");
    FamilyFigures all;
    TokenFaults faults;
    for (const QString &name : std::as_const(names)) {
        // Chopping four characters removes ".png", and image and truth then share the rest of the
        // path.
        const QString base = QDir(folder).filePath(name.chopped(4));
        QFile truthFile(base + u".txt"_s);
        if (!truthFile.open(QIODevice::ReadOnly))
            continue;
        const QString truth = QString::fromUtf8(truthFile.readAll());
        const QImage image(base + u".png"_s);
        QString text;
        qint64 ns = 0;
        QList<OcrToken> tokens;
        readWithPlugin(ocr, image, &text, &ns, &faults, &tokens);
        // A fresh object per screen makes the last two columns hold this screen's own figures and
        // not a running total.
        LostLines lost;
        lost.add(name, detector, image, tokens);
        // Applied after the lost-lines check, which works on tokens, and before scoring.
        // Tesseract's text gets the same treatment below, so neither engine is favoured.
        if (loneBulletsDrawn)
            text = withoutLoneBullets(truth, text);
        // A screen has one truth in one order, so the two scores are taken directly, without the
        // choice between rows and columns that score() makes.
        const PageScore mine{characterScore(truth, text), wordScore(truth, text)};
        all.plugin.add(mine, ns);
        if (!show.isEmpty() && name.contains(show))
            std::printf("%s:\n  rapid-onnx:\n%s\n", qPrintable(name), qPrintable(text));
        // Stays at zero when tesseract is missing or fails, and the row then prints n/a for it.
        // The plugin's score is already taken, so text and time can be reused for the peer.
        PageScore theirs;
        const bool peer = !tesseract.isEmpty()
            && readWithTesseract(tesseract, image, dir.filePath(u"page.png"_s), &text, &ns);
        if (peer) {
            if (loneBulletsDrawn)
                text = withoutLoneBullets(truth, text);
            theirs = {characterScore(truth, text), wordScore(truth, text)};
            all.tesseract.add(theirs, ns);
            if (!show.isEmpty() && name.contains(show))
                std::printf("  tesseract:\n%s\n", qPrintable(text));
        }
        const auto figure = [peer](const Score &s) { return peer ? QString::number(accuracyOf(s), 'f', 3) : u"n/a"_s; };
        std::printf("%-24s %6lld  %10.3f %9s  %10.3f %9s %5d %5d\n", qPrintable(name.chopped(4)),
                    qlonglong(mine.words.length), accuracyOf(mine.characters), qPrintable(figure(theirs.characters)),
                    accuracyOf(mine.words), qPrintable(figure(theirs.words)), lost.lost, lost.over);
    }
    // Pooled over the characters and words of the screens, so a screen with much text weighs more
    // than one with little. Without tesseract its pooled figures print as 0.000.
    std::printf("%-24s %6lld  %10.3f %9.3f  %10.3f %9.3f\n", "all (pooled)", qlonglong(all.plugin.words.length),
                all.plugin.accuracy(), all.tesseract.accuracy(), all.plugin.wordAccuracy(),
                all.tesseract.wordAccuracy());
    faults.print("real screens");
}

// The token's words run in that order among the words read.
bool holdsRun(const QStringList &words, const QStringList &run)
{
    // A token without words is held by any text. Returning here also keeps the search below from
    // comparing empty runs.
    if (run.isEmpty())
        return true;
    // The last start leaves room for the whole run: five words and a run of two give starts 0 to
    // 3. A run longer than the text is never tried.
    for (qsizetype i = 0; i + run.size() <= words.size(); ++i) {
        // The words must match exactly and stand side by side, so a URL with one wrong letter or a
        // space inside it counts as a miss.
        if (std::equal(run.cbegin(), run.cend(), words.cbegin() + i))
            return true;
    }
    return false;
}

// The run of words read nearest to the token's own, one word more or less
// than it holds, to show a miss beside what was read.
QString nearestReading(const QStringList &words, const QStringList &run)
{
    // Tries each stretch of words of about the right length and keeps the one with the fewest
    // character edits. When no word was read the result is empty.
    const QString wanted = run.join(u' ');
    QString best;
    qsizetype bestEdits = -1;
    // A token of one word is held against stretches of one and two words, which finds it when it
    // was split in two. For three words the lengths are 2, 3 and 4.
    for (qsizetype n = std::max<qsizetype>(1, run.size() - 1); n <= run.size() + 1; ++n) {
        for (qsizetype i = 0; i + n <= words.size(); ++i) {
            const QString candidate = words.mid(i, n).join(u' ');
            const qsizetype edits = characterEdits(wanted, candidate);
            // A value of -1 marks that nothing has been tried yet. On a tie the earlier stretch
            // stays, and shorter ones are tried first.
            if (bestEdits < 0 || edits < bestEdits) {
                bestEdits = edits;
                best = candidate;
            }
        }
    }
    return best;
}

struct Exact
{
    int found = 0;
    int cases = 0;
};

// One such object per engine collects both views of the same readings: exact tokens by kind, and
// accuracy over the whole page by family.
struct TokenEngine
{
    QMap<QString, Exact> byKind;
    QMap<QString, EngineFigures> byFamily;
};

// Pass a null misses to skip the search for the nearest reading, which tries many stretches of the
// page for each missed token and is needed just for printing.
void scoreTokenPage(const token_pages::Page &page, const QString &read, qint64 ns, TokenEngine *engine,
                    QStringList *misses)
{
    const QStringList words = printedWords(read);
    for (const token_pages::Token &token : page.tokens) {
        // The lookup creates a kind with zeros when it first appears, and the reference then
        // updates it in place. A missed token still counts as a case.
        Exact &e = engine->byKind[token.kind];
        ++e.cases;
        if (holdsRun(words, printedWords(token.text)))
            ++e.found;
        else if (misses)
            *misses << token.kind + u": "_s + token.text + u"  read  "_s
                    + nearestReading(words, printedWords(token.text));
    }
    const QString truth = page.lines.join(QLatin1Char('\n'));
    // The page as a whole is scored too, plain words included, so a page can have exact tokens and
    // still lose accuracy elsewhere.
    engine->byFamily[page.family].add({characterScore(truth, read), wordScore(truth, read)}, ns);
}

QString share(const Exact &e)
{
    // Nine of twelve gives "9/12 0.750". Without cases it reads "0/0 0.000" instead of dividing by
    // zero.
    return u"%1/%2 %3"_s.arg(e.found).arg(e.cases).arg(e.cases ? double(e.found) / e.cases : 0.0, 5, 'f', 3);
}

// The strings users copy, each kind counted as exact when its words come out
// as drawn; and words as printed per font and look.
void tokenTable(OcrProviderPlugin *ocr, const QString &show)
{
    const QString tesseract = QStandardPaths::findExecutable(u"tesseract"_s);
    QTemporaryDir dir;
    TokenEngine mine;
    TokenEngine theirs;
    QStringList order;
    // The seed is fixed, and it is printed with the results so that a run can be matched with
    // others on the same pages.
    const QList<token_pages::Page> pages = token_pages::tokenPages(token_pages::kBenchmarkSeed);
    for (const token_pages::Page &page : pages) {
        if (!order.contains(page.family))
            order << page.family;
        // A filter that is part of the word "tokens" shows the misses of each page of the family,
        // any other one those of the pages whose name contains it.
        const bool shown = !show.isEmpty() && (u"tokens"_s.contains(show) || page.name.contains(show));
        QStringList misses;
        QString text;
        qint64 ns = 0;
        readWithPlugin(ocr, page.image, &text, &ns);
        scoreTokenPage(page, text, ns, &mine, shown ? &misses : nullptr);
        if (shown)
            std::printf("%s, rapid-onnx misses:\n  %s\n", qPrintable(page.name), qPrintable(misses.join(u"\n  "_s)));
        // The list is used again for tesseract, so the plugin's misses, printed just above, have
        // to go first.
        misses.clear();
        if (!tesseract.isEmpty() && readWithTesseract(tesseract, page.image, dir.filePath(u"page.png"_s), &text, &ns)) {
            scoreTokenPage(page, text, ns, &theirs, shown ? &misses : nullptr);
            if (shown)
                std::printf("%s, tesseract misses:\n  %s\n", qPrintable(page.name), qPrintable(misses.join(u"\n  "_s)));
        }
    }
    std::printf("\ntoken family: %lld pages, seed %u; tokens exact per kind (its words as drawn, in order)\n",
                static_cast<long long>(pages.size()), token_pages::kBenchmarkSeed);
    std::printf("%-12s %18s %18s\n", "kind", "rapid-onnx", "tesseract");
    // value() gives an empty count for a kind the engine has no entry for, so without tesseract
    // the column reads 0/0 and the row still prints.
    for (const QString &kind : token_pages::tokenKinds())
        std::printf("%-12s %18s %18s\n", qPrintable(kind), qPrintable(share(mine.byKind.value(kind))),
                    qPrintable(share(theirs.byKind.value(kind))));
    std::printf("character accuracy and words as printed per font and look\n");
    std::printf("%-12s %5s  %10s %9s  %10s %9s\n", "family", "pages", "rapid char", "tess char", "rapid word",
                "tess word");
    EngineFigures allMine;
    EngineFigures allTheirs;
    for (const QString &family : std::as_const(order)) {
        const EngineFigures &m = mine.byFamily[family];
        // A family tesseract never read gets an entry of zeros through this lookup, which prints
        // as 0.000 and adds nothing to the pooled row.
        const EngineFigures &t = theirs.byFamily[family];
        allMine.merge(m);
        allTheirs.merge(t);
        std::printf("%-12s %5d  %10.3f %9.3f  %10.3f %9.3f\n", qPrintable(family), m.pages, m.accuracy(),
                    t.accuracy(), m.wordAccuracy(), t.wordAccuracy());
    }
    std::printf("%-12s %5d  %10.3f %9.3f  %10.3f %9.3f\n", "all (pooled)", allMine.pages, allMine.accuracy(),
                allTheirs.accuracy(), allMine.wordAccuracy(), allTheirs.wordAccuracy());
    if (tesseract.isEmpty())
        std::printf("tesseract not found: no comparison\n");
}

// Translated messages of Debian's programs, per language, beside tesseract
// with that language's pack; the plugin is told the page's language as a
// user of that language would have it.
// With quarter, a quarter of the pages: of each language one in each face,
// at each size and both looks.
void europeanTable(OcrProviderPlugin *ocr, const QString &show, const QStringList &onlyLanguages, bool quarter)
{
    const QString tesseract = QStandardPaths::findExecutable(u"tesseract"_s);
    QTemporaryDir dir;
    QMap<QString, FamilyFigures> byLanguage;
    QList<european_pages::Page> pages = european_pages::europeanPages(european_pages::kBenchmarkSeed, onlyLanguages);
    if (quarter)
        pages = european_pages::quarterOf(pages);
    // The variable is changed for each page below, so the value it had is kept and put back after
    // the loop for the tables and plugin calls that follow.
    const QByteArray saved = qgetenv("KELO_PANE_OCR_LANGUAGES");
    int pagesUnderPeer = 0;
    for (const european_pages::Page &page : pages) {
        const QString truth = page.lines.join(QLatin1Char('\n'));
        // Has to be set before the page is read. Tesseract gets its language through its own
        // option instead, from the page's tesseract field.
        qputenv("KELO_PANE_OCR_LANGUAGES", page.language.toUtf8());
        QString text;
        qint64 ns = 0;
        FamilyFigures &figures = byLanguage[page.language];
        readWithPlugin(ocr, page.image, &text, &ns);
        // Taken before tesseract's run, which writes its text into the same variable.
        const PageScore mine{characterScore(truth, text), wordScore(truth, text)};
        figures.plugin.add(mine, ns);
        const bool shown = !show.isEmpty() && page.name.contains(show);
        if (shown)
            std::printf("%s, rapid-onnx:\n%s\n", qPrintable(page.name), qPrintable(text));
        // Without a tesseract reading the rest of the loop body has nothing to compare, so the
        // page counts for the plugin alone.
        if (tesseract.isEmpty()
            || !readWithTesseract(tesseract, page.image, dir.filePath(u"page.png"_s), &text, &ns, page.tesseract))
            continue;
        const PageScore theirs{characterScore(truth, text), wordScore(truth, text)};
        figures.tesseract.add(theirs, ns);
        if (shown)
            std::printf("%s, tesseract -l %s:\n%s\n", qPrintable(page.name), qPrintable(page.tesseract),
                        qPrintable(text.trimmed()));
        // More edits in either characters or words put a page on this list, and it is counted once
        // even if both are worse. Equal numbers do not count as under.
        if (mine.characters.edits > theirs.characters.edits || mine.words.edits > theirs.words.edits) {
            ++pagesUnderPeer;
            std::printf("under tesseract: %s (chars %lld vs %lld edits, words %lld vs %lld)\n",
                        qPrintable(page.name), static_cast<long long>(mine.characters.edits),
                        static_cast<long long>(theirs.characters.edits), static_cast<long long>(mine.words.edits),
                        static_cast<long long>(theirs.words.edits));
        }
    }
    // A null value means the variable was not set at all. Putting an empty value back in that case
    // would leave it set.
    if (saved.isNull())
        qunsetenv("KELO_PANE_OCR_LANGUAGES");
    else
        qputenv("KELO_PANE_OCR_LANGUAGES", saved);
    std::printf("\nEuropean family: %lld pages of translated messages, seed %u; tesseract with each page's "
                "language pack\n",
                static_cast<long long>(pages.size()), european_pages::kBenchmarkSeed);
    std::printf("%-12s %5s  %10s %9s  %10s %9s\n", "language", "pages", "rapid char", "tess char", "rapid word",
                "tess word");
    EngineFigures allMine;
    EngineFigures allTheirs;
    double meanChars = 0.0;
    // Rows follow the order of languages(), and one without pages in this run, for instance
    // because others were asked for, is left out.
    for (const european_pages::Language &language : european_pages::languages()) {
        if (!byLanguage.contains(language.locale))
            continue;
        const FamilyFigures &f = byLanguage[language.locale];
        allMine.merge(f.plugin);
        allTheirs.merge(f.tesseract);
        // Here each language weighs the same, however much text its pages hold. The pooled row
        // above the mean weighs by characters, so the two can differ.
        meanChars += f.plugin.accuracy();
        std::printf("%-12s %5d  %10.3f %9.3f  %10.3f %9.3f\n", qPrintable(language.name), f.plugin.pages,
                    f.plugin.accuracy(), f.tesseract.accuracy(), f.plugin.wordAccuracy(), f.tesseract.wordAccuracy());
    }
    std::printf("%-12s %5d  %10.3f %9.3f  %10.3f %9.3f\n", "all (pooled)", allMine.pages, allMine.accuracy(),
                allTheirs.accuracy(), allMine.wordAccuracy(), allTheirs.wordAccuracy());
    // Without any page there is no language to divide by, and the mean is given as 0.
    std::printf("mean characters over languages %.3f; %d of %lld pages under tesseract in characters or words\n",
                byLanguage.isEmpty() ? 0.0 : meanChars / byLanguage.size(), pagesUnderPeer,
                static_cast<long long>(pages.size()));
}

// Two views of the same page: the score by lines sees indentation and exact characters, the words
// ignore both line breaks and indentation.
struct CodeFigures
{
    code_pages::LineScore lines;
    Score words;

    void add(const QStringList &truth, const QString &read, bool indentKnown)
    {
        // Whether the truth holds indentation is passed on, since without it the score cannot tell
        // kept indentation from lost.
        lines.add(code_pages::scoreLines(truth, read, indentKnown));
        const Score w = wordScore(truth.join(u'\n'), read);
        words.edits += w.edits;
        words.length += w.length;
    }
};

QString codeCells(const CodeFigures &f, bool indentKnown)
{
    // The cast comes before the division, as both counts are whole numbers and would otherwise
    // give 0 or 1. No lines at all give 0.
    const auto share = [](int some, int whole) { return whole ? double(some) / whole : 0.0; };
    const QString indent = indentKnown ? u"%1/%2"_s.arg(f.lines.indentKept).arg(f.lines.indented) : u"n/a"_s;
    // The widths 9, 6 and 6 are those of the column heads in printCodeHeader(), so the two have to
    // be changed together.
    return u"%1 %2 %3"_s.arg(indent, 9)
        .arg(share(f.lines.exact, f.lines.lines), 6, 'f', 3)
        .arg(accuracyOf(f.words), 6, 'f', 3);
}

void printCodeRow(const QString &name, const CodeFigures &mine, const CodeFigures &theirs, bool indentKnown)
{
    std::printf("%-50s %5d  %s   %s\n", qPrintable(name), mine.lines.lines, qPrintable(codeCells(mine, indentKnown)),
                qPrintable(codeCells(theirs, indentKnown)));
}

// One page of code read by both engines, its row printed and its figures pooled.
void readCodePage(OcrProviderPlugin *ocr, const QString &tesseract, const QString &scratch, const QString &name,
                  const QImage &image, const QStringList &truth, bool indentKnown, const QString &show,
                  CodeFigures *allMine, CodeFigures *allTheirs)
{
    // The page has its own figures for its row, and they are added to the pooled ones at the end.
    // Scratch is the path tesseract's input image is written to, overwritten page by page.
    CodeFigures mine;
    CodeFigures theirs;
    QString text;
    qint64 ns = 0;
    readWithPlugin(ocr, image, &text, &ns);
    // Scored before tesseract runs, because its text goes into the same variable.
    mine.add(truth, text, indentKnown);
    const bool shown = !show.isEmpty() && name.contains(show);
    if (shown)
        std::printf("%s:\n  rapid-onnx:\n%s\n", qPrintable(name), qPrintable(text));
    if (!tesseract.isEmpty() && readWithTesseract(tesseract, image, scratch, &text, &ns)) {
        theirs.add(truth, text, indentKnown);
        if (shown)
            std::printf("  tesseract:\n%s\n", qPrintable(text));
    }
    // The row is printed in any case. Without tesseract its half shows zeros, which also leave the
    // pooled figures as they were.
    printCodeRow(name, mine, theirs, indentKnown);
    allMine->lines.add(mine.lines);
    allMine->words.edits += mine.words.edits;
    allMine->words.length += mine.words.length;
    allTheirs->lines.add(theirs.lines);
    allTheirs->words.edits += theirs.words.edits;
    allTheirs->words.length += theirs.words.length;
}

void printCodeHeader()
{
    std::printf("%-50s %5s  %9s %6s %6s   %9s %6s %6s\n", "page", "lines", "rapid ind", "exact", "words", "tess ind",
                "exact", "words");
}

// Source code drawn with its indentation, and the code pages a browser drew,
// whose truth holds no indentation: indented lines that keep it, lines read
// exactly and words as printed, beside tesseract.
void codeTable(OcrProviderPlugin *ocr, const QString &webFolder, const QString &show)
{
    const QString tesseract = QStandardPaths::findExecutable(u"tesseract"_s);
    QTemporaryDir dir;
    const QString scratch = dir.filePath(u"page.png"_s);
    const QList<code_pages::Page> pages = code_pages::codePages(code_pages::kBenchmarkSeed);
    std::printf("\ncode family: %lld pages, seed %u; indented lines kept, lines exact, words as printed\n",
                static_cast<long long>(pages.size()), code_pages::kBenchmarkSeed);
    printCodeHeader();
    CodeFigures mine;
    CodeFigures theirs;
    // The truth of these pages is the source drawn on them, indentation included, so the count of
    // kept indentation applies.
    for (const code_pages::Page &page : pages)
        readCodePage(ocr, tesseract, scratch, page.name, page.image, page.lines, true, show, &mine, &theirs);
    printCodeRow(u"all (pooled)"_s, mine, theirs, true);
    // Of the web pages those whose name marks them as code are taken. screensTable() reads the
    // whole folder, so they are scored there as well, in another way.
    const QStringList web = QDir(webFolder).entryList({u"web_code_*.png"_s}, QDir::Files, QDir::Name);
    if (web.isEmpty())
        return;
    std::printf("code pages in %s (truth without indentation)\n", qPrintable(webFolder));
    printCodeHeader();
    // Kept apart from the drawn pages: their truth has no indentation, so one pooled row for both
    // would mix counts that do not mean the same.
    CodeFigures webMine;
    CodeFigures webTheirs;
    for (const QString &name : web) {
        const QString base = QDir(webFolder).filePath(name.chopped(4));
        QFile truthFile(base + u".txt"_s);
        if (!truthFile.open(QIODevice::ReadOnly))
            continue;
        QStringList truth = QString::fromUtf8(truthFile.readAll()).split(u'\n');
        // Blank lines leave the truth before scoring, as there is nothing on them for an engine to
        // read and they would count as lines missed.
        truth.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
        readCodePage(ocr, tesseract, scratch, name.chopped(4), QImage(base + u".png"_s), truth, false, show,
                     &webMine, &webTheirs);
    }
    printCodeRow(u"all (pooled)"_s, webMine, webTheirs, false);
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
    // The position in this array also selects the times and texts: 0 is the first-built pipeline,
    // 1 the current one. Both run on the same loaded models and the same page.
    const Pipeline pipelines[2] = {firstBuiltPipeline, currentPipeline};
    QList<qint64> times[2];
    QString texts[2];
    // Taking turns within each round spreads a change in the machine's load over both. Running one
    // block after the other could charge it to one pipeline alone.
    for (int round = 0; round < kSpeedRounds; ++round) {
        for (int p = 0; p < 2; ++p) {
            QList<OcrToken> tokens;
            QElapsedTimer timer;
            timer.start();
            pipelines[p](&detector, &recognizer, page, &tokens);
            times[p] << timer.nsecsElapsed();
            // Turned into text after the time is taken. The text of the last round is the one
            // whose accuracy is printed.
            texts[p] = tokenText(tokens);
        }
    }
    const double before = medianMs(times[0]);
    const double after = medianMs(times[1]);
    // Joined by spaces, while the readings have line breaks. The character accuracy ignores
    // whitespace, so that makes no difference.
    const QString truth = lines.join(QLatin1Char(' '));
    const auto accuracy = [&](const QString &text) { return characterAccuracy(truth, text); };
    std::printf("\nfull-HD page, 30 lines, median of %d calls each, alternating:\n", kSpeedRounds);
    std::printf("  first-built pipeline %8.1f ms   accuracy %.3f\n", before, accuracy(texts[0]));
    std::printf("  current pipeline     %8.1f ms   accuracy %.3f\n", after, accuracy(texts[1]));
    // Below 1 the current pipeline is the faster one: 80 ms against 100 ms gives 0.80.
    std::printf("  ratio current / first-built %.2f\n", after / before);
}

// Pages of every kind the orientation family reads: two drawn ones and real
// screens of the corpus, each with its truth.
struct TruthPage
{
    // The name is printed with --show and is what its filter is matched against.
    QString name;
    QImage image;
    QString truth;
};

QList<TruthPage> orientationPages(const QString &screensDir)
{
    QList<TruthPage> pages;
    const QStringList english = page_families::sampleLines(14, 70, 201);
    // The two drawn pages need no files, so they are in the list even where the corpus is missing.
    // orientationTable() relies on them being exactly two.
    pages << TruthPage{u"drawn document"_s,
                       textPage(QSize(1280, 900), stackedLines(english, QPoint(60, 50), 56),
                                pixelFont(u"DejaVu Sans"_s, 24)),
                       english.join(QLatin1Char('\n'))};
    const QStringList chinese{u"感谢您的订购，祝您生活愉快"_s, u"明天下午三点发货，请注意查收"_s,
                              u"如有问题请联系客服中心"_s, u"本周六上午十点开会讨论项目进度"_s,
                              u"会议地点在三楼会议室"_s, u"请各位准时参加并带好资料"_s};
    pages << TruthPage{u"drawn Chinese"_s,
                       textPage(QSize(900, 560), stackedLines(chinese, QPoint(50, 40), 80),
                                pixelFont(u"WenQuanYi Micro Hei"_s, 40)),
                       chinese.join(QLatin1Char('\n'))};
    const QStringList screens{u"paper_3"_s, u"paper_4"_s, u"changelog_list"_s, u"rules_list"_s, u"poem_clare"_s,
                              u"emails_list"_s, u"font_sample"_s, u"zh_poetry_1"_s};
    for (const QString &name : screens) {
        const QString base = QDir(screensDir).filePath(name);
        QFile truth(base + u".txt"_s);
        const QImage image(base + u".png"_s);
        // A screen whose image does not load or whose truth cannot be opened is left out, so the
        // list may be shorter than the names above.
        if (image.isNull() || !truth.open(QIODevice::ReadOnly))
            continue;
        pages << TruthPage{name, image, QString::fromUtf8(truth.readAll())};
    }
    return pages;
}

// A second plugin object whose model folder lacks the direction classifier.
struct UprightOnlyPlugin
{
    // The temporary folders live as long as this object. The destructor destroys the plugin object
    // first; the folders go afterwards, as members are destroyed after its body has run.
    QTemporaryDir models;
    QTemporaryDir dataHome;
    QMetaType type;
    QObject *object = nullptr;
    OcrProviderPlugin *ocr = nullptr;

    // Root is the plugin object the loader made. It is needed just for its class and stays in the
    // loader's hands.
    explicit UprightOnlyPlugin(QObject *root)
    {
        // Links the three files of detection and recognition and leaves out the classifier, so
        // this folder differs from the full one in that alone. Linking avoids copying the models.
        for (const char *name : {"ch_PP-OCRv4_det_infer.onnx", "ch_PP-OCRv4_rec_infer.onnx", "ppocr_keys_v1.txt"})
            QFile::link(QDir(kModelDir).filePath(QLatin1StringView(name)), models.filePath(QLatin1StringView(name)));
        // A plugin loader hands out one root object per library. A second one is made through the
        // meta type of its class, which works when the class can be built without arguments.
        type = root->metaObject()->metaType();
        // create() returns an untyped pointer to the object. The cast relies on QObject being the
        // first base class, which Qt's meta-object compiler asks for anyway.
        object = static_cast<QObject *>(type.create());
        ocr = qobject_cast<OcrProviderPlugin *>(object);
        // The models are found and loaded at the first call, then kept.
        const QByteArray modelDir = qgetenv("KELO_PANE_OCR_MODEL_DIR");
        // Both variables are saved before they are changed. The other plugin object and later code
        // run in the same process and share its environment.
        const QByteArray data = qgetenv("XDG_DATA_HOME");
        qputenv("KELO_PANE_OCR_MODEL_DIR", models.path().toLocal8Bit());
        // An empty data folder goes with the reduced model folder, so that files under the user's
        // data folder play no part in this first call.
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
        QList<OcrToken> tokens;
        // A small image is enough to trigger the loading while the changed variables are in place.
        // Its result is thrown away.
        ocr->recognize(QImage(64, 64, QImage::Format_RGB32), &tokens, nullptr);
        // Put back right after the first call. This object keeps the models it has loaded, so it
        // no longer depends on the variable.
        qputenv("KELO_PANE_OCR_MODEL_DIR", modelDir);
        qputenv("XDG_DATA_HOME", data);
    }
    // The object was made through its meta type and is destroyed through it too, which runs the
    // right destructor and frees the memory.
    ~UprightOnlyPlugin() { type.destroy(object); }
};

// The same pages upright and turned clockwise by 90, 180 and 270 degrees, and
// upright without the direction classifier.
void orientationTable(OcrProviderPlugin *ocr, OcrProviderPlugin *plain, const QString &screensDir,
                      const QString &show)
{
    const QString tesseract = QStandardPaths::findExecutable(u"tesseract"_s);
    QTemporaryDir dir;
    const QList<TruthPage> pages = orientationPages(screensDir);
    const auto scored = [](const TruthPage &page, const QString &text) {
        return PageScore{characterScore(page.truth, text), wordScore(page.truth, text)};
    };
    // The index is the number of quarter turns, so plugin[2] holds the pages turned by 180 degrees
    // and plugin[0] is the base of the last two columns.
    EngineFigures plugin[4];
    EngineFigures peer[4];
    EngineFigures uprightOnly;
    for (const TruthPage &page : pages) {
        {
            QList<OcrToken> tokens;
            QElapsedTimer timer;
            timer.start();
            // The plugin without the classifier reads the pages upright alone. It shows what the
            // classifier changes where there is nothing to turn.
            plain->recognize(page.image, &tokens, nullptr);
            uprightOnly.add(scored(page, tokenText(tokens)), timer.nsecsElapsed());
        }
        for (int turns = 0; turns < 4; ++turns) {
            // Zero turns go through the same conversion and function, so the upright row differs
            // from the others in the turn and not in the image format.
            const QImage image = turnedPage(page.image.convertToFormat(QImage::Format_RGB32), turns);
            QList<OcrToken> tokens;
            QElapsedTimer timer;
            timer.start();
            ocr->recognize(image, &tokens, nullptr);
            // Read before the text is built and scored, so that work stays out of the time per
            // page.
            const qint64 ns = timer.nsecsElapsed();
            const QString text = tokenText(tokens);
            plugin[turns].add(scored(page, text), ns);
            const bool shown = !show.isEmpty() && page.name.contains(show);
            if (shown)
                std::printf("%s, %d degrees:\n  rapid-onnx: %s\n", qPrintable(page.name), 90 * turns,
                            qPrintable(text.simplified()));
            QString peerText;
            qint64 peerNs = 0;
            if (!tesseract.isEmpty()
                && readWithTesseract(tesseract, image, dir.filePath(u"page.png"_s), &peerText, &peerNs)) {
                peer[turns].add(scored(page, peerText), peerNs);
                if (shown)
                    std::printf("  tesseract: %s\n", qPrintable(peerText.simplified()));
            }
        }
    }

    std::printf("\norientation: %lld pages (2 drawn, the rest real screens), each read upright and turned "
                "clockwise;\ncharacter accuracy (whitespace ignored), word accuracy of the pasted text "
                "(1 - word edits / words), time per page\n",
                static_cast<long long>(pages.size()));
    std::printf("%-12s %10s %10s %8s  %10s %10s %8s  %s\n", "turn", "rapid char", "rapid word", "rapid ms",
                "tess. char", "tess. word", "tess. ms", "rapid vs upright (char, word)");
    for (int turns = 0; turns < 4; ++turns) {
        const EngineFigures &p = plugin[turns];
        const EngineFigures &t = peer[turns];
        // The last two figures are differences to the upright row: 0.950 at 180 degrees against
        // 0.980 upright prints -0.030. The first row therefore shows +0.000 twice.
        std::printf("%-12s %10.3f %10.3f %8.0f  %10.3f %10.3f %8.0f  %+.3f %+.3f\n",
                    qPrintable(u"%1 degrees"_s.arg(90 * turns)), p.accuracy(), p.wordAccuracy(), p.msPerPage(),
                    t.accuracy(), t.wordAccuracy(), t.msPerPage(), p.accuracy() - plugin[0].accuracy(),
                    p.wordAccuracy() - plugin[0].wordAccuracy());
    }
    std::printf("%-12s %10.3f %10.3f %8.0f  (upright, without the direction classifier)\n", "0, no cls",
                uprightOnly.accuracy(), uprightOnly.wordAccuracy(), uprightOnly.msPerPage());
    if (tesseract.isEmpty())
        std::printf("tesseract not found: no comparison\n");
    // Two pages are drawn and there without the corpus, so fewer than three means that not one
    // real screen was found.
    if (pages.size() < 3)
        std::printf("the real screens were not found in %s\n", qPrintable(screensDir));
}

// Median times of reading a page with each plugin, calls alternating.
void alternatingMedians(OcrProviderPlugin *const plugins[2], const QImage &page, int rounds, double ms[2],
                        bool *sameText)
{
    // Index 0 and 1 follow the plugins array, here and in the medians handed back. Whether the
    // texts agree is judged by the last round.
    QList<qint64> times[2];
    QString texts[2];
    for (int round = 0; round < rounds; ++round) {
        for (int p = 0; p < 2; ++p) {
            qint64 ns = 0;
            readWithPlugin(plugins[p], page, &texts[p], &ns);
            times[p] << ns;
        }
    }
    ms[0] = medianMs(times[0]);
    ms[1] = medianMs(times[1]);
    *sameText = texts[0] == texts[1];
}

// What reading the way up of every line costs an upright page: the full-HD
// page of 30 lines, and the upright pages of the orientation family.
void classifierCost(OcrProviderPlugin *ocr, OcrProviderPlugin *plain, const QString &screensDir)
{
    // The plugin without the classifier comes first, so in the results below index 0 means without
    // and index 1 with.
    OcrProviderPlugin *const plugins[2] = {plain, ocr};
    const QImage page = screenPage(QSize(1920, 1080), speedPageLines(), pixelFont(u"DejaVu Sans"_s, 22),
                                   QPoint(48, 18), 35).image;
    double ms[2] = {};
    bool same = false;
    alternatingMedians(plugins, page, kClassifierRounds, ms, &same);
    std::printf("\nfull-HD page, 30 upright lines, through the plugin, median of %d calls each, alternating:\n",
                kClassifierRounds);
    std::printf("  without the direction classifier %8.1f ms\n", ms[0]);
    std::printf("  with the direction classifier    %8.1f ms   same text: %s\n", ms[1], same ? "yes" : "no");
    // 105 ms with the classifier against 100 ms without gives 1.050, a cost of five percent on a
    // page that needs no turning.
    std::printf("  ratio with / without %.3f\n", ms[1] / ms[0]);

    // Medians are summed before the ratio is taken, so slow pages weigh more in it than quick
    // ones. The array ms is filled anew for each page.
    double sums[2] = {};
    int differing = 0;
    const QList<TruthPage> pages = orientationPages(screensDir);
    for (const TruthPage &p : pages) {
        alternatingMedians(plugins, p.image, kPageRounds, ms, &same);
        sums[0] += ms[0];
        sums[1] += ms[1];
        // Counts pages and not differences: on an upright page the classifier should change
        // nothing, and a page counted here is one where it did.
        differing += same ? 0 : 1;
    }
    std::printf("the %lld upright orientation pages, sum of per-page medians of %d calls, alternating:\n",
                static_cast<long long>(pages.size()), kPageRounds);
    std::printf("  without %8.1f ms, with %8.1f ms, ratio %.3f; pages whose text differs: %d\n", sums[0], sums[1],
                sums[1] / sums[0], differing);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Set before the plugin is created, so it finds the folder in the environment whenever it
    // looks for its models.
    qputenv("KELO_PANE_OCR_MODEL_DIR", kModelDir.toLocal8Bit());
    // Values left from the caller's shell would stay in force next to the folder set above, and
    // the run would then depend on where it was started.
    for (const char *name : {"KELO_PANE_RAPID_DET_MODEL", "KELO_PANE_RAPID_REC_MODEL", "KELO_PANE_RAPID_REC_DICT"})
        qunsetenv(name);
    // --plugins DIR reads with another build's plugin, to compare.
    const QStringList args = app.arguments();
    // A position above 0 skips the program's own name. value() gives an empty string when no
    // folder follows the option.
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

    // The text after --show is a filter handed to the tables. Most of them print nothing extra
    // when it is empty, while the turned pages take an empty filter as all families.
    const qsizetype showAt = args.indexOf(u"--show"_s);
    const QString show = showAt > 0 ? args.value(showAt + 1) : QString();
    const bool tokensOnly = args.contains(u"--tokens-only"_s);
    // --european-only [LANGUAGE,...] runs the European family alone, or those
    // languages of it; with --quarter a quarter of its pages.
    const qsizetype europeanAt = args.indexOf(u"--european-only"_s);
    // The single-table options are checked in this order and each returns at once, so when several
    // are given the first one here wins.
    if (europeanAt > 0) {
        const QString languages = args.value(europeanAt + 1);
        // The word after the option is a language list unless it starts with a dash and is an
        // option itself. "de,fr" gives two languages; an empty list stands for the whole family.
        europeanTable(ocr, show, languages.startsWith(u'-') ? QStringList() : languages.split(u',', Qt::SkipEmptyParts),
                      args.contains(u"--quarter"_s));
        return 0;
    }
    if (args.contains(u"--turned-only"_s)) {
        turnedLostTable(ocr, &models.detector, show);
        return 0;
    }
    const QString web = QStringLiteral(KELO_PANE_BENCH_WEB_DIR);
    if (args.contains(u"--code-only"_s)) {
        codeTable(ocr, web, show);
        return 0;
    }
    if (!args.contains(u"--speed-only"_s) && !args.contains(u"--screens-only"_s) && !tokensOnly)
        qualityTable(ocr, &models, show);
    const QString screens = QStringLiteral(KELO_PANE_BENCH_SCREENS_DIR);
    // The corpus folders need not be there. A missing one leaves out its table without stopping
    // the run.
    if (!args.contains(u"--speed-only"_s) && !tokensOnly && QFileInfo(screens).isDir())
        screensTable(ocr, &models.detector, screens, show);
    // The same table as for the screens, with the last argument set because list discs on web
    // pages are drawn and not part of their truth.
    if (!args.contains(u"--speed-only"_s) && !tokensOnly && QFileInfo(web).isDir())
        screensTable(ocr, &models.detector, web, show, true);
    if (!args.contains(u"--speed-only"_s) && !args.contains(u"--screens-only"_s) && !tokensOnly)
        codeTable(ocr, web, show);
    // The one table here that --tokens-only lets through; the conditions around it exclude that
    // option.
    if (!args.contains(u"--speed-only"_s) && !args.contains(u"--screens-only"_s))
        tokenTable(ocr, show);
    if (!args.contains(u"--speed-only"_s) && !args.contains(u"--screens-only"_s) && !tokensOnly)
        europeanTable(ocr, show, {}, false);
    // These narrowed runs end before the second plugin object is built, which saves loading its
    // models.
    if (args.contains(u"--screens-only"_s) || args.contains(u"--tokens-only"_s))
        return 0;
    // Built from the loader's own root object, so both plugin objects come from the same library
    // and differ in the models they found. It has to outlive the tables that use plain.ocr.
    UprightOnlyPlugin plain(loader.instance());
    if (args.contains(u"--classifier-only"_s)) {
        classifierCost(ocr, plain.ocr, screens);
        return 0;
    }
    if (!args.contains(u"--quality-only"_s))
        speedComparison(&models);
    if (!args.contains(u"--speed-only"_s))
        orientationTable(ocr, plain.ocr, screens, show);
    // With --speed-only alone the speed comparison and this cost are what remains of the run,
    // while --quality-only leaves out both.
    if (!args.contains(u"--quality-only"_s))
        classifierCost(ocr, plain.ocr, screens);
    return 0;
}
