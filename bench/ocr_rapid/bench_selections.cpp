#include "bench_selections.h"

#include "bench_process.h"
#include "rendered_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

using kelopane::testing::pixelFont;
using kelopane::testing::screenPage;

namespace {

constexpr int kRounds = 3;
// Copies of a small selection in one warm process, as many as a user's
// selections of a session; a full-HD page takes fewer, each a third of a second.
constexpr int kWarmCopies = 21;
constexpr int kWarmPageCopies = 9;

struct Selection
{
    QString name;
    QString file;
    // Arguments of tesseract after its input and output.
    QStringList tesseractOptions;
    int warmCopies = kWarmCopies;
};

// Eight lines of prose of at most 700 pixels in 22-pixel DejaVu Sans.
const QStringList &paragraphLines()
{
    static const QStringList lines{
        u"The application reads the text of a selection as soon"_s,
        u"as the mouse button is let go, so a reader who drags"_s,
        u"a rectangle around a sentence gets its words without"_s,
        u"waiting for the page around it. Most selections hold"_s,
        u"one line or a short paragraph: a name, an address, an"_s,
        u"error message from a terminal, the caption of a figure"_s,
        u"or a few lines of a web page in a language the reader"_s,
        u"does not know and wants translated on the spot, 2027."_s,
    };
    return lines;
}

qint64 medianWall(const QString &program, const QStringList &arguments)
{
    QList<qint64> walls;
    runProcess(program, arguments);
    for (int i = 0; i < kRounds; ++i)
        walls << runProcess(program, arguments).wallNanoseconds;
    std::sort(walls.begin(), walls.end());
    return walls.at(walls.size() / 2);
}

QString saved(const QImage &image, const QString &dir, const QString &name)
{
    const QString file = QDir(dir).filePath(u"selection-"_s + name + u".png"_s);
    if (image.isNull() || !image.save(file))
        qFatal("cannot write %s", qPrintable(file));
    return file;
}

QList<Selection> drawnSelections(const QStringList &lines, const QString &dir)
{
    const auto render = [](QSize size, int left, int top, int pitch, const QStringList &text) {
        return screenPage(size, text, pixelFont(u"DejaVu Sans"_s, 22), QPoint(left, top), pitch).image;
    };
    const QStringList three{lines.at(1), lines.at(2), lines.at(4)};
    return {
        {u"one line 640x48"_s, saved(render(QSize(640, 48), 12, 10, 0, lines.mid(1, 1)), dir, u"line"_s),
         {u"--psm"_s, u"7"_s}},
        {u"three lines 640x120"_s, saved(render(QSize(640, 120), 12, 10, 35, three), dir, u"three"_s), {}},
        {u"paragraph 700x260"_s, saved(render(QSize(700, 260), 12, 8, 30, paragraphLines()), dir, u"paragraph"_s),
         {}},
        {u"full-HD, 30 lines"_s, saved(render(QSize(1920, 1080), 48, 18, 35, lines), dir, u"page"_s), {},
         kWarmPageCopies},
    };
}

// The same sizes cut from real screens: a line and three lines of a poem, a
// paragraph of a two-column paper (with the edge of its second column), and
// the largest part of that paper a full-HD window could show.
QList<Selection> screenSelections(const QString &screensDir, const QString &dir)
{
    const QImage poem(QDir(screensDir).filePath(u"poem_clare.png"_s));
    const QImage paper(QDir(screensDir).filePath(u"paper_two_columns.png"_s));
    if (poem.isNull() || paper.isNull())
        return {};
    const QRect page = QRect(0, 300, 1920, 1080).intersected(paper.rect());
    return {
        {u"screen line 640x48"_s, saved(poem.copy(80, 203, 640, 48), dir, u"screen-line"_s), {u"--psm"_s, u"7"_s}},
        {u"screen 3 lines 640x120"_s, saved(poem.copy(80, 213, 640, 120), dir, u"screen-three"_s), {}},
        {u"screen paragraph 700x260"_s, saved(paper.copy(0, 980, 700, 260), dir, u"screen-paragraph"_s), {}},
        {u"screen page %1x%2"_s.arg(page.width()).arg(page.height()),
         saved(paper.copy(page), dir, u"screen-page"_s), {}, kWarmPageCopies},
    };
}

struct Timings
{
    double coldMs = 0.0;
    double warmMs = 0.0;
};

// Cold is one image in a process; warm what each further copy in one process adds.
Timings timings(const QString &program, const QStringList &before, const QStringList &many,
                const QStringList &after, int copies)
{
    const qint64 one = medianWall(program, before + QStringList{many.first()} + after);
    const qint64 all = medianWall(program, before + many + after);
    return {double(one) / 1e6, double(all - one) / 1e6 / (copies - 1)};
}

QString tesseractList(const QString &file, int copies, const QString &dir)
{
    const QString list = QDir(dir).filePath(u"tesseract-selection-list.txt"_s);
    QFile out(list);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(list));
    for (int i = 0; i < copies; ++i)
        out.write(file.toLocal8Bit() + '\n');
    return list;
}

void printSelection(const Selection &s, const Timings &ours, const Timings &theirs, bool peer)
{
    std::printf("  %-26s %9.1f", qPrintable(s.name), ours.coldMs);
    if (peer)
        std::printf(" %9.1f %6.2fx", theirs.coldMs, ours.coldMs / theirs.coldMs);
    std::printf(" %9.1f", ours.warmMs);
    if (peer)
        std::printf(" %9.1f %6.2fx", theirs.warmMs, ours.warmMs / theirs.warmMs);
    std::printf("\n");
}

} // namespace

void benchSelections(const QStringList &lines, const QString &pluginDir, const QString &screensDir,
                     const QString &pageDir)
{
    qputenv("KELO_PANE_PLUGIN_PATH", pluginDir.toLocal8Bit());
    const QString host = QDir(QCoreApplication::applicationDirPath()).filePath(u"kelo-pane-host"_s);
    const QString tesseract = QStandardPaths::findExecutable(u"tesseract"_s);
    const bool peer = !tesseract.isEmpty();
    std::printf("\nselections: cold = one process per image (median of %d); warm = per image after the first, "
                "%d copies in one process (%d of a page)\n",
                kRounds, kWarmCopies, kWarmPageCopies);
    if (!peer)
        std::printf("  tesseract not found: no comparison\n");
    std::printf("  %-26s %9s %9s %7s %9s %9s %7s\n", "input", "cold ms", "tess ms", "ratio", "warm ms", "tess ms",
                "ratio");
    const QList<Selection> selections = drawnSelections(lines, pageDir) + screenSelections(screensDir, pageDir);
    for (const Selection &s : selections) {
        const QStringList copies(s.warmCopies, s.file);
        const Timings ours = timings(host, {u"ocr"_s}, copies, {}, s.warmCopies);
        Timings theirs;
        if (peer) {
            const qint64 one = medianWall(tesseract, QStringList{s.file, u"stdout"_s} + s.tesseractOptions);
            const qint64 all = medianWall(
                tesseract, QStringList{tesseractList(s.file, s.warmCopies, pageDir), u"stdout"_s} + s.tesseractOptions);
            theirs = {double(one) / 1e6, double(all - one) / 1e6 / (s.warmCopies - 1)};
        }
        printSelection(s, ours, theirs, peer);
    }
    std::printf("  (ratio: kelo-pane-host divided by tesseract)\n");
}
