// Reads the real photos of the code corpus with kelo-pane-host and with
// ZXing-C++'s reader tool, each given all of them in one call; reads a
// generated set of photographed-like codes with the plugin and with the
// library at its default settings; and times images of 0.25, 1 and 12
// megapixels with and without a code. Everything runs in the same run on the
// same images.
#include "bench_timing.h"
#include "code_scan.h"
#include "corpus_codes.h"
#include "corpus_runs.h"
#include "degraded_codes.h"
#include "scan_passes.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <QPainter>
#include <QStandardPaths>
#include <QThread>

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

using namespace Qt::StringLiterals;

using namespace kelopane;
using kelopane::plugin::CodeScanResult;
using kelopane::scan_bench::Degradation;
using bench_support::medianStepMs;

namespace {

// measureTimes uses this seed whatever the command line gives, so the timing images stay the same
// while the measured set changes.
constexpr unsigned kDefaultSeed = 20261222;
// The passes were chosen on the set of the default seed; others give held-out sets.
unsigned setSeed = kDefaultSeed;
// With the eleven kinds of codeKinds taken in turn this makes 60 images of each, as long as no
// candidate is dropped on the way.
constexpr int kSetSize = 660;

// Each decoder process runs this many times on the corpus; the reads are
// those of the first run, the time the median.
constexpr int kCorpusRounds = 5;

// Counts photos, not results. A photo with a code can add to both read and wrong, when the
// expected text comes with another one; a photo without a code can add to nocodeRead alone.
struct CorpusScore
{
    int read = 0;
    int wrong = 0;
    int nocodeRead = 0;   // photos without a code in which anything was read
    // Bare file names, compared between the two decoders to list what one of them read and the
    // other did not.
    QStringList readFiles;
};

// Looks results up by the photo's absolute path, the same string the decoders were given. A file
// the decoder did not report gives an empty list and so counts as neither read nor wrong.
CorpusScore scoreCorpus(const QList<scan_bench::CorpusPhoto> &photos, const scan_bench::DecoderRun &run)
{
    CorpusScore score;
    for (const scan_bench::CorpusPhoto &photo : photos) {
        const scan_bench::PhotoVerdict verdict = scan_bench::judgePhoto(photo, run.results.value(photo.path));
        if (verdict.read) {
            ++score.read;
            score.readFiles.append(QFileInfo(photo.path).fileName());
        }
        // judgePhoto calls any result on a photo without a code wrong, so the photo decides here
        // which of the two counters that verdict belongs to.
        if (verdict.wrong)
            ++(photo.hasCode ? score.wrong : score.nocodeRead);
    }
    return score;
}

// Runs both decoders in turn, so that both see the same load on a shared machine.
bool runCorpusRounds(const QString &host, const QString &reader, const QStringList &files,
                     scan_bench::DecoderRun *ours, scan_bench::DecoderRun *theirs, double *oursMs, double *theirsMs)
{
    QList<qint64> oursTimes, theirsTimes;
    for (int round = 0; round < kCorpusRounds; ++round) {
        const scan_bench::DecoderRun a = scan_bench::runHostScan(host, files);
        const scan_bench::DecoderRun b = scan_bench::runZxingReader(reader, files);
        // One failed run ends the measurement: the medians stay unset, and the caller must print
        // no table from them.
        if (!a.ok || !b.ok) {
            std::printf("real photos: %s\n", qPrintable(a.ok ? b.error : a.error));
            return false;
        }
        // Later rounds add to the times alone, so a photo is not counted once per round.
        if (round == 0) {
            *ours = a;
            *theirs = b;
        }
        oursTimes << a.nanoseconds;
        theirsTimes << b.nanoseconds;
    }
    *oursMs = bench_support::medianMs(oursTimes);
    *theirsMs = bench_support::medianMs(theirsTimes);
    return true;
}

// Prints the comparison on real photos, or one line saying why it was skipped. A missing corpus or
// reader tool is no error, so the other parts of the benchmark still run.
void measureCorpus()
{
    const QString dir = scan_bench::codeCorpusDir();
    const QList<scan_bench::CorpusPhoto> photos = scan_bench::codeCorpusPhotos(dir);
    if (photos.isEmpty()) {
        std::printf("real photos: skipped, no code corpus at %s (set KELO_PANE_CODE_CORPUS)\n\n", qPrintable(dir));
        return;
    }
    // The host program is taken from the folder of this executable, so it has to be built into the
    // same place.
    const QString host = QCoreApplication::applicationDirPath() + u"/kelo-pane-host"_s;
    const QString reader = QStandardPaths::findExecutable(u"ZXingReader"_s);
    if (reader.isEmpty()) {
        std::printf("real photos: skipped, ZXing-C++'s reader tool ZXingReader is not on the path\n\n");
        return;
    }
    // Both decoders get this one list, so their times cover the same files in the same order.
    QStringList files;
    int withCode = 0;
    for (const scan_bench::CorpusPhoto &photo : photos) {
        files.append(photo.path);
        withCode += photo.hasCode ? 1 : 0;
    }
    scan_bench::DecoderRun ours, theirs;
    double oursMs = 0, theirsMs = 0;
    if (!runCorpusRounds(host, reader, files, &ours, &theirs, &oursMs, &theirsMs))
        return;
    const CorpusScore plugin = scoreCorpus(photos, ours);
    const CorpusScore library = scoreCorpus(photos, theirs);

    std::printf("real photos: %lld (%d with a code, %lld without), all given to one call of each decoder\n",
                qlonglong(photos.size()), withCode, qlonglong(photos.size()) - withCode);
    std::printf("%-40s %6s %7s %14s %10s\n", "decoder", "read", "wrong", "nocode read", "time ms");
    const auto row = [](const char *name, const CorpusScore &s, double ms) {
        std::printf("%-40s %6d %7d %14d %10.0f\n", name, s.read, s.wrong, s.nocodeRead, ms);
    };
    row("kelo-pane-host scan --json", plugin, oursMs);
    row("ZXingReader, defaults", library, theirsMs);
    // 105 reads against 100 print as 1.050 (+5.0%). The time is the plugin's over the reader's, so
    // below 1 the plugin is the faster. A zero divisor prints 0 instead of dividing.
    std::printf("plugin / ZXingReader reads: %.3f (%+.1f%%); time: %.2f; %d hardware threads, median of %d runs\n",
                library.read ? double(plugin.read) / library.read : 0.0,
                library.read ? 100.0 * (plugin.read - library.read) / library.read : 0.0,
                theirsMs > 0 ? oursMs / theirsMs : 0.0, QThread::idealThreadCount(), kCorpusRounds);
    for (const QString &file : plugin.readFiles)
        if (!library.readFiles.contains(file))
            std::printf("  read by the plugin only: %s\n", qPrintable(file));
    for (const QString &file : library.readFiles)
        if (!plugin.readFiles.contains(file))
            std::printf("  read by ZXingReader only: %s\n", qPrintable(file));
    std::printf("(read: the expected text among the results; wrong: photos with a code and any other text; texts "
                "compared without Codabar's start and stop letters, DataBar's (01), an EAN/UPC add-on, and with "
                "MaxiCode's named control characters as themselves)\n\n");
}

// The library's own reader as its command-line tool runs it: default options,
// the pixels as the file holds them.
QList<CodeScanResult> readWithDefaults(const QImage &image)
{
    // A gray image goes in as it is, one byte per pixel; any other format becomes three bytes per
    // pixel. The view's format below has to follow the same choice, or the library would misread
    // the bytes.
    const bool gray = image.format() == QImage::Format_Grayscale8;
    const QImage pixels = gray ? image : image.convertToFormat(QImage::Format_RGB888);
    // The view points into the image's memory without owning it, so pixels has to outlive the
    // read. The row length is passed because QImage pads rows to four bytes: a gray row of 577
    // pixels takes 580.
    const ZXing::ImageView view(pixels.constBits(), pixels.width(), pixels.height(),
                                gray ? ZXing::ImageFormat::Lum : ZXing::ImageFormat::RGB,
                                int(pixels.bytesPerLine()));
    // Same result type as the plugin gives, so that one scoring function serves both; the third
    // member stays empty since scoring looks at format and text.
    QList<CodeScanResult> results;
    for (const ZXing::Barcode &symbol : ZXing::ReadBarcodes(view, ZXing::ReaderOptions{}))
        results.append({QString::fromStdString(ZXing::ToString(symbol.format())),
                        QString::fromStdString(symbol.text()), {}});
    return results;
}

// The whole scan, all passes and the rule that joins them, as measured against the library.
QList<CodeScanResult> readWithPlugin(const QImage &image)
{
    QList<CodeScanResult> results;
    code_scan_zxing::scanCodes(image, &results, nullptr);
    return results;
}

// The gray copy is made inside this function, so its cost is part of the first pass time that
// measureTimes prints.
QList<CodeScanResult> readFirstPassOnly(const QImage &image)
{
    return code_scan_zxing::readScanPass(image, image.convertToFormat(QImage::Format_Grayscale8),
                                         code_scan_zxing::ScanPass::Plain);
}

// One image of the set with its right answer. The text is what the library read from the clean
// rendering, not what was handed to the writer, so a check digit added on encoding is in it.
struct Sample
{
    QString kind;
    QString text;
    QImage image;
};

// The name has to be spelled as the results spell their format: score compares the two to tell a
// misread from a stray read in another format.
struct CodeKind
{
    ZXing::BarcodeFormat format;
    const char *name;
    std::function<QString(std::mt19937 &)> text;
};

// Built digit by digit as text, so leading zeros stay and the length is exactly count.
QString digits(std::mt19937 &rng, int count)
{
    std::uniform_int_distribution<int> digit(0, 9);
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar('0' + digit(rng));
    return text;
}

// Joins count random entries with single spaces and leaves none at the end. The same entry may
// come up twice.
QString words(std::mt19937 &rng, int count)
{
    static const char *const pool[] = {"kelo", "pane", "order", "2026", "track", "box", "shelf", "parcel",
                                       "https://example.org/p/", "A-17", "delivery", "batch"};
    // The upper bound is the last index of the pool's twelve entries and has to change with them.
    std::uniform_int_distribution<int> pick(0, 11);
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::fromLatin1(pool[pick(rng)]) + (i + 1 < count ? u" "_s : u""_s);
    return text;
}

// The EAN and UPC texts leave out the check digit, which the writer adds: 12 digits go in for
// EAN-13 and 13 are read back. ITF encodes digits in pairs, hence an even count.
QList<CodeKind> codeKinds()
{
    using F = ZXing::BarcodeFormat;
    return {
        {F::EAN13, "EAN-13", [](std::mt19937 &r) { return digits(r, 12); }},
        {F::UPCA, "UPC-A", [](std::mt19937 &r) { return digits(r, 11); }},
        {F::UPCE, "UPC-E", [](std::mt19937 &r) { return u"0"_s + digits(r, 6); }},
        {F::EAN8, "EAN-8", [](std::mt19937 &r) { return digits(r, 7); }},
        {F::Code128, "Code128", [](std::mt19937 &r) { return u"KP-"_s + digits(r, 8); }},
        {F::Code39, "Code39", [](std::mt19937 &r) { return u"KP"_s + digits(r, 6); }},
        {F::ITF, "ITF", [](std::mt19937 &r) { return digits(r, 14); }},
        {F::QRCode, "QRCode", [](std::mt19937 &r) { return words(r, 4); }},
        {F::DataMatrix, "DataMatrix", [](std::mt19937 &r) { return words(r, 3); }},
        {F::PDF417, "PDF417", [](std::mt19937 &r) { return words(r, 3); }},
        {F::Aztec, "Aztec", [](std::mt19937 &r) { return words(r, 3); }},
    };
}

// modules: the code's width in modules, quiet zone included.
Degradation randomDegradation(std::mt19937 &rng, bool linear, int modules)
{
    // Each value below takes its draws from the shared generator in this order. Adding, dropping
    // or moving a draw changes this sample and the ones after it, so results for a seed are no
    // longer comparable with earlier ones.
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const QSize canvases[] = {{640, 480}, {1024, 768}, {1600, 1200}};
    Degradation how;
    how.canvas = canvases[std::uniform_int_distribution<int>(0, 2)(rng)];
    // Pixels per module as a hand-held camera gives them; linear codes are
    // held roughly level, or the scan lines would miss their bars.
    const double modulePx = linear ? 1.8 + 4.0 * u(rng) : 2.0 + 5.0 * u(rng);
    // Turns pixels per module into a share of the canvas width. An EAN-13 of 115 modules at 3
    // pixels on a 1024 canvas gets 345 / 1024 = 0.34. The cap keeps large codes within the width:
    // at 5.8 pixels on 640 the share would be 1.04, and 0.9 leaves about 5 pixels per module.
    how.codeShare = std::min(0.9, modulePx * modules / how.canvas.width());
    // Linear codes turn by up to 10 degrees either way, the others by up to 35.
    how.rotation = linear ? -10 + 20 * u(rng) : -35 + 70 * u(rng);
    // Half of the samples are seen straight on; the rest have a right edge shorter by up to 30
    // percent of the code's width.
    how.perspective = u(rng) < 0.5 ? 0.0 : 0.3 * u(rng);
    how.contrast = 0.3 + 0.7 * u(rng);
    how.paper = 0.65 + 0.35 * u(rng);
    how.lightFalloff = 0.7 * u(rng);
    how.shadow = u(rng) < 0.3 ? 0.6 * u(rng) : 0.0;
    // Focus blur measured against the module: past about one module nothing reads.
    how.blurRadius = u(rng) < 0.4 ? 0.0 : modulePx * (0.2 + 0.8 * u(rng));
    // The product of two draws favours small values: the mean is 2, while the largest come close
    // to 8.
    how.noiseSigma = 8 * u(rng) * u(rng);
    how.gamma = u(rng) < 0.65 ? 1.0 : 0.5 + 1.8 * u(rng);
    // 0 leaves the JPEG step out; otherwise the quality lies between 20 and 89.
    how.jpegQuality = u(rng) < 0.5 ? 0 : 20 + int(70 * u(rng));
    how.colour = u(rng) < 0.4;
    // A gray sample is not tagged, and because of the short circuit it takes no draw for the tag
    // either.
    how.srgbTagged = how.colour && u(rng) < 0.5;
    return how;
}

// Codes whose clean rendering the library itself reads back; the read text
// (check digits included) is what a degraded copy must give.
QList<Sample> measurementSet()
{
    // One generator feeds texts, degradations and pixel noise in turn, so a seed fixes the whole
    // set, and a change to one candidate shifts every later one.
    std::mt19937 rng(setSeed);
    const QList<CodeKind> kinds = codeKinds();
    QList<Sample> set;
    // Kinds follow the candidate number, not the set's size, so a dropped candidate passes the
    // turn to the next kind instead of retrying its own. The second limit, 1980 candidates, ends
    // the loop when too many are dropped; the set is then smaller than kSetSize.
    for (int i = 0; set.size() < kSetSize && i < kSetSize * 3; ++i) {
        const CodeKind &kind = kinds[i % kinds.size()];
        constexpr int modulePx = 4;
        const QImage code = scan_bench::renderCode(kind.format, kind.text(rng), modulePx);
        // The writer refused this text for this format.
        if (code.isNull())
            continue;
        const bool linear = ZXing::BarcodeFormats(ZXing::BarcodeFormat::LinearCodes).testFlag(kind.format);
        // Dividing by the rendering scale gives back the width in modules, with the quiet zone
        // that renderCode adds.
        const Degradation how = randomDegradation(rng, linear, code.width() / modulePx);
        const QList<CodeScanResult> clean = readWithDefaults(code);
        // No read leaves no known answer, and several leave it open which is the right one, so
        // both cases are dropped.
        if (clean.size() != 1)
            continue;
        set.append({QString::fromLatin1(kind.name), clean[0].text, scan_bench::degrade(code, how, &rng, nullptr)});
    }
    return set;
}

// Running totals over the set for one way of reading. An image that gives the right text and two
// others adds 1 to read, 1 to wrongImages and 2 to wrongReads.
struct Score
{
    int read = 0;
    int wrongImages = 0;
    int wrongReads = 0;
    int misreads = 0;   // wrong text in the code's own format
};

// Adds one image to the totals. The right text found twice counts as one read, while every other
// text counts, repeated ones included.
void score(const Sample &sample, const QList<CodeScanResult> &results, Score *s)
{
    bool right = false;
    int wrong = 0;
    for (const CodeScanResult &result : results) {
        if (result.text == sample.text) {
            right = true;
        } else {
            ++wrong;
            s->misreads += result.format == sample.kind ? 1 : 0;
        }
    }
    s->read += right ? 1 : 0;
    s->wrongImages += wrong > 0 ? 1 : 0;
    s->wrongReads += wrong;
}

// Reads each generated image in three ways and scores them against the same text, then prints
// totals and a table per kind. The set is built first, so reading takes nothing from the random
// sequence.
void measureSet()
{
    const QList<Sample> set = measurementSet();
    Score plugin, firstPass, library, rawLater;
    QMap<QString, std::array<int, 3>> perKind;
    int pluginOnly = 0, libraryOnly = 0;
    for (const Sample &sample : set) {
        const QList<CodeScanResult> ours = readWithPlugin(sample.image);
        const QList<CodeScanResult> theirs = readWithDefaults(sample.image);
        const QList<CodeScanResult> plain = readFirstPassOnly(sample.image);
        // A Score holds totals and no verdict on a single image, so the count is noted before and
        // compared after to learn whether this image was read.
        const int before = plugin.read, libBefore = library.read;
        score(sample, ours, &plugin);
        score(sample, theirs, &library);
        score(sample, plain, &firstPass);
        const bool oursRead = plugin.read > before, theirsRead = library.read > libBefore;
        pluginOnly += oursRead && !theirsRead;
        libraryOnly += theirsRead && !oursRead;
        // Holds images, plugin reads and library reads, in that order; a kind seen for the first
        // time starts at zeros.
        auto &k = perKind[sample.kind];
        ++k[0];
        k[1] += oursRead;
        k[2] += theirsRead;
        // Limited to images in which the first pass found nothing at all, so the last row of the
        // table covers fewer images than the others.
        if (plain.isEmpty()) {
            // Every later pass on its own, before the agreement rule, to show what it keeps out.
            const QImage gray = sample.image.convertToFormat(QImage::Format_Grayscale8);
            QList<CodeScanResult> all;
            // Results are joined without removing repeats, so a wrong text that three passes agree
            // on adds 3 to the wrong reads.
            for (const code_scan_zxing::ScanPass pass : code_scan_zxing::laterScanPasses())
                all += code_scan_zxing::readScanPass(sample.image, gray, pass);
            score(sample, all, &rawLater);
        }
    }
    std::printf("measurement set: %lld generated photographed-like codes (seed %u)\n", qlonglong(set.size()), setSeed);
    std::printf("%-36s %6s %13s %12s %9s\n", "decoder", "read", "wrong images", "wrong reads", "misreads");
    const auto row = [](const char *name, const Score &s) {
        std::printf("%-36s %6d %13d %12d %9d\n", name, s.read, s.wrongImages, s.wrongReads, s.misreads);
    };
    row("plugin", plugin);
    row("plugin, first pass only", firstPass);
    row("ZXing-C++ reader, defaults", library);
    row("later passes, no agreement rule", rawLater);
    std::printf("(wrong reads: texts other than the code's; misreads: of those, in the code's own format)\n");
    std::printf("plugin / ZXing-C++ reads: %.3f (%+.1f%%); read by the plugin only %d, by ZXing-C++ only %d\n",
                library.read ? double(plugin.read) / library.read : 0.0,
                library.read ? 100.0 * (plugin.read - library.read) / library.read : 0.0, pluginOnly, libraryOnly);
    std::printf("%-12s %6s %8s %8s\n", "kind", "images", "plugin", "ZXing");
    for (auto it = perKind.cbegin(); it != perKind.cend(); ++it)
        std::printf("%-12s %6d %8d %8d\n", qPrintable(it.key()), it.value()[0], it.value()[1], it.value()[2]);
}

// Paper-like clutter: shading, smooth noise, a few edges and strokes that the
// detectors have to look at and reject.
QImage clutter(QSize size, std::mt19937 &rng, double noiseSigma = 3.0)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient light(0, 0, size.width(), size.height());
    light.setColorAt(0, QColor(235, 230, 220));
    light.setColorAt(1, QColor(150, 145, 140));
    painter.fillRect(image.rect(), light);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // One stroke per 20000 pixels keeps the clutter equally dense at each size: 12 strokes at 577
    // by 433, 600 at 4000 by 3000.
    const int strokes = int(qsizetype(size.width()) * size.height() / 20000);
    for (int i = 0; i < strokes; ++i) {
        painter.setPen(QPen(QColor::fromHsv(int(360 * u(rng)) % 360, 80, int(60 + 150 * u(rng))), 1 + 4 * u(rng)));
        const QPointF from(size.width() * u(rng), size.height() * u(rng));
        // Each stroke reaches at most 40 pixels from its start along either axis.
        painter.drawLine(from, from + QPointF(80 * (u(rng) - 0.5), 80 * (u(rng) - 0.5)));
    }
    // The painter has to let go of the image before it is returned or its pixels are written
    // directly.
    painter.end();
    // Also keeps a zero out of the normal distribution, which needs a positive deviation.
    if (noiseSigma <= 0)
        return image;
    std::normal_distribution<double> noise(0.0, noiseSigma);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // One value for all three channels changes the brightness and hardly the hue. The cast
            // cuts toward zero, so draws between -1 and 1 leave the pixel as it is.
            const int n = int(noise(rng));
            row[x] = qRgb(std::clamp(qRed(row[x]) + n, 0, 255), std::clamp(qGreen(row[x]) + n, 0, 255),
                          std::clamp(qBlue(row[x]) + n, 0, 255));
        }
    }
    return image;
}

