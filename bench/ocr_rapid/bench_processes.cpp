#include "bench_processes.h"

#include "bench_process.h"
#include "rendered_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

using kelopane::testing::pixelFont;
using kelopane::testing::screenPage;

namespace {

constexpr int kProcessRounds = 3;
// Pages of many seconds are run once each: their noise is small beside their time.
constexpr int kLongRounds = 1;
// The real screens are read in one call this many times over, as a user
// working through a folder of screenshots.
constexpr int kScreenRepeats = 2;
// A dense scan: 200 lines of 12 px text on a 6000 x 6000 page.
constexpr int kScanSide = 6000;
constexpr int kScanLines = 200;
constexpr int kScanPitch = kScanSide / (kScanLines + 1);
constexpr int kScanLineChars = 820;

const QString kLineCase = u"one line 640x48"_s;

struct ProcessCase
{
    QString name;
    QStringList files;
    // Arguments of tesseract after the input, which is the file or a list of the files.
    QStringList tesseractOptions;
    int rounds = kProcessRounds;
    bool peer = true;
};

double ms(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

double mib(qint64 kib)
{
    return double(kib) / 1024.0;
}

ProcessFigures medianProcess(const QString &program, const QStringList &arguments, int rounds)
{
    if (rounds > 1)
        runProcess(program, arguments);
    QList<ProcessFigures> runs;
    for (int i = 0; i < rounds; ++i)
        runs << runProcess(program, arguments);
    std::sort(runs.begin(), runs.end(),
              [](const ProcessFigures &a, const ProcessFigures &b) { return a.wallNanoseconds < b.wallNanoseconds; });
    ProcessFigures result = runs.at(runs.size() / 2);
    for (const ProcessFigures &r : std::as_const(runs)) {
        result.ok = result.ok && r.ok;
        result.peakResidentKiB = std::max(result.peakResidentKiB, r.peakResidentKiB);
    }
    return result;
}

QStringList scanLines(const QStringList &samples)
{
    QStringList lines;
    for (int i = 0; i < kScanLines; ++i) {
        QString line = QString::number(i + 1);
        for (int k = i; line.size() < kScanLineChars; ++k)
            line += u"  "_s + samples.at(k % samples.size());
        lines << line.left(kScanLineChars);
    }
    return lines;
}

QString savedPage(const QImage &image, const QString &dir, const QString &name)
{
    const QString file = QDir(dir).filePath(QString(name).replace(u' ', u'_').remove(u',') + u".png"_s);
    if (!image.save(file))
        qFatal("cannot write %s", qPrintable(file));
    return file;
}

QList<ProcessCase> renderedCases(const QStringList &lines, const QString &pageDir, bool scanPeer)
{
    const auto render = [](QSize size, int pixelSize, int left, int top, int pitch, const QStringList &text) {
        return screenPage(size, text, pixelFont(u"DejaVu Sans"_s, pixelSize), QPoint(left, top), pitch).image;
    };
    QImage blank(640, 480, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    const QList<std::pair<QString, QImage>> pages{
        {u"full-HD, 30 lines"_s, render(QSize(1920, 1080), 22, 48, 18, 35, lines)},
        {u"4K, 30 lines"_s, render(QSize(3840, 2160), 44, 96, 36, 70, lines)},
        {u"small, 3 lines"_s, render(QSize(800, 160), 22, 20, 16, 40, lines.mid(0, 3))},
        {u"blank 640x480"_s, blank},
    };
    QList<ProcessCase> cases;
    for (const auto &[name, image] : pages)
        cases.append({name, {savedPage(image, pageDir, name)}, {}});
    // A selection of one line is read by tesseract as one line.
    const QImage line = render(QSize(640, 48), 22, 12, 10, 0, lines.mid(1, 1));
    cases.append({kLineCase, {savedPage(line, pageDir, u"one line"_s)}, {u"--psm"_s, u"7"_s}});
    const QImage scan = render(QSize(kScanSide, kScanSide), 12, 16, 12, kScanPitch, scanLines(lines));
    cases.append({u"6000x6000, 200 lines"_s, {savedPage(scan, pageDir, u"scan"_s)}, {}, kLongRounds, scanPeer});
    return cases;
}

QStringList screenFiles(const QString &screensDir)
{
    QStringList files;
    for (const QString &name : QDir(screensDir).entryList({u"*.png"_s}, QDir::Files, QDir::Name))
        files << QDir(screensDir).filePath(name);
    return files;
}

// tesseract reads several images in one process from a file that lists them.
QString tesseractInput(const ProcessCase &c, const QString &pageDir)
{
    if (c.files.size() == 1)
        return c.files.first();
    const QString list = QDir(pageDir).filePath(u"tesseract-list.txt"_s);
    QFile file(list);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(list));
    file.write(c.files.join(u'\n').toLocal8Bit() + '\n');
    return list;
}

struct Row
{
    ProcessFigures ours;
    ProcessFigures theirs;
    // kelo-pane-host's resident memory while it waits after the call, as the
    // application weighs the plugin while idle.
    qint64 oursIdleKiB = -1;
};

Row measure(const QString &host, const QString &tesseract, const ProcessCase &c, const QString &pageDir)
{
    Row row;
    row.ours = medianProcess(host, QStringList{u"ocr"_s} + c.files, c.rounds);
    row.oursIdleKiB = idleResidentKiB(host, QStringList{u"ocr"_s} + c.files + QStringList{u"-"_s});
    if (!tesseract.isEmpty() && c.peer) {
        row.theirs = medianProcess(tesseract, QStringList{tesseractInput(c, pageDir), u"stdout"_s} + c.tesseractOptions,
                                   c.rounds);
    }
    return row;
}

void printRow(const QString &name, const Row &row, bool peer)
{
    std::printf("  %-24s %12.1f %8.1f %8.1f", qPrintable(name), ms(row.ours.wallNanoseconds),
                mib(row.ours.peakResidentKiB), mib(row.oursIdleKiB));
    if (!row.ours.ok)
        std::printf(" (kelo-pane-host failed)");
    if (peer) {
        std::printf(" %14.1f %8.1f %7.2fx %7.2fx", ms(row.theirs.wallNanoseconds), mib(row.theirs.peakResidentKiB),
                    double(row.ours.wallNanoseconds) / double(row.theirs.wallNanoseconds),
                    double(row.ours.peakResidentKiB) / double(row.theirs.peakResidentKiB));
    }
    std::printf("\n");
}

// How far above a one-line call's idle memory each other kind of page leaves the process.
void printIdleAboveLine(const QList<std::pair<QString, qint64>> &idle)
{
    const auto line = std::find_if(idle.cbegin(), idle.cend(), [](const auto &p) { return p.first == kLineCase; });
    if (line == idle.cend() || line->second < 0)
        return;
    auto most = line;
    for (auto it = idle.cbegin(); it != idle.cend(); ++it) {
        if (it->second > most->second)
            most = it;
    }
    std::printf("  idle after a one-line call %.1f MiB; the most above it %+.1f MiB (%s)\n", mib(line->second),
                mib(most->second - line->second), qPrintable(most->first));
}

// Each screen in a process of its own, then all of them, several times over, in one.
void benchScreens(const QString &host, const QString &tesseract, const QString &screensDir, const QString &pageDir)
{
    const QStringList screens = screenFiles(screensDir);
    if (screens.isEmpty()) {
        std::printf("  no real screens in %s\n", qPrintable(screensDir));
        return;
    }
    qint64 largestAlone = 0;
    QString largestName;
    qint64 aloneNs = 0;
    for (const QString &file : screens) {
        const ProcessFigures alone = medianProcess(host, {u"ocr"_s, file}, kLongRounds);
        aloneNs += alone.wallNanoseconds;
        if (alone.peakResidentKiB > largestAlone) {
            largestAlone = alone.peakResidentKiB;
            largestName = QFileInfo(file).fileName();
        }
    }
    QStringList all;
    for (int i = 0; i < kScreenRepeats; ++i)
        all << screens;
    const ProcessCase many{u"%1 real screens, 1 call"_s.arg(all.size()), all, {}, kLongRounds};
    const Row manyRow = measure(host, tesseract, many, pageDir);
    printRow(many.name, manyRow, !tesseract.isEmpty());
    std::printf("  real screens one per process: %.1f ms in all, the largest peak %.1f MiB (%s); "
                "one call over %lld of them peaks %+.1f MiB above it\n",
                ms(aloneNs), mib(largestAlone), qPrintable(largestName), qlonglong(all.size()),
                mib(manyRow.ours.peakResidentKiB - largestAlone));
}

} // namespace

void benchProcesses(const QStringList &lines, const QString &pluginDir, const QString &screensDir,
                    const QString &pageDir, bool scanPeer)
{
    qputenv("KELO_PANE_PLUGIN_PATH", pluginDir.toLocal8Bit());
    const QString host = QDir(QCoreApplication::applicationDirPath()).filePath(u"kelo-pane-host"_s);
    const QString tesseract = QStandardPaths::findExecutable(u"tesseract"_s);
    const bool peer = !tesseract.isEmpty();
    std::printf("\nwhole process per input, median of %d (%d for the long ones; peak memory: the largest run)\n",
                kProcessRounds, kLongRounds);
    if (!peer)
        std::printf("  tesseract not found: no comparison\n");
    std::printf("  %-24s %12s %8s %8s %14s %8s %8s %8s\n", "input", "kelo-pane ms", "MiB", "idle MiB", "tesseract ms",
                "MiB", "time", "memory");
    QList<std::pair<QString, qint64>> idle;
    for (const ProcessCase &c : renderedCases(lines, pageDir, scanPeer)) {
        const Row row = measure(host, tesseract, c, pageDir);
        printRow(c.name, row, peer && c.peer);
        idle.append({c.name, row.oursIdleKiB});
    }
    printIdleAboveLine(idle);
    benchScreens(host, tesseract, screensDir, pageDir);
    const ProcessFigures floor = runProcess(u"/bin/true"_s, {});
    std::printf("  (time and memory: kelo-pane-host divided by tesseract; /bin/true measures %.1f MiB)\n",
                mib(floor.peakResidentKiB));
}
