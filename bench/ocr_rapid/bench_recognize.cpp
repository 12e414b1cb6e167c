#include "bench_recognize.h"

#include "ort_call_timer.h"
#include "plugin/provider_interfaces.h"
#include "rendered_text.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPluginLoader>

#include <algorithm>
#include <cstdio>

namespace {

using kelopane::plugin::OcrProviderPlugin;
using kelopane::plugin::OcrToken;

struct PageSetup
{
    const char *name;
    QSize size;
    int pixelSize;
    int left;
    int top;
    int pitch;
    int rounds;
};

struct CallFigures
{
    qint64 wall = 0;
    qint64 inference = 0;
    qint64 sessionCreation = 0;
    qsizetype tokens = 0;
};

// Forgets the peak so far, so that each page reports its own.
bool resetPeakResident()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

CallFigures timedCall(OcrProviderPlugin *ocr, const QImage &image)
{
    const int64_t runBefore = ort_call_timer::runNanoseconds();
    const int64_t createBefore = ort_call_timer::createSessionNanoseconds();
    QList<OcrToken> tokens;
    QString error;
    QElapsedTimer timer;
    timer.start();
    if (!ocr->recognize(image, &tokens, &error))
        qFatal("recognize failed: %s", qPrintable(error));
    CallFigures figures;
    figures.wall = timer.nsecsElapsed();
    figures.inference = ort_call_timer::runNanoseconds() - runBefore;
    figures.sessionCreation = ort_call_timer::createSessionNanoseconds() - createBefore;
    figures.tokens = tokens.size();
    return figures;
}

double ms(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

void benchPage(QPluginLoader *loader, const PageSetup &setup, const QStringList &lines)
{
    const rendered_text::Page page = rendered_text::page(
        setup.size, lines, rendered_text::font(QStringLiteral("DejaVu Sans"), setup.pixelSize), setup.left,
        setup.top, setup.pitch);

    const bool peakReset = resetPeakResident();
    // A fresh plugin object, so that the first call loads the models again.
    auto *ocr = qobject_cast<OcrProviderPlugin *>(loader->instance());
    if (!ocr)
        qFatal("cannot load the OCR plugin: %s", qPrintable(loader->errorString()));

    const CallFigures first = timedCall(ocr, page.image);
    QList<CallFigures> calls;
    for (int i = 0; i < setup.rounds; ++i)
        calls << timedCall(ocr, page.image);
    std::sort(calls.begin(), calls.end(), [](const CallFigures &a, const CallFigures &b) { return a.wall < b.wall; });
    const CallFigures &median = calls.at(calls.size() / 2);
    const qint64 outside = median.wall - median.inference;

    std::printf("recognize %s page %dx%d, %lld lines: %lld tokens\n", setup.name, setup.size.width(),
                setup.size.height(), qlonglong(lines.size()), qlonglong(median.tokens));
    std::printf("  call (median of %d) %8.1f ms   inside ONNX Runtime %8.1f ms   outside %7.1f ms (%.1f%% of the call)\n",
                setup.rounds, ms(median.wall), ms(median.inference), ms(outside),
                100.0 * double(outside) / double(median.wall));
    // The first call's inference is timed exactly; its other work is taken to be that of the later calls.
    std::printf("  first call %8.1f ms: model loading about %.1f ms, of which ONNX Runtime sessions %.1f ms\n",
                ms(first.wall), ms(first.wall - first.inference - outside), ms(first.sessionCreation));
    std::printf("  peak resident memory %.1f MiB%s\n", double(peakResidentKiB()) / 1024.0,
                peakReset ? "" : " (process peak: it could not be reset)");

    delete loader->instance();
}

} // namespace

void benchRecognizeCalls(const QStringList &lines)
{
    qputenv("KELO_PANE_OCR_MODEL_DIR", QByteArray(KELO_PANE_TEST_MODEL_DIR));
    for (const char *name : {"KELO_PANE_RAPID_DET_MODEL", "KELO_PANE_RAPID_REC_MODEL", "KELO_PANE_RAPID_REC_DICT"})
        qunsetenv(name);

    QPluginLoader loader(QDir(QStringLiteral(KELO_PANE_BENCH_PLUGIN_DIR)).filePath("kelo-pane-ocr-rapid"));
    const PageSetup pages[] = {
        {"full-HD", QSize(1920, 1080), 22, 48, 18, 35, 5},
        {"4K", QSize(3840, 2160), 44, 96, 36, 70, 3},
    };
    for (const PageSetup &setup : pages)
        benchPage(&loader, setup, lines);
}