// Times the plugin, its first pass and the library on the same pictures, once with two codes in
// them and once with none.
void measureTimes()
{
    std::mt19937 rng(kDefaultSeed);
    const QImage qr = scan_bench::renderCode(ZXing::BarcodeFormat::QRCode, u"https://example.org/p/2026-1187"_s, 6);
    const QImage ean = scan_bench::renderCode(ZXing::BarcodeFormat::EAN13, u"400638133393"_s, 3);
    std::printf("\n%-9s %-8s %10s %12s %10s %10s %9s\n", "size", "content", "plugin ms", "first pass ms",
                "extra ms", "ZXing ms", "ratio");
    // Larger images get fewer rounds to keep the run short; the counts are odd, so the median is
    // one measured time.
    const struct { const char *name; QSize size; int rounds; } sizes[] = {
        {"0.25 MP", {577, 433}, 9}, {"1 MP", {1155, 866}, 7}, {"12 MP", {4000, 3000}, 3}};
    for (const auto &size : sizes) {
        // The first read must find nothing in it, or the further passes would
        // not run; pixel noise makes it see DataBar codes, so less is tried.
        QImage empty = clutter(size.size, rng);
        // Tries deviations 3, then 2, 1 and 0, each on newly drawn clutter. The image made with 0
        // is kept unchecked; should the plugin find something in it, the check below prints that.
        for (double noise = 2.0; noise >= 0 && !readFirstPassOnly(empty).isEmpty(); noise -= 1.0)
            empty = clutter(size.size, rng, noise);
        // Painting on this copy detaches it, so empty keeps its pixels.
        QImage withCode = empty;
        {
            // The block ends the painter before the image is read.
            QPainter painter(&withCode);
            painter.drawImage(QPoint(20, 20), qr);
            painter.drawImage(QPoint(size.size.width() - ean.width() - 20, size.size.height() - ean.height() - 20),
                              ean);
        }
        for (const auto &[content, image] : {std::pair{"code", withCode}, std::pair{"no code", empty}}) {
            const QList<CodeScanResult> found = readWithPlugin(image);
            // Two codes were drawn, the QR code at the top left and the EAN-13 at the bottom
            // right, and none in the empty image. Another count is printed as a warning next to
            // the row, since the times would then stand for different work; the row itself still
            // follows.
            if (found.size() != (image == empty ? 0 : 2)) {
                std::printf("(%s, %s: the plugin found", size.name, content);
                for (const CodeScanResult &result : found)
                    std::printf(" %s [%s]", qPrintable(result.format), qPrintable(result.text));
                std::printf("; first pass %lld)\n", qlonglong(readFirstPassOnly(image).size()));
            }
            // Each reader is timed in a series of its own on one unchanged image.
            const double plugin = medianStepMs([&] { readWithPlugin(image); }, size.rounds);
            const double plain = medianStepMs([&] { readFirstPassOnly(image); }, size.rounds);
            const double library = medianStepMs([&] { readWithDefaults(image); }, size.rounds);
            // The extra time is the difference of two medians, 30.0 - 12.0 = 18.0 for example, so
            // jitter can push it slightly below zero when no further pass runs.
            std::printf("%-9s %-8s %10.1f %12.1f %10.1f %10.1f %9.2f\n", size.name, content, plugin, plain,
                        plugin - plain, library, library > 0 ? plugin / library : 0.0);
        }
    }
    std::printf("(plugin: the whole scan; first pass: the read every scan makes first, as before the further "
                "passes; ratio: plugin over ZXing-C++ defaults)\n");
}

} // namespace

// Without arguments all three parts run in order. An unknown part name matches none of them and
// the program ends with 0.
int main(int argc, char **argv)
{
    // applicationDirPath, which measureCorpus uses to find the host program, needs an application
    // object.
    QGuiApplication app(argc, argv);
    // "corpus", "set [SEED]" or "times" runs one part only.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Has to come before measureSet, which reads setSeed when it builds the set. Text that is no
    // number gives seed 0.
    if (argc > 2)
        setSeed = QString::fromLocal8Bit(argv[2]).toUInt();
    if (only.isEmpty() || only == "corpus"_L1)
        measureCorpus();
    if (only.isEmpty() || only == "set"_L1)
        measureSet();
    if (only.isEmpty() || only == "times"_L1)
        measureTimes();
    return 0;
}
